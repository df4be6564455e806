#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zavrec::tags {

// One passage of a transcript and the time (milliseconds) of the mark before it.
struct LyricsEntry {
    std::u16string text;
    std::uint32_t timeMs = 0;

    friend bool operator==(const LyricsEntry&, const LyricsEntry&) = default;
};

// A transcript is plain text with time marks such as {12.5sec} or {3sec}. In files it is kept
// as synchronised lyrics: passages with the time of the mark before each. This class turns one
// form into the other and packs the lyrics the way WMA files keep them.
class TranscriptCoding {
public:
    // Splits a transcript at its marks. A mark at the very first character is kept as text
    // (older files start that way and must read back unchanged); two marks in a row make no
    // empty passage, the later time wins.
    static std::vector<LyricsEntry> toEntries(const std::u16string& transcript);

    // Rebuilds the transcript: every passage after the first is preceded by its mark, and the
    // first one too when its time is above zero. Marks are written with one decimal.
    static std::u16string toTranscript(const std::vector<LyricsEntry>& entries);

    // The "WM/Lyrics_Synchronised" value: time-stamp format 2 (milliseconds), content type 1
    // (lyrics), the zero-terminated UTF-16 descriptor "Title", the 32-bit byte length of the
    // lyrics and the lyrics, each passage as zero-terminated UTF-16 text and a 32-bit time.
    // Everything little-endian.
    static std::vector<std::uint8_t> encodeWmaLyrics(const std::vector<LyricsEntry>& entries);

    // Reads such a value; nullopt when its head is cut short. Lyrics cut short inside a passage
    // give the passages that are whole.
    static std::optional<std::vector<LyricsEntry>> decodeWmaLyrics(const std::vector<std::uint8_t>& value);

    // The mark for a time, e.g. {2.5sec}.
    static std::u16string markText(std::uint32_t timeMs);
};

} // namespace zavrec::tags
