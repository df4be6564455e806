#pragma once

#include <cstdint>
#include <string>

#include "filters/IVolumeMetter.h"
#include "platform/media/MediaResult.h"

namespace zavrec {

// The WAV writer as the recorder and the conversions drive it. Every method is safe to call
// while the writer streams.
class IWavWriter {
public:
    // Goes back (or forward) to a position of the recording, in 100 ns units, to record over
    // what follows it; with stopNow the file ends there at once. S_FALSE while streaming.
    virtual media::HRESULT continueRecordingAt(std::int64_t position, bool stopNow) = 0;
    // Told before the graph pauses; nothing to do, as the end of streaming completes the file.
    virtual void notifyPause() = 0;
    // Closes both files as they are, without completing their headers.
    virtual void closeFiles() = 0;
    // The factor 16-bit samples are multiplied by before they are written.
    virtual void setAudioBoost(double gain) = 0;
    virtual void setPreprocessorOptions(bool denoise, bool agc, std::int32_t targetLevel) = 0;
    // The file that receives the samples as captured, before preprocessing and gain; empty for
    // none. Refuses names of 260 characters and more, as SetFileName does.
    virtual media::HRESULT setWavFileOriginal(const std::u16string& path) = 0;
    // The meter whose position continues after audio that was already in the file.
    virtual void setVolumeMetter(IVolumeMetter* meter) = 0;
    // Whether the next start of streaming continues an existing file; consumed by that start.
    // Returns 1 when the flag is set, 0 when cleared.
    virtual std::int32_t setAppend(std::int32_t flag) = 0;
    // Does nothing; S_OK.
    virtual media::HRESULT appendWavFileAt(const std::u16string& source, std::int64_t position) = 0;
    // Milliseconds of audio in the data chunk.
    virtual double getPosition() = 0;

protected:
    ~IWavWriter() = default;
};

} // namespace zavrec
