// Transcripts with their time marks ("{12.5sec}") as they come out of a file's tags: the text
// split at its marks and rebuilt settles after one rebuild (marks are written with one decimal),
// and the packed lyrics of WMA files read back as they were written. The first input byte picks
// the form: even, the input is a transcript in UTF-16; odd, a packed lyrics value.
#include "fuzz/FuzzCheck.h"
#include "tags/TranscriptCoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using zavrec::tags::LyricsEntry;
using zavrec::tags::TranscriptCoding;

namespace {

// Passages are kept zero-terminated in WMA files: a NUL inside one cannot be packed.
bool packable(const std::vector<LyricsEntry>& entries)
{
    return std::none_of(entries.begin(), entries.end(),
        [](const LyricsEntry& entry) { return entry.text.find(u'\0') != std::u16string::npos; });
}

void checkTranscript(const std::u16string& transcript)
{
    const std::vector<LyricsEntry> entries = TranscriptCoding::toEntries(transcript);
    const std::u16string rebuilt = TranscriptCoding::toTranscript(entries);
    const std::vector<LyricsEntry> settled = TranscriptCoding::toEntries(rebuilt);
    TELLORA_FUZZ_REQUIRE(TranscriptCoding::toTranscript(settled) == rebuilt);
    if (packable(settled)) {
        const auto unpacked = TranscriptCoding::decodeWmaLyrics(TranscriptCoding::encodeWmaLyrics(settled));
        TELLORA_FUZZ_REQUIRE(unpacked.has_value());
        TELLORA_FUZZ_REQUIRE(*unpacked == settled);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0) {
        std::u16string transcript;
        for (std::size_t i = 1; i + 1 < size; i += 2)
            transcript += char16_t(data[i] | data[i + 1] << 8);
        checkTranscript(transcript);
        return 0;
    }
    const std::vector<std::uint8_t> value(data + 1, data + size);
    const auto entries = TranscriptCoding::decodeWmaLyrics(value);
    if (!entries)
        return 0;
    TELLORA_FUZZ_REQUIRE(packable(*entries));
    const auto again = TranscriptCoding::decodeWmaLyrics(TranscriptCoding::encodeWmaLyrics(*entries));
    TELLORA_FUZZ_REQUIRE(again.has_value());
    TELLORA_FUZZ_REQUIRE(*again == *entries);
    checkTranscript(TranscriptCoding::toTranscript(*entries));
    return 0;
}
