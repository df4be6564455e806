/*
 * Checks WmaTagEditor against a real WMA file: what it writes must read back, lie where TagLib and
 * ffmpeg look for it, and leave the file untouched when a save is refused or fails. TagsWma makes
 * a tone file in a scratch folder before each test, and the parameterised suites run their tables
 * of cases on top of it. Some tests prepare or inspect the file through TagLib, so a mistake
 * shared by the editor's reader and writer still shows. Listing the folder afterwards reveals a
 * working copy left behind.
 */
#include "AudioFixtures.h"

#include "tags/SkinGuid.h"
#include "tags/TagText.h"
#include "tags/WmaTagEditor.h"
#include "testing/TestEnvironment.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>

#include <gtest/gtest.h>

#include "platform/wmf/AsfHeaderInfo.h"

#include <algorithm>
#include <array>
#include <functional>

using namespace zavrec::tags;
using namespace tags_test;
using testing_support::TestEnvironment;

namespace {

GUID sampleSkin()
{
    return GUID { 0x0A1B2C3D, 0x4E5F, 0x6071, { 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9 } };
}

// Changes a file's ASF tag with TagLib directly, as another program would.
void editAsf(const std::filesystem::path& file, const std::function<void(TagLib::ASF::Tag&)>& edit)
{
    // The ASSERTs only leave this function, not the test that called it; a failed edit is recorded
    // but the caller runs on.
    TagLib::ASF::File asf(file.c_str());
    ASSERT_TRUE(asf.isValid());
    edit(*asf.tag());
    ASSERT_TRUE(asf.save());
}

// Fixture for tests that need one fresh, valid WMA file; folder holds nothing else, which the
// namesIn checks rely on.
class TagsWma : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = TestEnvironment::makeScratchDir("wma");
        file = makeToneWma(folder, "message.wma");
        // A fatal failure in SetUp keeps the test body from running, so the tests can take the
        // file for granted.
        ASSERT_TRUE(std::filesystem::exists(file));
    }

    WmaTagValues read()
    {
        // EXPECT rather than ASSERT, because GoogleTest's fatal checks cannot be used in a
        // function that returns a value.
        WmaTagValues values;
        EXPECT_EQ(WmaTagEditor::readWmaTags(file, values), kTagsOk);
        return values;
    }

    std::filesystem::path folder;
    std::filesystem::path file;
};

// transcriptReadBack differs from transcript where marks are normalised or dropped; the other
// texts must come back exactly as given.
struct WmaCase {
    const char* name;
    std::u16string author;
    std::u16string title;
    std::u16string transcript;
    std::u16string transcriptReadBack;
    GUID skin;
    std::int32_t isPrivate;
};

void PrintTo(const WmaCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface instead of TestWithParam, because TagsWma already derives from
// ::testing::Test and a second base of that type would be ambiguous.
class WmaRoundTrip : public TagsWma, public ::testing::WithParamInterface<WmaCase> { };

TEST_P(WmaRoundTrip, WhatIsWrittenReadsBack)
{
    const WmaCase& c = GetParam();
    const WmaTagValues before = read();
    // A loose range is enough here, as the encoder decides the exact length; that tagging leaves
    // it unchanged is checked after the save.
    EXPECT_GT(before.duration, 9'000'000u);
    EXPECT_LT(before.duration, 12'000'000u);

    ASSERT_EQ(
        WmaTagEditor::writeWmaTags(file, c.author, c.title, c.transcript, c.skin, c.isPrivate), kTagsOk);

    const WmaTagValues after = read();
    EXPECT_EQ(after.author, c.author);
    EXPECT_EQ(after.title, c.title);
    EXPECT_EQ(after.transcript, c.transcriptReadBack);
    EXPECT_EQ(after.skinId, c.skin);
    EXPECT_EQ(after.isPrivate, c.isPrivate != 0);
    EXPECT_EQ(after.duration, before.duration);
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "message.wma" });

    // A second opinion from outside the editor. operator[] yields an empty string for a tag that
    // is not there, which is what the "Empty" case expects; this is why probed is not const.
    ProbedTags probed = probeTags(file);
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.tags["title"], toUtf8(c.title));
    EXPECT_EQ(probed.tags["artist"], toUtf8(c.author)); // ffmpeg's name for the ASF author
}

