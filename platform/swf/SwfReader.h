#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/swf/SwfMovie.h"

namespace platform::swf {

// What reading a movie gave: the movie, or the reason it cannot be shown; and what a strict
// reader objects to in a movie that can still be played (an id used before it is defined, two
// objects at one depth, a length or frame count the header gets wrong, a damaged tag, a movie
// cut short). The player plays on; the writer's tests want no objection at all.
struct SwfReadResult {
    std::optional<SwfMovie> movie;
    std::string error;
    std::vector<std::string> problems;
};

// The one parser of movies. Reads FWS and CWS movies (ZWS and ActionScript 3 movies are
// refused) with every field checked against the end of its tag and every tag against the end
// of the movie. What it cannot use is skipped by its length. No size a movie declares is
// allocated before the data is there: a compressed movie is inflated in steps up to its
// declared length and never beyond kMaxMovieBytes, sample counts are never used for sizes, and
// bitmaps over kMaxImageBytes are left out as Qt would refuse them anyway. A movie whose
// pictures defined at one time would take more than kMaxPicturesBytes decoded is refused: a
// JPEG of a few hundred bytes may declare 5,600 x 5,600 pixels. A JPEG cut short is a broken
// picture, before its end marker or with one after too little data (Qt would decode it without
// a word, the rest grey), and a shape or text whose coordinates leave the 32-bit range is
// damaged.
class SwfReader {
public:
    static constexpr std::size_t kMaxMovieBytes = 64u << 20;
    static constexpr std::int64_t kMaxImageBytes = 128 << 20;
    static constexpr std::int64_t kMaxPicturesBytes = 192 << 20;

    static SwfReadResult read(std::span<const std::uint8_t> file);

    // The uncompressed movie ("FWS", version, length field as it stands, the rest inflated),
    // for a CWS movie; an FWS movie as it is. Throws SwfFormatError with the reason.
    static std::vector<std::uint8_t> uncompressed(std::span<const std::uint8_t> file);

    // JPEG data as a JPEG decoder wants it: without the empty FF D8 FF D9 pair some writers put
    // first and without the FF D9 FF D8 between tables and image.
    static QByteArray cleanJpeg(std::span<const std::uint8_t> data);
};

} // namespace platform::swf
