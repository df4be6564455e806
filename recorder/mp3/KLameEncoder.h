#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "zavrec/ZavRecErrors.h"

namespace zavrec {

class KLameLibrary;
class Mp3OutputFile;

// MP3 encoding through a be* encoder library: wav2mp3 and wma2mp3 of the component. One object
// per conversion; it keeps no state beyond the call, so conversions on different threads do not
// meet. The component forwards to it and owns the recorder state around it.
//
// The output is voice-message MP3: 22050 Hz mono, constant 32 kbit/s. It is written to a file
// beside the target and moved over it only when everything succeeded, so a failed conversion
// leaves no partial MP3 and an existing file as it was.
class KLameEncoder {
public:
    // Reads up to maxSamples 16-bit samples into buffer: the number read, 0 at the end, a
    // negative value when reading failed.
    using SampleReader = std::function<std::int64_t(std::int16_t* buffer, std::int64_t maxSamples)>;
    // Copies the tags of the WMA source into the finished MP3 (source, target).
    using TagCopy = std::function<void(const std::filesystem::path&, const std::filesystem::path&)>;
    // Sets the recorder state to rsIdle and answers that call's result.
    using SetIdle = std::function<ResultCode()>;

    // lameLibrary: the value of the component's Lame property at the time of the call.
    explicit KLameEncoder(std::filesystem::path lameLibrary);

    // Encodes a mono 16-bit PCM WAV file. On success the recorder becomes idle through setIdle,
    // whose result is answered, except while a recording graph is built (recordingGraphBuilt):
    // then the recorder's state belongs to that recording and is left alone.
    ResultCode wav2mp3(const std::filesystem::path& wav, const std::filesystem::path& mp3,
        bool recordingGraphBuilt, const SetIdle& setIdle);
    // Decodes a WMA (or WAV, MP3) file and encodes it as mono, mixing several channels down.
    // On success copyTags, when given, copies the source's tags into the MP3. No state change.
    ResultCode wma2mp3(
        const std::filesystem::path& wma, const std::filesystem::path& mp3, const TagCopy& copyTags);
    // The encoding itself, from any mono sample source at sampleRate.
    ResultCode encodeSamples(
        const SampleReader& read, std::uint32_t sampleRate, const std::filesystem::path& mp3);

    // What went wrong, in words, after a failure (for the component's trace); empty otherwise.
    const std::string& errorText() const { return fError; }
    std::int64_t samplesEncoded() const { return fSamplesEncoded; }
    std::int64_t bytesWritten() const { return fBytesWritten; }

private:
    // Checks the target name, loads the library and checks its version.
    ResultCode prepare(KLameLibrary& library, const std::filesystem::path& mp3);
    ResultCode encode(KLameLibrary& library, const SampleReader& read, std::uint32_t sampleRate,
        ResultCode readFailure, const std::filesystem::path& mp3);
    ResultCode fail(ResultCode code, std::string text);

    std::filesystem::path fLameLibrary;
    std::string fError;
    std::int64_t fSamplesEncoded = 0;
    std::int64_t fBytesWritten = 0;
};

} // namespace zavrec
