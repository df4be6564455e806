#include "filters/SpeexPreprocessor.h"

#include "platform/com/Trace.h"
#include "platform/loader/OutsideLibraries.h"

#include <algorithm>
#include <new>

#include <speex/speex_preprocess.h>

namespace zavrec {

void SpeexPreprocessor::StateDeleter::operator()(SpeexPreprocessState_* state) const
{
    speex_preprocess_state_destroy(state);
}

SpeexPreprocessor::SpeexPreprocessor(int frameSize, int sampleRate)
    : fFrameSize(frameSize)
    , fSampleRate(sampleRate)
{
    // speexdsp is loaded by the first take that denoises or levels, not with the component.
    // Without it the take is kept as it is heard, unprocessed, and the log says why.
    if (std::string missing; !platform::loader::speexdsp().loads(&missing)) {
        platform::com::trace(missing);
        return;
    }
    fState.reset(speex_preprocess_state_init(frameSize, sampleRate));
    if (!fState)
        throw std::bad_alloc();
}

SpeexPreprocessor::~SpeexPreprocessor() = default;

void SpeexPreprocessor::apply(const PreprocessorSettings& settings)
{
    if (!fState)
        return;
    spx_int32_t agc = settings.agc ? 1 : 0;
    spx_int32_t target = std::clamp<std::int32_t>(settings.agcTarget, 1, 32768);
    spx_int32_t denoise = settings.denoise ? 1 : 0;
    speex_preprocess_ctl(fState.get(), SPEEX_PREPROCESS_SET_AGC, &agc);
    speex_preprocess_ctl(fState.get(), SPEEX_PREPROCESS_SET_AGC_TARGET, &target);
    speex_preprocess_ctl(fState.get(), SPEEX_PREPROCESS_SET_DENOISE, &denoise);
}

void SpeexPreprocessor::run(std::span<std::int16_t> frame)
{
    if (!fState || static_cast<int>(frame.size()) != fFrameSize)
        return;
    speex_preprocess_run(fState.get(), frame.data());
}

} // namespace zavrec
