// The functions of libpulse the sound server's filters and device list call, each forwarding to
// libpulse's own, found on its first call (see LazyLibrary.h).

#include "platform/loader/Forwarding.h"
#include "platform/loader/OutsideLibraries.h"

#include <pulse/pulseaudio.h>
#include <pulse/thread-mainloop.h>

// This names the one library object that every forwarder below goes through: PULSE_FORWARD passes
// platform::loader::libpulse() as the first argument of TELLORA_FORWARD, so the name given here
// and the one in that macro must stay the same. The soname comes from TELLORA_LIBPULSE_SONAME, and
// the last two arguments are texts for people, the library's name and what it is used for. The
// mainloop functions go through this object as well, since they are listed with the same macro.
TELLORA_LAZY_LIBRARY(
    libpulse, TELLORA_LIBPULSE_SONAME, "libpulse", "plays and records through the sound server")

#define PULSE_FORWARD(...) TELLORA_FORWARD(platform::loader::libpulse(), __VA_ARGS__)

extern "C" {

// Each entry gives the return type, the name, the parameters as declared and then the bare
// arguments in the same order. Both lists stand in parentheses so that their commas do not split
// the macro's arguments; a function without parameters is written (void), (). As the pulse headers
// are included and the names have C linkage, a parameter or return type that differs from the
// header's is a compile error. The argument list has no such guard where types convert: in
// pa_cvolume_set, (a, v, channels) would compile and swap two unsigned numbers.
PULSE_FORWARD(pa_channel_map*, pa_channel_map_init_extend,
    (pa_channel_map * m, unsigned channels, pa_channel_map_def_t def), (m, channels, def))
PULSE_FORWARD(int, pa_context_connect,
    (pa_context * c, const char* server, pa_context_flags_t flags, const pa_spawn_api* api),
    (c, server, flags, api))
PULSE_FORWARD(void, pa_context_disconnect, (pa_context * c), (c))
PULSE_FORWARD(int, pa_context_errno, (const pa_context* c), (c))
PULSE_FORWARD(pa_operation*, pa_context_get_server_info,
    (pa_context * c, pa_server_info_cb_t cb, void* userdata), (c, cb, userdata))
PULSE_FORWARD(pa_operation*, pa_context_get_source_info_list,
    (pa_context * c, pa_source_info_cb_t cb, void* userdata), (c, cb, userdata))
PULSE_FORWARD(pa_context_state_t, pa_context_get_state, (const pa_context* c), (c))
PULSE_FORWARD(pa_context*, pa_context_new, (pa_mainloop_api * mainloop, const char* name), (mainloop, name))
PULSE_FORWARD(pa_operation*, pa_context_set_sink_input_volume,
    (pa_context * c, uint32_t idx, const pa_cvolume* volume, pa_context_success_cb_t cb, void* userdata),
    (c, idx, volume, cb, userdata))
PULSE_FORWARD(void, pa_context_set_state_callback,
    (pa_context * c, pa_context_notify_cb_t cb, void* userdata), (c, cb, userdata))
PULSE_FORWARD(void, pa_context_unref, (pa_context * c), (c))
PULSE_FORWARD(
    pa_cvolume*, pa_cvolume_set, (pa_cvolume * a, unsigned channels, pa_volume_t v), (a, channels, v))
PULSE_FORWARD(void, pa_operation_cancel, (pa_operation * o), (o))
PULSE_FORWARD(pa_operation_state_t, pa_operation_get_state, (const pa_operation* o), (o))
PULSE_FORWARD(void, pa_operation_set_state_callback,
    (pa_operation * o, pa_operation_notify_cb_t cb, void* userdata), (o, cb, userdata))
PULSE_FORWARD(void, pa_operation_unref, (pa_operation * o), (o))
PULSE_FORWARD(int, pa_sample_spec_valid, (const pa_sample_spec* spec), (spec))
PULSE_FORWARD(int, pa_stream_connect_playback,
    (pa_stream * s, const char* dev, const pa_buffer_attr* attr, pa_stream_flags_t flags,
        const pa_cvolume* volume, pa_stream* sync_stream),
    (s, dev, attr, flags, volume, sync_stream))
PULSE_FORWARD(int, pa_stream_connect_record,
    (pa_stream * s, const char* dev, const pa_buffer_attr* attr, pa_stream_flags_t flags),
    (s, dev, attr, flags))
PULSE_FORWARD(pa_operation*, pa_stream_cork,
    (pa_stream * s, int b, pa_stream_success_cb_t cb, void* userdata), (s, b, cb, userdata))
PULSE_FORWARD(int, pa_stream_disconnect, (pa_stream * s), (s))
PULSE_FORWARD(pa_operation*, pa_stream_drain, (pa_stream * s, pa_stream_success_cb_t cb, void* userdata),
    (s, cb, userdata))
PULSE_FORWARD(int, pa_stream_drop, (pa_stream * p), (p))
PULSE_FORWARD(pa_operation*, pa_stream_flush, (pa_stream * s, pa_stream_success_cb_t cb, void* userdata),
    (s, cb, userdata))
PULSE_FORWARD(pa_context*, pa_stream_get_context, (const pa_stream* p), (p))
PULSE_FORWARD(uint32_t, pa_stream_get_index, (const pa_stream* s), (s))
PULSE_FORWARD(
    int, pa_stream_get_latency, (pa_stream * s, pa_usec_t* r_usec, int* negative), (s, r_usec, negative))
PULSE_FORWARD(pa_stream_state_t, pa_stream_get_state, (const pa_stream* p), (p))
PULSE_FORWARD(pa_stream*, pa_stream_new,
    (pa_context * c, const char* name, const pa_sample_spec* ss, const pa_channel_map* map),
    (c, name, ss, map))
PULSE_FORWARD(int, pa_stream_peek, (pa_stream * p, const void** data, size_t* nbytes), (p, data, nbytes))
PULSE_FORWARD(void, pa_stream_set_read_callback, (pa_stream * p, pa_stream_request_cb_t cb, void* userdata),
    (p, cb, userdata))
PULSE_FORWARD(void, pa_stream_set_state_callback, (pa_stream * s, pa_stream_notify_cb_t cb, void* userdata),
    (s, cb, userdata))
PULSE_FORWARD(void, pa_stream_set_write_callback, (pa_stream * p, pa_stream_request_cb_t cb, void* userdata),
    (p, cb, userdata))
PULSE_FORWARD(void, pa_stream_unref, (pa_stream * s), (s))
PULSE_FORWARD(size_t, pa_stream_writable_size, (const pa_stream* p), (p))
PULSE_FORWARD(int, pa_stream_write,
    (pa_stream * p, const void* data, size_t nbytes, pa_free_cb_t free_cb, int64_t offset,
        pa_seek_mode_t seek),
    (p, data, nbytes, free_cb, offset, seek))
PULSE_FORWARD(void, pa_threaded_mainloop_free, (pa_threaded_mainloop * m), (m))
PULSE_FORWARD(pa_mainloop_api*, pa_threaded_mainloop_get_api, (pa_threaded_mainloop * m), (m))
PULSE_FORWARD(void, pa_threaded_mainloop_lock, (pa_threaded_mainloop * m), (m))
PULSE_FORWARD(pa_threaded_mainloop*, pa_threaded_mainloop_new, (void), ())
PULSE_FORWARD(int, pa_threaded_mainloop_start, (pa_threaded_mainloop * m), (m))
PULSE_FORWARD(void, pa_threaded_mainloop_stop, (pa_threaded_mainloop * m), (m))
PULSE_FORWARD(void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop * m), (m))
PULSE_FORWARD(pa_volume_t, pa_sw_volume_from_dB, (double f), (f))
PULSE_FORWARD(size_t, pa_usec_to_bytes, (pa_usec_t t, const pa_sample_spec* spec), (t, spec))

} // extern "C"
