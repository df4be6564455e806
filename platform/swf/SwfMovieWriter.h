#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/swf/SwfTag.h"
#include "platform/swf/SwfTypes.h"

namespace platform::swf {

// A movie being written: the stage, the frame rate, the version and its tags in order. The
// header's frame count is the number of ShowFrame tags, its length field the length of the
// uncompressed movie; an End tag closes the tag list when the last one added is not one.
class SwfMovieWriter {
public:
    static constexpr std::uint8_t kVersion = 6;

    SwfMovieWriter(const SwfRect& stage, double frameRate, std::uint8_t version = kVersion);

    void add(SwfTag tag);
    // Tags added so far that show a frame.
    std::uint32_t frameCount() const { return fFrames; }

    // "FWS" with everything as it is, or "CWS" with all after the first eight bytes deflated.
    std::vector<std::uint8_t> bytes(bool compressed) const;
    // Writes through a temporary file beside the target and a rename, so a failure leaves an
    // older file as it was. Throws std::runtime_error with the reason.
    void save(const std::string& path, bool compressed = true) const;

    // The 8.8 fixed form of a frame rate, as the header stores it.
    static std::uint16_t rateField(double frameRate);
    // Deflates data with zlib (for CWS and for the alpha data of DefineBitsJPEG3).
    static std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& data);

private:
    SwfRect fStage;
    std::uint16_t fRate;
    std::uint8_t fVersion;
    std::vector<std::uint8_t> fTagBytes;
    std::uint32_t fFrames = 0;
    bool fEnded = false;
};

} // namespace platform::swf
