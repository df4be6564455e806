#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/media/SourceFilter.h"

namespace platform::wmf {
class PcmReader;
}

namespace media {

// The file source and decoder of the playback graphs: reads a WAV, WMA (ASF) or MP3 file and
// sends it on as 16-bit PCM in the file's own rate and channel count. Nothing else is opened,
// and only local files (the reader keeps to those), so a renamed playlist or stream
// description never reaches another demuxer.
//
// Seeking is sample-exact: a new start is reached by decoding from the file's beginning (or
// from where the reader is, when the start lies ahead), and a stop position ends the stream
// exactly at that sample, which is what lets a player cut parts out of a recording. A
// decoding failure in the middle of the file aborts the stream (EC_ERRORABORT).
class AudioFileSource : public SourceFilter {
public:
    AudioFileSource();
    ~AudioFileSource() override;

    // Opens the file, reads its format and length and decodes its first block. The failure of
    // opening it (a missing file, VFW_E_UNKNOWN_FILE_TYPE, VFW_E_INVALID_FILE_FORMAT for a file
    // whose first block does not decode, ...); VFW_E_WRONG_STATE while the output is connected.
    HRESULT load(const std::filesystem::path& file);
    std::filesystem::path fileName() const;

    // The type the output offers once a file is loaded.
    std::optional<MediaType> outputType() const;

protected:
    std::vector<MediaType> offeredTypes() const override;
    HRESULT fillBuffer(MediaSample& sample, std::stop_token stop) override;
    REFERENCE_TIME streamDuration() const override;
    HRESULT onSeek(REFERENCE_TIME start) override;

private:
    std::int64_t frameAt(REFERENCE_TIME time) const;
    REFERENCE_TIME timeOfFrame(std::int64_t frame) const;
    // Reads and drops frames until the reader stands at `target` or at the end.
    void skipTo(std::int64_t target);

    // Guards the reader and the position; the worker thread holds it while it fills a sample.
    mutable std::mutex fMutex;
    std::filesystem::path fFile;
    std::unique_ptr<platform::wmf::PcmReader> fReader;
    std::optional<MediaType> fType;
    std::uint32_t fRate = 0;
    std::uint16_t fChannels = 0;
    REFERENCE_TIME fDuration = 0;
    std::int64_t fFrame = 0; // the next frame the reader hands out
    bool fFirstAfterSeek = true;
};

} // namespace media
