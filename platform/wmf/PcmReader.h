#pragma once

#include "platform/wmf/PcmFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform::wmf {

// Decodes a WAV, WMA (ASF) or MP3 file into interleaved 16-bit PCM.
//
// Only those three containers are opened, and only from local files: anything else is refused
// when the file is opened, before a byte of it is decoded. Files made by WmaWriter come back
// with exactly the samples that were written (lead-in and end padding removed).
//
// A failure, at opening or in the middle of the file, throws WmfError; a file that ends
// before its header says (a cut-off download or copy) is a failure, not an early end, and so is
// a finished WMA file whose sound ends well short of the play time its header states (packets
// that turn to noise read as the end) or a WMA or MP3 file that gives no sound at all: the error
// comes at the end of the reading, in place of the end.
//
// An unfinished WMA file, one whose writer never completed it (a take cut off by a kill, a power
// loss or a full disk: its header still has no sizes, as WmaWriter and FFmpeg's ASF muxer write it
// first), is read to its last whole packet, and whatever its end holds of a cut packet is no
// failure: that is how the sound layer recovers such a take.
class PcmReader {
public:
    // output: the format to hand out; when absent, the file's own rate and channel count.
    explicit PcmReader(const std::filesystem::path& file, std::optional<PcmFormat> output = std::nullopt);
    PcmReader(const PcmReader&) = delete;
    PcmReader& operator=(const PcmReader&) = delete;
    ~PcmReader();

    PcmFormat sourceFormat() const;
    PcmFormat format() const;
    // "wav", "asf" or "mp3".
    std::string container() const;
    // Samples per channel the file declares for its sound, when it is one of our own finished
    // WMA files.
    std::optional<std::int64_t> declaredLength() const;
    // True for a WMA file its writer never completed (see above): its length is what it holds.
    bool unfinished() const;

    // Reads up to count 16-bit values (all channels interleaved; a read may end inside a
    // frame, the next read goes on from there). Returns the number read, 0 only at the end.
    std::size_t readSamples(std::int16_t* out, std::size_t count);
    bool atEnd() const;

private:
    struct State;
    std::unique_ptr<State> fState;
};

} // namespace platform::wmf
