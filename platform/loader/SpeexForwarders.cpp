// The functions of speexdsp the recorder calls (denoise and automatic gain of a take), each
// forwarding to speexdsp's own, found on its first call (see LazyLibrary.h).

#include "platform/loader/Forwarding.h"
#include "platform/loader/OutsideLibraries.h"

#include <speex/speex_preprocess.h>

TELLORA_LAZY_LIBRARY(speexdsp, TELLORA_SPEEXDSP_SONAME, "speexdsp", "removes noise and levels a recording")

#define SPEEX_FORWARD(...) TELLORA_FORWARD(platform::loader::speexdsp(), __VA_ARGS__)

extern "C" {

SPEEX_FORWARD(SpeexPreprocessState*, speex_preprocess_state_init, (int frame_size, int sampling_rate),
    (frame_size, sampling_rate))
SPEEX_FORWARD(void, speex_preprocess_state_destroy, (SpeexPreprocessState * state), (state))
SPEEX_FORWARD(
    int, speex_preprocess_run, (SpeexPreprocessState * state, spx_int16_t* samples), (state, samples))
SPEEX_FORWARD(int, speex_preprocess_ctl, (SpeexPreprocessState * state, int request, void* value),
    (state, request, value))

} // extern "C"
