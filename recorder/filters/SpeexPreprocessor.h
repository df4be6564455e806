#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "filters/PreprocessorSettings.h"

struct SpeexPreprocessState_;

namespace zavrec {

// One speexdsp preprocessor state for one mono stream: noise suppression and automatic gain
// on frames of a fixed number of samples.
class SpeexPreprocessor {
public:
    // Throws std::bad_alloc when speexdsp cannot make the state. When speexdsp cannot be loaded
    // the preprocessor leaves the audio as it is (the log says why).
    SpeexPreprocessor(int frameSize, int sampleRate);
    ~SpeexPreprocessor();
    SpeexPreprocessor(const SpeexPreprocessor&) = delete;
    SpeexPreprocessor& operator=(const SpeexPreprocessor&) = delete;

    int frameSize() const { return fFrameSize; }
    int sampleRate() const { return fSampleRate; }

    // Denoise off really is off: speexdsp takes any non-zero value as "on".
    void apply(const PreprocessorSettings& settings);
    // Processes exactly frameSize() samples in place.
    void run(std::span<std::int16_t> frame);

    // The frame length the filters use: the largest power of two within 25 ms at the stream's
    // rate (1024 samples at 44100 Hz, 512 at 22050 Hz, 256 at 16000 Hz). speexdsp's transforms
    // run markedly faster on such lengths than on 20 ms ones (882 samples at 44100 Hz).
    static int frameSizeFor(std::uint32_t sampleRate)
    {
        int size = 1;
        while (size * 2 <= static_cast<int>(sampleRate / 40))
            size *= 2;
        return size;
    }

private:
    struct StateDeleter {
        void operator()(SpeexPreprocessState_* state) const;
    };
    std::unique_ptr<SpeexPreprocessState_, StateDeleter> fState;
    int fFrameSize;
    int fSampleRate;
};

} // namespace zavrec
