#pragma once

#include "zavrec/ZavRecErrors.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::wmf {
class PcmReader;
}

namespace zavrec {

class KDubPlaylist;

// Decodes WMA (and WAV, MP3) files into 16-bit PCM for wma2wav and wma2mp3, from one file or
// from a dub playlist whose files are joined with pauses of silence. Each decoding has its
// own reader object, so conversions on several threads do not meet.
//
// Later files of a playlist are converted to the first file's rate and channel count. A file
// that cannot be decoded ends the reading with an error (lastError), never as a normal end.
class KWmaPcmReader {
public:
    KWmaPcmReader();
    ~KWmaPcmReader();
    KWmaPcmReader(const KWmaPcmReader&) = delete;
    KWmaPcmReader& operator=(const KWmaPcmReader&) = delete;

    // Opens source; hands out the format the samples come in. False (with lastError
    // ZAVREC_E_WMA_OPEN) when the file cannot be opened or is not audio we decode.
    bool openWmaPcm(const std::filesystem::path& source, std::uint32_t& sampleRate, std::uint16_t& channels);
    // Opens the first file of the list; the later ones follow through readWmaPcm.
    bool openWmaPcm(KDubPlaylist& list, std::uint32_t& sampleRate, std::uint16_t& channels);
    // Goes on with another file in the format of the first. 0, or ZAVREC_E_WMA_OPEN (the
    // reader is then released).
    ResultCode reopenWmaPcm(const std::filesystem::path& path);
    // Takes the next portion of samples in hand. 0; ZAVREC_E_NEXT_FILE while a pause of the
    // list is due; NS_E_NO_MORE_SAMPLES at the very end; another code on a failure.
    ResultCode nextWmaPcmSample(KDubPlaylist* list);
    // Writes up to n samples (16-bit values, channels interleaved) to destination and returns
    // how many; 0 at the end or after a failure, which lastError() tells apart.
    std::int32_t readWmaPcm(std::int16_t* destination, std::int32_t n, KDubPlaylist* list);
    void closeWmaPcm();

    bool atEnd() const { return fEnd; }
    // 0 unless reading failed; then the failure's code, and errorText() in words.
    ResultCode lastError() const { return fError; }
    const std::string& errorText() const { return fErrorText; }

private:
    bool openFirst(const std::filesystem::path& source, std::uint32_t& sampleRate, std::uint16_t& channels);
    void failWith(ResultCode code, std::string text);

    std::unique_ptr<platform::wmf::PcmReader> fReader;
    std::uint32_t fSampleRate = 0;
    std::uint16_t fChannels = 0;
    std::vector<std::int16_t> fBuffer; // the portion in hand
    std::size_t fReadPos = 0;
    bool fEnd = false;
    ResultCode fError = 0;
    std::string fErrorText;
};

} // namespace zavrec
