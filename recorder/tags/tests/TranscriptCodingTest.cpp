/*
 * Checks how a transcript with time marks such as "{2.5sec}" turns into timed lyrics entries, back
 * into text, and into the byte form stored in WMA files. The table test takes each transcript
 * through toEntries, then feeds those entries to toTranscript and to encodeWmaLyrics with
 * decodeWmaLyrics, so one row covers both directions. Separate tests pin the exact stored bytes,
 * the handling of cut or overlong data, and the text and byte forms of skin GUIDs.
 */
#include "tags/TranscriptCoding.h"
#include "tags/SkinGuid.h"

#include <gtest/gtest.h>

using namespace zavrec::tags;

namespace {

// readBack stands apart from transcript because the way back is not exact: "{7sec}" returns as
// "{7.0sec}", and a mark with no text after it is lost.
struct CodingCase {
    const char* name;
    std::u16string transcript;
    std::vector<LyricsEntry> entries;
    std::u16string readBack;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of CodingCase; without it a failure would show the struct's raw bytes.
void PrintTo(const CodingCase& c, std::ostream* os)
{
    *os << c.name;
}

// The rows fix the grammar: "{", at least one digit, optionally a point with exactly one digit,
// then "sec}". For "A{1sec}{2.5sec}B" the text before the first mark becomes { "A", 0 }; no text
// lies between the marks, so the second time replaces the first and "B" gets 2.5 * 1000 = 2500 ms.
// 99999999999 seconds would not fit the 32-bit millisecond field, so that mark stays text.
const CodingCase kCodingCases[] = {
    { "Empty", u"", {}, u"" },
    { "PlainText", u"Hello", { { u"Hello", 0 } }, u"Hello" },
    { "TenthsMarkInTheMiddle", u"Hello{2.5sec}world", { { u"Hello", 0 }, { u"world", 2500 } },
        u"Hello{2.5sec}world" },
    { "WholeSecondsReadBackWithOneDecimal", u"A{7sec}B", { { u"A", 0 }, { u"B", 7000 } }, u"A{7.0sec}B" },
    { "SeveralMarks", u"One{1sec}two{2.5sec}three", { { u"One", 0 }, { u"two", 1000 }, { u"three", 2500 } },
        u"One{1.0sec}two{2.5sec}three" },
    // The first character is never scanned, so a mark there stays part of the text.
    { "MarkAtTheStartStaysText", u"{1.5sec}Hi", { { u"{1.5sec}Hi", 0 } }, u"{1.5sec}Hi" },
    { "MarkAfterTheFirstCharacter", u"A{1.5sec}B", { { u"A", 0 }, { u"B", 1500 } }, u"A{1.5sec}B" },
    { "DoubledMarkLaterTimeWins", u"A{1sec}{2.5sec}B", { { u"A", 0 }, { u"B", 2500 } }, u"A{2.5sec}B" },
    { "DoubledMarkAfterStartMark", u"{1sec}{2sec}X", { { u"{1sec}", 0 }, { u"X", 2000 } },
        u"{1sec}{2.0sec}X" },
    { "TrailingMarkIsDropped", u"A{3sec}", { { u"A", 0 } }, u"A" },
    { "TwoDecimalsIsNoMark", u"A{7.25sec}B", { { u"A{7.25sec}B", 0 } }, u"A{7.25sec}B" },
    { "NoDigitsIsNoMark", u"x{sec}y{.5sec}z", { { u"x{sec}y{.5sec}z", 0 } }, u"x{sec}y{.5sec}z" },
    { "IncompleteMarksAreText", u"x{12}y{1.sec}z{3se}", { { u"x{12}y{1.sec}z{3se}", 0 } },
        u"x{12}y{1.sec}z{3se}" },
    // Scanning goes on after the character that broke a mark.
    { "MarkAfterABrokenOne", u"a{1x{2sec}b", { { u"a{1x", 0 }, { u"b", 2000 } }, u"a{1x{2.0sec}b" },
    // A "{" that breaks a mark starts the next one.
    { "MarkRightAfterABrokenOne", u"Hello {1sec{2sec}world", { { u"Hello {1sec", 0 }, { u"world", 2000 } },
        u"Hello {1sec{2.0sec}world" },
    { "MarkRightAfterALoneBrace", u"a{{5sec}b", { { u"a{", 0 }, { u"b", 5000 } }, u"a{{5.0sec}b" },
    { "MarkRightAfterAPoint", u"a{1.{2.5sec}b", { { u"a{1.", 0 }, { u"b", 2500 } }, u"a{1.{2.5sec}b" },
    { "HugeSecondsAreText", u"a{99999999999sec}b", { { u"a{99999999999sec}b", 0 } }, u"a{99999999999sec}b" },
    { "LargestTime", u"a{4294966sec}b", { { u"a", 0 }, { u"b", 4294966000u } }, u"a{4294966.0sec}b" },
    { "OutsideTheBasicPlane", u"Gr\u00fc\u00dfe{1sec}\U0001F600",
        { { u"Gr\u00fc\u00dfe", 0 }, { u"\U0001F600", 1000 } }, u"Gr\u00fc\u00dfe{1.0sec}\U0001F600" },
};

class TranscriptCodingTable : public ::testing::TestWithParam<CodingCase> { };

TEST_P(TranscriptCodingTable, SplitsAtMarksAndReadsBack)
{
    const CodingCase& c = GetParam();
    const auto entries = TranscriptCoding::toEntries(c.transcript);
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(TranscriptCoding::toTranscript(entries), c.readBack);

    // Whatever the marks, the WMA form carries the entries unchanged.
    const auto decoded = TranscriptCoding::decodeWmaLyrics(TranscriptCoding::encodeWmaLyrics(entries));
    // Must be an ASSERT, since the next line dereferences the optional. The "Empty" row also
    // passes here: no entries is a valid value, not a decoding failure.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.entries);
}

// The case name becomes part of the test name, so it has to be unique within the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tags, TranscriptCodingTable, ::testing::ValuesIn(kCodingCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagsTranscriptCoding, FirstPassageWithATimeGetsItsMark)
{
    // Only a first entry at 0 ms goes without a mark; a later one needs "{0.0sec}" to keep the two
    // texts apart. A leading "{1.5sec}" does not survive toEntries as a time, as the
    // "MarkAtTheStartStaysText" row shows.
    EXPECT_EQ(
        TranscriptCoding::toTranscript({ { u"Hi", 1500 }, { u"there", 2000 } }), u"{1.5sec}Hi{2.0sec}there");
    EXPECT_EQ(TranscriptCoding::toTranscript({ { u"Hi", 0 }, { u"there", 0 } }), u"Hi{0.0sec}there");
}

TEST(TagsTranscriptCoding, WmaLyricsHaveTheStoredLayout)
{
    // Each entry is UTF-16 text with a two-byte terminator and a 32-bit little-endian time: 2 + 2
    // + 4 = 8 bytes, 16 for both. 0xDC, 0x05 is 0x05DC, which is 1500.
    const std::vector<std::uint8_t> expected = {
        0x02, 0x01, // milliseconds, lyrics
        'T', 0, 'i', 0, 't', 0, 'l', 0, 'e', 0, 0, 0, // descriptor "Title"
        0x10, 0x00, 0x00, 0x00, // 16 bytes of lyrics
        'A', 0, 0, 0, 0x00, 0x00, 0x00, 0x00, // "A" at 0 ms
        'B', 0, 0, 0, 0xDC, 0x05, 0x00, 0x00, // "B" at 1500 ms
    };
    EXPECT_EQ(TranscriptCoding::encodeWmaLyrics(TranscriptCoding::toEntries(u"A{1.5sec}B")), expected);
}

TEST(TagsTranscriptCoding, DamagedWmaLyricsGiveWhatIsWhole)
{
    const auto full = TranscriptCoding::encodeWmaLyrics({ { u"A", 0 }, { u"B", 1500 } });
    // Two leading bytes, "Title" with its terminator as 6 * 2 bytes, and the 4-byte length: the
    // first entry starts at byte 18.
    const std::size_t head = 2 + 12 + 4;

    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(full.begin(), full.begin() + n); };
    EXPECT_FALSE(TranscriptCoding::decodeWmaLyrics(cut(1)).has_value());
    EXPECT_FALSE(TranscriptCoding::decodeWmaLyrics(cut(8)).has_value()); // inside the descriptor
    EXPECT_FALSE(TranscriptCoding::decodeWmaLyrics(cut(head - 2)).has_value()); // inside the length
    // 31 bytes hold the first entry whole and 5 of the second one's 8 bytes, so only the first is
    // returned.
    EXPECT_EQ(
        TranscriptCoding::decodeWmaLyrics(cut(head + 8 + 5)), (std::vector<LyricsEntry> { { u"A", 0 } }));