// In "LongTexts" the first entry is "xword " and the other 11,999 are "word ", each with a
// terminator and a time: 18 + 11,999 * 16 = 192,002 bytes, beyond a 16-bit length. The last mark
// has no text after it, so 12,000 marks go in and 11,999 come back.
const WmaCase kWmaCases[] = {
    { "Plain", u"Anna", u"Greetings", u"Hello{2.5sec}world", u"Hello{2.5sec}world", sampleSkin(), 0 },
    { "PrivateNoSkin", u"Anna", u"Secret", u"Psst", u"Psst", GUID_NULL, 1 },
    { "MarksAtStartMiddleAndDoubled", u"Bo", u"Marks", u"{1.5sec}Hi{2sec}there{3sec}{4.5sec}again",
        u"{1.5sec}Hi{2.0sec}there{4.5sec}again", sampleSkin(), 1 },
    { "Unicode", u"Zo\u00eb \U0001F600", u"Gr\u00fc\u00dfe aus K\u00f6ln", u"\u00c4{1sec}\u00d6",
        u"\u00c4{1.0sec}\u00d6", sampleSkin(), 0 },
    // Past the 1023 characters an attribute buffer once held, and a transcript too big for an
    // extended content descriptor.
    { "LongTexts", repeated(u"a", 2000), repeated(u"t", 5000), u"x" + repeated(u"word {1sec}", 12000),
        u"x" + repeated(u"word {1.0sec}", 11999) + u"word ", sampleSkin(), 1 },
    { "Empty", u"", u"", u"", u"", GUID_NULL, 0 },
};

INSTANTIATE_TEST_SUITE_P(Tags, WmaRoundTrip, ::testing::ValuesIn(kWmaCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TagsWma, StoresWhereOtherReadersLook)
{
    ASSERT_EQ(
        WmaTagEditor::writeWmaTags(file, u"Zo\u00eb", u"Gr\u00fc\u00dfe", u"A{1.5sec}B", sampleSkin(), 1),
        kTagsOk);

    TagLib::ASF::File asf(file.c_str());
    ASSERT_TRUE(asf.isValid());
    const TagLib::ASF::Tag& tag = *asf.tag();
    // Title, author and rating in the content description, not as second attributes.
    EXPECT_EQ(tag.title(), toTagString(u"Gr\u00fc\u00dfe"));
    EXPECT_EQ(tag.artist(), toTagString(u"Zo\u00eb"));
    EXPECT_EQ(tag.rating(), "privat");
    // contains() looks at the named attributes only, not at the content description that title(),
    // artist() and rating() read, so a value stored twice would show here.
    for (const char* name : { "Title", "Author", "Rating" })
        EXPECT_FALSE(tag.contains(name)) << name;
    EXPECT_EQ(tag.attribute("WM/ToolName").front().toString(), "Tellora");
    EXPECT_EQ(tag.attribute("WM/ToolVersion").front().toString(), "4.9.7");
    const auto skin = SkinGuid::toBytes(sampleSkin());
    EXPECT_EQ(tag.attribute("SkinId").front().toByteVector(),
        TagLib::ByteVector(reinterpret_cast<const char*>(skin.data()), 16));
    // The flag counts by being there: its single byte is 0, and the file still reads as private.
    EXPECT_EQ(tag.attribute("WantPrivacy").front().toByteVector(), TagLib::ByteVector(1, '\0'));
    EXPECT_EQ(tag.attribute("WM/Lyrics_Synchronised").front().type(), TagLib::ASF::Attribute::BytesType);

    const ProbedTags probed = probeTags(file);
    ASSERT_TRUE(probed.ok);
    // at() throws when the tag is missing, so unlike operator[] it cannot pass off a missing tag
    // as an empty one.
    EXPECT_EQ(probed.tags.at("title"), toUtf8(u"Gr\u00fc\u00dfe"));
    // ffmpeg names the ASF author "artist".
    EXPECT_EQ(probed.tags.at("artist"), toUtf8(u"Zo\u00eb"));
    // The header grew with the tags; its file size grew with it.
    const auto header = platform::wmf::readAsfHeaderInfo(file);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->fileSize, std::filesystem::file_size(file));
}

