#pragma once

#include "TagResults.h"

#include <cstdint>
#include <filesystem>

namespace zavrec::tags {

// Structural checks made before a tag editor touches a file. TagLib parses only the parts it
// needs and will happily rewrite a file whose audio is cut short; a file that fails here is
// reported as damaged and never saved, so it stays exactly as it was.
class AudioFileCheck {
public:
    // ASF: the top-level objects (header, data, indexes) must follow one another to the end of
    // the file, starting with the header object and holding a data object.
    static TagResult checkAsf(const std::filesystem::path& file);

    // MPEG audio: an ID3v2 tag at the start must lie inside the file; the frames from
    // firstFrame on must not run past its end, nor may the file be shorter than its
    // Xing/Info header says (xingBytes, 0 when there is none).
    static TagResult checkMpeg(
        const std::filesystem::path& file, std::int64_t firstFrame, std::uint64_t xingBytes);

    // Length in bytes of the MPEG audio frame whose 4 header bytes are given; 0 when they are
    // no frame header or the length cannot be known (free format).
    static std::uint32_t mpegFrameLength(const std::uint8_t header[4]);
};

} // namespace zavrec::tags
