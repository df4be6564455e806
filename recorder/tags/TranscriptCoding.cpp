/*
 * Splits a marked-up transcript into timed passages, joins such passages into text again, and
 * converts them to and from the bytes of the WMA lyrics attribute. toEntries finds marks through
 * scanMark, and toTranscript writes them through markText. The encoder and decoder both keep texts
 * as zero-terminated UTF-16 with the low byte first, so putText and getText must stay mirror
 * images. The byte form holds full milliseconds, while the text form holds tenths of a second.
 */
#include "TranscriptCoding.h"

#include "platform/riff/LittleEndian.h"

#include "TagNames.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zavrec::tags {

namespace {

// ASCII digits alone count, because scanMark subtracts '0' to get the value.
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

struct MarkScan {
    bool isMark = false;
    std::size_t end = 0; // one past the mark, or the position of the character that broke it
    // Meaningful only when isMark is true.
    std::uint32_t timeMs = 0;
};

// Reads a mark starting at the '{' at pos.
MarkScan scanMark(const std::u16string& t, std::size_t pos)
{
    // 4294967 - 1 = 4294966, so the largest mark, 4294966.9 seconds, is 4294966900 ms and still
    // fits 32 bits.
    constexpr std::uint64_t kMaxSeconds = std::numeric_limits<std::uint32_t>::max() / 1000 - 1;
    const std::size_t n = t.size();
    std::size_t j = pos + 1;
    std::uint64_t seconds = 0;
    const std::size_t digitsStart = j;
    while (j < n && isDigit(t[j])) {
        seconds = seconds * 10 + static_cast<std::uint64_t>(t[j] - u'0');
        // Checked after each digit, so a long run of digits cannot overflow the 64-bit sum either.
        if (seconds > kMaxSeconds)
            return { false, j, 0 };
        ++j;
    }
    if (j == digitsStart)
        return { false, j, 0 };
    std::uint64_t tenths = 0;
    if (j < n && t[j] == u'.') {
        ++j;
        // Exactly one decimal is accepted: {1.25sec} breaks at the 5, where the tail is expected,
        // and stays text.
        if (j >= n || !isDigit(t[j]))
            return { false, j, 0 };
        tenths = static_cast<std::uint64_t>(t[j] - u'0');
        ++j;
    }
    static constexpr std::u16string_view kTail = u"sec}";
    for (char16_t c : kTail) {
        if (j >= n || t[j] != c)
            return { false, j, 0 };
        ++j;
    }
    // For {12.5sec} this is 12 * 1000 + 5 * 100 = 12500.
    return { true, j, static_cast<std::uint32_t>(seconds * 1000 + tenths * 100) };
}

using platform::riff::le::get32;
using platform::riff::le::put32;

// The text must hold no zero character itself, since getText would stop there and take the rest
// for a time.
void putText(std::vector<std::uint8_t>& out, std::u16string_view text)
{
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

// Reads zero-terminated UTF-16 text in [pos, end); nullopt when no terminator comes.
std::optional<std::u16string> getText(const std::vector<std::uint8_t>& in, std::size_t& pos, std::size_t end)
{
    std::u16string text;
    // Leaves pos just past the terminator, where the time field starts. A single odd byte before
    // end is not read.
    while (pos + 2 <= end) {
        const auto c = static_cast<char16_t>(in[pos] | (in[pos + 1] << 8));
        pos += 2;
        if (c == 0)
            return text;
        text.push_back(c);
    }
    return std::nullopt;
}

} // namespace

std::vector<LyricsEntry> TranscriptCoding::toEntries(const std::u16string& transcript)
{
    std::vector<LyricsEntry> entries;
    const std::size_t n = transcript.size();
    std::size_t passageStart = 0;
    std::uint32_t currentTime = 0;
    // Starting at 1 keeps a leading mark as text: "{1.5sec}Hi{2sec}there" gives "{1.5sec}Hi" at 0
    // and "there" at 2000.
    std::size_t i = 1;
    while (i < n) {
        if (transcript[i] != u'{') {
            ++i;
            continue;
        }
        const MarkScan mark = scanMark(transcript, i);
        // mark.end is at least one past the "{", so the loop moves on after a failed scan too.
        if (!mark.isMark) {
            // Scanning goes on at the character that broke the mark: it may be the "{" of the
            // next one.
            i = mark.end;
            continue;
        }
        // Directly after another mark i equals passageStart, and no empty passage is added.
        if (i > passageStart)
            entries.push_back({ transcript.substr(passageStart, i - passageStart), currentTime });
        currentTime = mark.timeMs;
        passageStart = mark.end;
        i = mark.end;
    }
    // A mark at the very end has no text after it and is dropped: "A{1sec}" gives just "A".
    if (passageStart < n)
        entries.push_back({ transcript.substr(passageStart), currentTime });
    return entries;
}

std::u16string TranscriptCoding::markText(std::uint32_t timeMs)
{
    // to_chars, not printf: the program's locale must not turn the point into a comma.
    char buf[32];
    // 12500 becomes "12.5" and 3000 becomes "3.0"; hundredths are rounded away.
    const auto res = std::to_chars(buf, buf + sizeof buf, timeMs / 1000.0, std::chars_format::fixed, 1);
    std::u16string out = u"{";
    for (const char* p = buf; p != res.ptr; ++p)
        out.push_back(static_cast<char16_t>(*p));
    out += u"sec}";
    return out;
}

std::u16string TranscriptCoding::toTranscript(const std::vector<LyricsEntry>& entries)
{
    std::u16string out;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // A first passage at time 0 gets no mark, so a leading mark kept as text is not doubled.
        if (k > 0 || entries[k].timeMs > 0)
            out += markText(entries[k].timeMs);
        out += entries[k].text;
    }
    return out;
}

std::vector<std::uint8_t> TranscriptCoding::encodeWmaLyrics(const std::vector<LyricsEntry>& entries)
{
    // Packed first because their byte length goes ahead of them. "Hi" at 1500 takes 6 bytes of
    // text and 4 of time.
    std::vector<std::uint8_t> lyrics;
    for (const auto& e : entries) {
        putText(lyrics, e.text);
        put32(lyrics, e.timeMs);
    }
    std::vector<std::uint8_t> out;
    out.push_back(2); // time stamps in milliseconds
    out.push_back(1); // lyrics
    const std::string_view descriptor = kLyricsDescriptor;
    putText(out, std::u16string(descriptor.begin(), descriptor.end()));
    put32(out, static_cast<std::uint32_t>(lyrics.size()));
    out.insert(out.end(), lyrics.begin(), lyrics.end());
    return out;
}

std::optional<std::vector<LyricsEntry>> TranscriptCoding::decodeWmaLyrics(
    const std::vector<std::uint8_t>& value)
{
    if (value.size() < 2)
        return std::nullopt;
    std::size_t pos = 2;
    // Read just to move pos past the descriptor; its wording is not compared.
    if (!getText(value, pos, value.size()))
        return std::nullopt;
    if (pos + 4 > value.size())
        return std::nullopt;
    const std::size_t declared = get32(value, pos);
    pos += 4;
    // A declared length beyond the value is cut to what is there. The check above keeps the
    // subtraction from going below zero.
    const std::size_t end = pos + std::min(declared, value.size() - pos);
    std::vector<LyricsEntry> entries;
    while (pos < end) {
        auto text = getText(value, pos, end);
        // A text without its full four time bytes is dropped, and the passages before it are kept.
        if (!text || pos + 4 > end)
            break;
        entries.push_back({ std::move(*text), get32(value, pos) });
        pos += 4;
    }
    return entries;
}

} // namespace zavrec::tags