TEST_F(TagsWma, EmptyValuesRemoveTheirTags)
{
    // The first save stores every value, so that the second one has something to remove; on the
    // fresh file alone the checks below would prove little.
    ASSERT_EQ(WmaTagEditor::writeWmaTags(file, u"Anna", u"Title", u"Text", sampleSkin(), 1), kTagsOk);
    ASSERT_EQ(WmaTagEditor::writeWmaTags(file, u"", u"", u"", GUID_NULL, 0), kTagsOk);

    TagLib::ASF::File asf(file.c_str());
    const TagLib::ASF::Tag& tag = *asf.tag();
    EXPECT_TRUE(tag.title().isEmpty());
    EXPECT_TRUE(tag.artist().isEmpty());
    EXPECT_TRUE(tag.rating().isEmpty());
    for (const char* name : { "SkinId", "WantPrivacy", "WM/Lyrics_Synchronised" })
        EXPECT_FALSE(tag.contains(name)) << name;
    // The tool name is written on every save, whatever the other values are.
    EXPECT_TRUE(tag.contains("WM/ToolName"));
}

TEST_F(TagsWma, TheNullSkinIsNeverStored)
{
    // Opens the file anew on each call, so the answer comes from what was saved and not from an
    // earlier TagLib object.
    auto storedSkin = [&] { return TagLib::ASF::File(file.c_str()).tag()->contains("SkinId"); };
    ASSERT_EQ(WmaTagEditor::writeWmaTags(file, u"", u"t", u"", GUID_NULL, 0), kTagsOk);
    EXPECT_FALSE(storedSkin());
    ASSERT_EQ(WmaTagEditor::writeWmaTags(file, u"", u"t", u"", sampleSkin(), 0), kTagsOk);
    EXPECT_TRUE(storedSkin());
    ASSERT_EQ(WmaTagEditor::writeWmaTags(file, u"", u"t", u"", GUID_NULL, 0), kTagsOk);
    EXPECT_FALSE(storedSkin());
}

TEST_F(TagsWma, ShortSkinValueReadsAsNoSkin)
{
    // Three bytes where a GUID needs 16: the value must be ignored, not filled up or read past its
    // end.
    editAsf(file, [](TagLib::ASF::Tag& tag) {
        tag.setAttribute("SkinId", TagLib::ASF::Attribute(TagLib::ByteVector("\x01\x02\x03", 3)));
    });
    EXPECT_EQ(read().skinId, GUID_NULL);
}

// Two marks make a recording private: the rating "privat" as a whole word, or the WantPrivacy
// attribute. Either is enough, so with the flag set a foreign rating "5" still reads as private
// and then survives the public save.
struct PrivacyCase {
    const char* name;
    const char* rating;
    bool wantPrivacy;
    bool readsPrivate;
    const char* ratingAfterPublicWrite;
};

void PrintTo(const PrivacyCase& c, std::ostream* os)
{
    *os << c.name;
}

class WmaPrivacy : public TagsWma, public ::testing::WithParamInterface<PrivacyCase> { };

TEST_P(WmaPrivacy, OnlyTheExactMarksArePrivate)
{
    const PrivacyCase& c = GetParam();
    // The rating and flag are set through TagLib because the editor itself would not write such
    // combinations.
    editAsf(file, [&](TagLib::ASF::Tag& tag) {
        tag.setRating(c.rating);
        if (c.wantPrivacy)
            tag.setAttribute("WantPrivacy", TagLib::ASF::Attribute(TagLib::ByteVector(1, '\0')));
    });
    EXPECT_EQ(read().isPrivate, c.readsPrivate);

    // Writing "not private" drops our marks and keeps anyone else's rating.
    ASSERT_EQ(WmaTagEditor::writeWmaTags(file, u"", u"t", u"", GUID_NULL, 0), kTagsOk);
    {
        // The block closes this TagLib file before the editor opens the same path again.
        TagLib::ASF::File asf(file.c_str());
        EXPECT_EQ(asf.tag()->rating(), c.ratingAfterPublicWrite);
        EXPECT_FALSE(asf.tag()->contains("WantPrivacy"));
    }
    EXPECT_FALSE(read().isPrivate);

    // Turning privacy on must also work over a foreign rating that the public save kept; what
    // becomes of that rating is not checked.
    ASSERT_EQ(WmaTagEditor::writeWmaTags(file, u"", u"t", u"", GUID_NULL, 1), kTagsOk);
    EXPECT_TRUE(read().isPrivate);
}

