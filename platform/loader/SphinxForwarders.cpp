// The functions of PocketSphinx and of sphinxbase, on which it stands, that the recogniser calls,
// each forwarding to the library's own, found on its first call (see LazyLibrary.h). The variadic
// cmd_ln_init cannot be forwarded: its caller takes it from sphinxbase() with its own prototype.

#include "platform/loader/Forwarding.h"
#include "platform/loader/OutsideLibraries.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

TELLORA_LAZY_LIBRARY(pocketsphinx, TELLORA_POCKETSPHINX_SONAME, "PocketSphinx", "turns speech into text")
TELLORA_LAZY_LIBRARY(
    sphinxbase, TELLORA_SPHINXBASE_SONAME, "PocketSphinx's sphinxbase", "turns speech into text")

#define POCKETSPHINX_FORWARD(...) TELLORA_FORWARD(platform::loader::pocketsphinx(), __VA_ARGS__)
#define SPHINXBASE_FORWARD(...) TELLORA_FORWARD(platform::loader::sphinxbase(), __VA_ARGS__)

extern "C" {

SPHINXBASE_FORWARD(int, cmd_ln_free_r, (cmd_ln_t * cmdln), (cmdln))
SPHINXBASE_FORWARD(void, err_set_callback, (err_cb_f callback, void* user_data), (callback, user_data))
SPHINXBASE_FORWARD(void, err_set_logfp, (FILE * stream), (stream))

POCKETSPHINX_FORWARD(arg_t const*, ps_args, (void), ())
POCKETSPHINX_FORWARD(int, ps_end_utt, (ps_decoder_t * ps), (ps))
POCKETSPHINX_FORWARD(int, ps_free, (ps_decoder_t * ps), (ps))
POCKETSPHINX_FORWARD(
    char const*, ps_get_hyp, (ps_decoder_t * ps, int32* out_best_score), (ps, out_best_score))
POCKETSPHINX_FORWARD(uint8, ps_get_in_speech, (ps_decoder_t * ps), (ps))
POCKETSPHINX_FORWARD(ps_decoder_t*, ps_init, (cmd_ln_t * config), (config))
POCKETSPHINX_FORWARD(int, ps_process_raw,
    (ps_decoder_t * ps, int16 const* data, size_t n_samples, int no_search, int full_utt),
    (ps, data, n_samples, no_search, full_utt))
POCKETSPHINX_FORWARD(int, ps_start_stream, (ps_decoder_t * ps), (ps))
POCKETSPHINX_FORWARD(int, ps_start_utt, (ps_decoder_t * ps), (ps))

} // extern "C"