    // A length beyond the value is held to what is there.
    auto longer = full;
    // Changes the lowest byte of the length from 16 to 255.
    longer[head - 4] = 0xFF;
    EXPECT_EQ(TranscriptCoding::decodeWmaLyrics(longer),
        (std::vector<LyricsEntry> { { u"A", 0 }, { u"B", 1500 } }));
}

TEST(TagsSkinGuid, TextAndBytesFollowTheGuidLayout)
{
    const GUID id { 0x0A1B2C3D, 0x4E5F, 0x6071, { 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9 } };
    EXPECT_EQ(SkinGuid::toText(id), "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    EXPECT_EQ(SkinGuid::toSkinUrl(id),
        "https://www.tellora.example/showskin.php?skinid={0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    // The first three fields are stored little-endian, so 0x0A1B2C3D starts with 0x3D; the last
    // eight bytes keep their order.
    const std::array<std::uint8_t, 16> bytes
        = { 0x3D, 0x2C, 0x1B, 0x0A, 0x5F, 0x4E, 0x71, 0x60, 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9 };
    EXPECT_EQ(SkinGuid::toBytes(id), bytes);
    EXPECT_EQ(SkinGuid::fromBytes(bytes), id);
    EXPECT_FALSE(SkinGuid::isNull(id));
    EXPECT_TRUE(SkinGuid::isNull(GUID_NULL));
    EXPECT_EQ(SkinGuid::toSkinUrl(GUID_NULL), "");
}

} // namespace