const PrivacyCase kPrivacyCases[] = {
    { "NoMarks", "", false, false, "" },
    { "ForeignRating", "5", false, false, "5" },
    { "PartOfTheWord", "priv", false, false, "priv" },
    { "LongerWord", "privately", false, false, "privately" },
    { "Rating", "privat", false, true, "" },
    { "FlagOnly", "", true, true, "" },
    { "FlagAndForeignRating", "5", true, true, "5" },
};

INSTANTIATE_TEST_SUITE_P(Tags, WmaPrivacy, ::testing::ValuesIn(kPrivacyCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TagsWma, TitleTooLongForTheHeaderIsRefusedAndNothingChanges)
{
    const auto before = readBytes(file);
    // 40,000 characters are 80,000 bytes in UTF-16, more than the 65,535 that the title's 16-bit
    // length can state. The 5,000 characters of "LongTexts" still fit.
    EXPECT_EQ(WmaTagEditor::writeWmaTags(file, u"", repeated(u"t", 40000), u"", GUID_NULL, 0),
        kTagsValueDoesNotFit);
    EXPECT_EQ(readBytes(file), before);
}

TEST_F(TagsWma, FailedSaveIsReportedAndTheFileStaysAsItWas)
{
    const auto before = readBytes(file);
    {
        // Room for the working copy, none for the tags it grows by.
        FileSizeLimit limit(before.size());
        // This title is short enough for the header, so the error comes from writing and not from
        // the length check. The limit object lives only in this block.
        EXPECT_EQ(WmaTagEditor::writeWmaTags(file, u"Anna", repeated(u"t", 3000), u"Hello", sampleSkin(), 1),
            kTagsWriteFault);
    }
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "message.wma" });
}

// Where the header object with that GUID (as it lies in the file: its first three fields
// little-endian) starts, for damaging its fields; the file's size when there is none.
std::size_t objectAt(const std::vector<std::uint8_t>& bytes, const std::array<std::uint8_t, 16>& guid)
{
    // A missing object gives bytes.size(), and the offsets added to it then make put16 throw
    // instead of damaging some other place.
    return static_cast<std::size_t>(
        std::search(bytes.begin(), bytes.end(), guid.begin(), guid.end()) - bytes.begin());
}

// Stores the value little-endian, as ASF does; at() throws beyond the end.
void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

// The file with a title, which puts a content description object into its header.
std::vector<std::uint8_t> withTitle(const std::filesystem::path& file)
{
    editAsf(file, [](TagLib::ASF::Tag& tag) { tag.setTitle("Greetings"); });
    return readBytes(file);
}

constexpr std::array<std::uint8_t, 16> kContentDescription
    = { 0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };
constexpr std::array<std::uint8_t, 16> kExtendedContentDescription
    = { 0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50 };
constexpr std::array<std::uint8_t, 16> kCodecList
    = { 0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11, 0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6 };
// An object's GUID and size come before its own fields.
constexpr std::size_t kFields = 24;

// damage may change the bytes in memory, the file on disk, or both; the test writes bytes back
// afterwards if the file still exists.
struct WmaDamageCase {
    const char* name;
    std::function<void(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes)> damage;
    TagResult expected;
};

