#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/media/SourceFilter.h"
#include "platform/media/acm/WavFileParser.h"

namespace media::acm {

// The file source and WAVE parser of the conversion graphs in one filter: sends the audio of a
// WAV file as the file stores it (PCM, ADPCM, any tag), in whole blocks, with the file's own
// format block as the output type, so a codec downstream sees exactly what the file holds.
// Seeking goes to the block that holds the position.
class WavParserSource : public SourceFilter {
public:
    WavParserSource();
    ~WavParserSource() override;

    // Opens and parses the file (see WavFileParser::open for the results); VFW_E_WRONG_STATE
    // while the output is connected.
    HRESULT load(const std::filesystem::path& file);

    // The type the output offers once a file is loaded.
    std::optional<MediaType> outputType() const;

protected:
    std::vector<MediaType> offeredTypes() const override;
    HRESULT fillBuffer(MediaSample& sample, std::stop_token stop) override;
    REFERENCE_TIME streamDuration() const override;
    HRESULT onSeek(REFERENCE_TIME start) override;

private:
    REFERENCE_TIME timeOfByte(std::uint64_t offset) const;

    // Guards the parser and the read position; the worker thread holds it while it fills.
    mutable std::mutex fMutex;
    WavFileParser fParser;
    std::optional<MediaType> fType;
    std::uint64_t fNext = 0; // the next audio byte to send
    bool fFirstAfterSeek = true;
};

} // namespace media::acm