void PrintTo(const WmaDamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class WmaDamaged : public TagsWma, public ::testing::WithParamInterface<WmaDamageCase> { };

TEST_P(WmaDamaged, GivesAnErrorAndLeavesTheFileByteIdentical)
{
    const WmaDamageCase& c = GetParam();
    auto bytes = readBytes(file);
    c.damage(file, bytes);
    // Noted before writing back, since writeBytes would otherwise bring the removed file of the
    // "Missing" case to life again.
    const bool exists = std::filesystem::exists(file);
    if (exists)
        writeBytes(file, bytes);
    const auto names = namesIn(folder);

    WmaTagValues values;
    // A value left from an earlier read must not survive a failed one, or the caller could take it
    // for this file's title.
    values.title = u"stale";
    EXPECT_EQ(WmaTagEditor::readWmaTags(file, values), c.expected);
    EXPECT_TRUE(values.title.empty());
    // The write must refuse the file with the same code as the read, before anything on disk
    // changes.
    EXPECT_EQ(WmaTagEditor::writeWmaTags(file, u"Anna", u"Title", u"A{1sec}B", sampleSkin(), 1), c.expected);

    EXPECT_EQ(std::filesystem::exists(file), exists);
    if (exists) {
        EXPECT_EQ(readBytes(file), bytes);
    }
    EXPECT_EQ(namesIn(folder), names);
}

// Offsets count from an object's start: 16 bytes of GUID, 8 of size, then its fields at kFields.
// b[16 + 7] is the top byte of the header's own 64-bit size, so 0x40 there claims at least 2^62
// bytes. In the codec list 16 reserved bytes come before the 32-bit count, and + 2 hits its upper
// half, giving a count of at least 0xFFFF0000.
const WmaDamageCase kWmaDamageCases[] = {
    { "Missing", [](const auto& f, auto&) { std::filesystem::remove(f); }, kTagsFileNotFound },
    { "EmptyFile", [](const auto&, auto& b) { b.clear(); }, kTagsBadFormat },
    { "NotAsf", [](const auto&, auto& b) { b.assign(4000, 0x5A); }, kTagsBadFormat },
    { "CutInsideTheHeader", [](const auto&, auto& b) { b.resize(200); }, kTagsBadFormat },
    { "CutInsideTheAudio", [](const auto&, auto& b) { b.resize(b.size() / 2); }, kTagsBadFormat },
    { "LastBytesMissing", [](const auto&, auto& b) { b.resize(b.size() - 1); }, kTagsBadFormat },
    { "HeaderSizeBeyondTheFile", [](const auto&, auto& b) { b[16 + 7] = 0x40; }, kTagsBadFormat },
    // Counts and lengths in the header that its objects cannot hold: a tag library that believes
    // them reads far past the object, and 65,535 attributes cost it seconds.
    { "AttributeCountPastItsObject",
        [](const auto&, auto& b) { put16(b, objectAt(b, kExtendedContentDescription) + kFields, 0xFFFF); },
        kTagsBadFormat },
    { "AttributeNamePastItsObject",
        [](const auto&, auto& b) {
            // The two-byte attribute count comes first, so + 2 reaches the name length of the
            // first attribute.
            put16(b, objectAt(b, kExtendedContentDescription) + kFields + 2, 0xFFFF);
        },
        kTagsBadFormat },
    { "TitlePastItsObject",
        [](const auto& f, auto& b) {
            // bytes was read before the title was added, so it has to be replaced by the new
            // content; the patch then goes to the title length, the object's first field.
            b = withTitle(f);
            put16(b, objectAt(b, kContentDescription) + kFields, 0xFFFF);
        },
        kTagsBadFormat },
    { "CodecCountPastItsObject",
        [](const auto&, auto& b) { put16(b, objectAt(b, kCodecList) + kFields + 16 + 2, 0xFFFF); },
        kTagsBadFormat },
    { "ObjectPastTheHeader",
        [](const auto& f, auto& b) {
            // Bytes 2 and 3 of the object's size become 0x0010, which makes the size at least
            // 0x100000, or 1,048,576 bytes.
            b = withTitle(f);
            put16(b, objectAt(b, kContentDescription) + 16 + 2, 0x10);
        },
        kTagsBadFormat },
};

INSTANTIATE_TEST_SUITE_P(Tags, WmaDamaged, ::testing::ValuesIn(kWmaDamageCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
