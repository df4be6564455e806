/*
 * Tests MP3 tag reading and writing, and the copying of tags from a WMA message, on real encoded
 * tones. Each test starts from one MP3 in a scratch folder, and the copy tests add a WMA beside
 * it. Results are read back through the editor, and in places through TagLib or ffprobe, so that
 * an error shared by reader and writer would show. Failure tests compare the file's bytes before
 * and after the call.
 */
#include "AudioFixtures.h"

#include "tags/Mp3TagEditor.h"
#include "tags/TagText.h"
#include "tags/WmaTagEditor.h"
#include "testing/TestEnvironment.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

using namespace zavrec::tags;
using namespace tags_test;
using testing_support::TestEnvironment;

namespace {

// Holds the same identifier as the GUID in CarriesTheMessageTagsOver. It must stay above
// kMp3Cases, which copies it during static initialisation.
const std::u16string kSkinUrl
    = u"https://www.tellora.example/showskin.php?skinid={0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}";

// Changes the tag with TagLib alone, to set up states the editor did not write. A failed ASSERT
// here leaves just this helper, not the calling test.
void editId3(const std::filesystem::path& file, const std::function<void(TagLib::ID3v2::Tag&)>& edit)
{
    TagLib::MPEG::File mpeg(file.c_str());
    ASSERT_TRUE(mpeg.isValid());
    // The argument true creates the tag when the file has none.
    edit(*mpeg.ID3v2Tag(true));
    ASSERT_TRUE(mpeg.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3));
}

void addLink(TagLib::ID3v2::Tag& tag, const char* description, const char* url)
{
    auto link = std::make_unique<TagLib::ID3v2::UserUrlLinkFrame>();
    link->setDescription(description);
    link->setUrl(url);
    // The tag takes ownership of the frame, hence the release.
    tag.addFrame(link.release());
}

class TagsMp3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = TestEnvironment::makeScratchDir("mp3");
        file = makeToneMp3(folder, "message.mp3");
        // A fatal failure in SetUp makes googletest skip the test body.
        ASSERT_TRUE(std::filesystem::exists(file));
    }

    // Checks the result with EXPECT, because a function that returns a value cannot use ASSERT.
    Mp3TagValues read()
    {
        Mp3TagValues values;
        EXPECT_EQ(Mp3TagEditor::readMp3Tags(file, values), kTagsOk);
        return values;
    }

    std::filesystem::path folder;
    std::filesystem::path file;
};

struct Mp3Case {
    const char* name;
    std::u16string author;
    std::u16string title;
    std::u16string transcript;
    // Kept apart from transcript because marks come back with one decimal: {2sec} is read as
    // {2.0sec}.
    std::u16string transcriptReadBack;
    std::u16string skinUrl;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Mp3Case.
// Without it a failure prints the raw bytes of the struct.
void PrintTo(const Mp3Case& c, std::ostream* os)
{
    *os << c.name;
}

class Mp3RoundTrip : public TagsMp3, public ::testing::WithParamInterface<Mp3Case> { };

TEST_P(Mp3RoundTrip, WhatIsWrittenReadsBack)
{
    const Mp3Case& c = GetParam();
    const Mp3TagValues before = read();
    // One second is 10,000,000 units of 100 ns; the range of 0.9 to 1.2 seconds leaves room for
    // the encoder's padding.
    EXPECT_GT(before.duration, 9'000'000u);
    EXPECT_LT(before.duration, 12'000'000u);

    ASSERT_EQ(Mp3TagEditor::writeMp3Tags(file, c.author, c.title, c.transcript, c.skinUrl), kTagsOk);

    const Mp3TagValues after = read();
    EXPECT_EQ(after.author, c.author);
    EXPECT_EQ(after.title, c.title);
    EXPECT_EQ(after.transcript, c.transcriptReadBack);
    EXPECT_EQ(after.skinUrl, c.skinUrl);
    // The audio is the same, so a larger tag must not change the computed duration.
    EXPECT_EQ(after.duration, before.duration);
    // A leftover work file in the folder would show up here.
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "message.mp3" });

    ProbedTags probed = probeTags(file);
    ASSERT_TRUE(probed.ok);
    // Indexing gives an empty string for a tag ffprobe does not list, which the Empty case needs;
    // at() would throw.
    EXPECT_EQ(probed.tags["title"], toUtf8(c.title));
    EXPECT_EQ(probed.tags["artist"], toUtf8(c.author));
}

// In MarksAtStartMiddleAndDoubled the leading mark returns as typed, and of {3sec}{4.5sec} the
// later one remains. In LongTexts the 12000th mark has no text after it and vanishes, which leaves
// 11999 marks and a last "word ". Its title of 40000 characters is beyond the 32766 a WMA title
// may have.
const Mp3Case kMp3Cases[] = {
    { "Plain", u"Anna", u"Greetings", u"Hello{2.5sec}world", u"Hello{2.5sec}world", kSkinUrl },
    { "MarksAtStartMiddleAndDoubled", u"Bo", u"Marks", u"{1.5sec}Hi{2sec}there{3sec}{4.5sec}again",
        u"{1.5sec}Hi{2.0sec}there{4.5sec}again", u"" },
    { "Unicode", u"Zo\u00eb \U0001F600", u"Gr\u00fc\u00dfe aus K\u00f6ln", u"\u00c4{1sec}\u00d6",
        u"\u00c4{1.0sec}\u00d6", kSkinUrl },
    { "LongTexts", repeated(u"a", 2000), repeated(u"t", 40000), u"x" + repeated(u"word {1sec}", 12000),
        u"x" + repeated(u"word {1.0sec}", 11999) + u"word ", kSkinUrl },
    { "Empty", u"", u"", u"", u"", u"" },
};

// googletest allows only letters, digits and underscores in these names, so the case names hold no
// spaces.
INSTANTIATE_TEST_SUITE_P(Tags, Mp3RoundTrip, ::testing::ValuesIn(kMp3Cases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TagsMp3, WritesAnId3v23TagThatOtherReadersRead)
{
    ASSERT_EQ(
        Mp3TagEditor::writeMp3Tags(file, u"Zo\u00eb", u"Gr\u00fc\u00dfe", u"A{1.5sec}B", kSkinUrl), kTagsOk);

    const auto bytes = readBytes(file);
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "ID3");
    // The byte after "ID3" is the major version, 3 for ID3v2.3.
    EXPECT_EQ(bytes[3], 3);

    TagLib::MPEG::File mpeg(file.c_str());
    const TagLib::ID3v2::Tag& tag = *mpeg.ID3v2Tag();
    // The title's text ends with its last character, not with a zero.
    const TagLib::ByteVector title = tag.frameList("TIT2").front()->render();
    ASSERT_GE(title.size(), 2u);
    // A final "e" in little-endian UTF-16 is 65 00, so one zero byte at the end is normal; two
    // would be a terminator.
    EXPECT_FALSE(title[title.size() - 1] == 0 && title[title.size() - 2] == 0);

    const auto* lyrics
        = dynamic_cast<const TagLib::ID3v2::SynchronizedLyricsFrame*>(tag.frameList("SYLT").front());
    // The cast gives null if TagLib did not parse the frame as synchronised lyrics.
    ASSERT_NE(lyrics, nullptr);
    EXPECT_EQ(lyrics->timestampFormat(), TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
    ASSERT_EQ(lyrics->synchedText().size(), 2u);
    // "A{1.5sec}B" is two passages, "A" and then "B" at 1500 ms.
    EXPECT_EQ(lyrics->synchedText()[1].time, 1500u);
    EXPECT_EQ(lyrics->synchedText()[1].text, "B");

    const ProbedTags probed = probeTags(file);
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.tags.at("title"), toUtf8(u"Gr\u00fc\u00dfe"));
    EXPECT_EQ(probed.tags.at("artist"), toUtf8(u"Zo\u00eb"));
}

TEST_F(TagsMp3, OnlyTheTelloraSkinLinkIsTheSkin)
{
    // A link with another description must not be taken for the skin.
    editId3(file, [](TagLib::ID3v2::Tag& tag) { addLink(tag, "Homepage", "https://example.org/"); });
    EXPECT_EQ(read().skinUrl, u"");

    // The right description with an empty address also reads as no skin.
    editId3(file, [](TagLib::ID3v2::Tag& tag) { addLink(tag, "Tellora Skin", ""); });
    EXPECT_EQ(read().skinUrl, u"");

    // Writing the skin replaces our link and keeps the other one.
    ASSERT_EQ(Mp3TagEditor::writeMp3Tags(file, u"", u"t", u"", kSkinUrl), kTagsOk);
    EXPECT_EQ(read().skinUrl, kSkinUrl);
    TagLib::MPEG::File mpeg(file.c_str());
    const auto links = mpeg.ID3v2Tag()->frameList("WXXX");
    // Two links, not three: the empty skin link added above was replaced, and the home page link
    // is still first.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(
        dynamic_cast<const TagLib::ID3v2::UserUrlLinkFrame*>(links.front())->url(), "https://example.org/");
}

TEST_F(TagsMp3, TextsEndAtAZeroAndAddressesMustBeLatin1)
{
    // The length 11 (4 + 1 + 6) is needed: without it the string would end at the zero and the
    // test would prove nothing.
    const std::u16string withZero(u"Anna\0hidden", 11);
    ASSERT_EQ(Mp3TagEditor::writeMp3Tags(file, withZero, withZero, withZero, u""), kTagsOk);
    const Mp3TagValues values = read();
    EXPECT_EQ(values.author, u"Anna");
    EXPECT_EQ(values.title, u"Anna");
    EXPECT_EQ(values.transcript, u"Anna");

    const auto before = readBytes(file);
    // The Cyrillic letters have no Latin-1 code, so the call must refuse the address and leave the
    // file's bytes alone.
    EXPECT_EQ(Mp3TagEditor::writeMp3Tags(file, u"", u"t", u"", u"https://\u043f\u0440\u0438.example/"),
        kTagsValueDoesNotFit);
    EXPECT_EQ(readBytes(file), before);
}

TEST_F(TagsMp3, FailedSaveIsReportedAndTheFileStaysAsItWas)
{
    const auto before = readBytes(file);
    {
        // The limit is the file's present size, so a copy that has grown by the 3000-character
        // title cannot be written whole. The block ends the limit before the checks below.
        FileSizeLimit limit(before.size());
        EXPECT_EQ(Mp3TagEditor::writeMp3Tags(file, u"Anna", repeated(u"t", 3000), u"Hello", kSkinUrl),
            kTagsWriteFault);
    }
    EXPECT_EQ(readBytes(file), before);
    // The failed save must not leave its work file behind.
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "message.mp3" });
}

struct DamageCase {
    const char* name;
    // May edit bytes, which the test then writes back, or act on the file itself, as the Missing
    // case does.
    std::function<void(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class Mp3Damaged : public TagsMp3, public ::testing::WithParamInterface<DamageCase> { };

// Takes one kind of damage through both reading and writing. The two calls answer with different
// codes for the same file.
TEST_P(Mp3Damaged, GivesAnErrorAndLeavesTheFileByteIdentical)
{
    const DamageCase& c = GetParam();
    auto bytes = readBytes(file);
    c.damage(file, bytes);
    const bool exists = std::filesystem::exists(file);
    // A removed file must not be created again here, or the Missing case would test an empty file
    // instead.
    if (exists)
        writeBytes(file, bytes);
    // Taken after the damage, so the comparison at the end holds for the Missing case too, where
    // the folder starts empty.
    const auto names = namesIn(folder);

    Mp3TagValues values;
    // A leftover value shows whether a failed read still clears the output.
    values.title = u"stale";
    EXPECT_EQ(Mp3TagEditor::readMp3Tags(file, values), kMp3TagsOpenFailed);
    EXPECT_TRUE(values.title.empty());
    EXPECT_EQ(
        Mp3TagEditor::writeMp3Tags(file, u"Anna", u"Title", u"A{1sec}B", kSkinUrl), kMp3TagsEditorFailed);

    // A failed write must not create a file that was missing.
    EXPECT_EQ(std::filesystem::exists(file), exists);
    if (exists) {
        EXPECT_EQ(readBytes(file), bytes);
    }
    EXPECT_EQ(namesIn(folder), names);
}

// Position just after the ID3v2 tag at the start of the file. The size is stored in four bytes of
// 7 bits each and leaves out the 10-byte header: 00 00 02 01 is 2 * 128 + 1 = 257, so the tag ends
// at 267.
std::size_t id3End(const std::vector<std::uint8_t>& b)
{
    return 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
}

// One missing byte at the end must already count as damage. CutInsideTheTag ends the file 5 bytes
// before the tag does, and relies on ffmpeg having put an ID3v2 tag at the front.
const DamageCase kDamageCases[] = {
    { "Missing", [](const auto& f, auto&) { std::filesystem::remove(f); } },
    { "EmptyFile", [](const auto&, auto& b) { b.clear(); } },
    { "NotMpeg", [](const auto&, auto& b) { b.assign(4000, 0x5A); } },
    { "CutInsideTheAudio", [](const auto&, auto& b) { b.resize(b.size() / 2); } },
    { "LastBytesMissing", [](const auto&, auto& b) { b.resize(b.size() - 1); } },
    { "CutInsideTheTag", [](const auto&, auto& b) { b.resize(id3End(b) - 5); } },
};

INSTANTIATE_TEST_SUITE_P(Tags, Mp3Damaged, ::testing::ValuesIn(kDamageCases),
    [](const auto& info) { return std::string(info.param.name); });

class TagsCopy : public TagsMp3 {
protected:
    void SetUp() override
    {
        // Must come first, because it sets the folder the WMA file goes into.
        TagsMp3::SetUp();
        wma = makeToneWma(folder, "message.wma");
    }
    std::filesystem::path wma;
};

TEST_F(TagsCopy, CarriesTheMessageTagsOver)
{
    // The same identifier as in kSkinUrl, which is the address expected after the copy.
    const GUID skin { 0x0A1B2C3D, 0x4E5F, 0x6071, { 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9 } };
    ASSERT_EQ(WmaTagEditor::writeWmaTags(
                  wma, u"Zo\u00eb", u"Gr\u00fc\u00dfe", u"{1sec}A{1.5sec}B{2sec}{3sec}C", skin, 1),
        kTagsOk);
    {
        // writeWmaTags does not set comment, album or track number, so TagLib adds them here. The
        // block closes the file before the copy opens it.
        TagLib::ASF::File asf(wma.c_str());
        asf.tag()->setComment(toTagString(u"Beschreibung \u00e4"));
        asf.tag()->setAttribute("WM/AlbumTitle", TagLib::ASF::Attribute(TagLib::String("Album")));
        asf.tag()->setAttribute("WM/TrackNumber", TagLib::ASF::Attribute(7u));
        ASSERT_TRUE(asf.save());
    }

    ASSERT_EQ(Mp3TagEditor::copyWmaTagsToMp3(wma, file), kTagsOk);

    const Mp3TagValues values = read();
    EXPECT_EQ(values.author, u"Zo\u00eb");
    EXPECT_EQ(values.title, u"Gr\u00fc\u00dfe");
    // The first mark is kept as typed, without a decimal, while {2sec}{3sec} shrinks to the later
    // time, written as {3.0sec}.
    EXPECT_EQ(values.transcript, u"{1sec}A{1.5sec}B{3.0sec}C");
    EXPECT_EQ(values.skinUrl, kSkinUrl);

    TagLib::MPEG::File mpeg(file.c_str());
    const TagLib::ID3v2::Tag& tag = *mpeg.ID3v2Tag();
    EXPECT_EQ(tag.frameList("TSSE").front()->toString(), "Tellora (https://www.tellora.example)");
    EXPECT_EQ(tag.album(), "Album");
    EXPECT_EQ(tag.track(), 7u);
    EXPECT_EQ(tag.comment(), toTagString(u"Beschreibung \u00e4"));
    // The copy must write ID3v2.3 as well, not just writeMp3Tags.
    EXPECT_EQ(readBytes(file)[3], 3);
}

TEST_F(TagsCopy, NoSkinRemovesTheSkinLinkAndMissingTagsStay)
{
    ASSERT_EQ(Mp3TagEditor::writeMp3Tags(file, u"Old author", u"Old title", u"Old", kSkinUrl), kTagsOk);
    // The empty author and transcript leave the WMA without those tags, and GUID_NULL leaves it
    // without a skin.
    ASSERT_EQ(WmaTagEditor::writeWmaTags(wma, u"", u"New title", u"", GUID_NULL, 0), kTagsOk);

    ASSERT_EQ(Mp3TagEditor::copyWmaTagsToMp3(wma, file), kTagsOk);

    const Mp3TagValues values = read();
    EXPECT_EQ(values.title, u"New title");
    // A text the WMA lacks keeps its old value in the MP3. The skin differs: when it is missing,
    // the old link goes.
    EXPECT_EQ(values.author, u"Old author");
    EXPECT_EQ(values.transcript, u"Old");
    EXPECT_EQ(values.skinUrl, u"");
}

TEST_F(TagsCopy, DamagedFilesGiveAnErrorAndTheMp3StaysAsItWas)
{
    const auto mp3Before = readBytes(file);
    auto wmaBytes = readBytes(wma);
    wmaBytes.resize(wmaBytes.size() / 2);
    writeBytes(wma, wmaBytes);
    // Damage in the source must be noticed before the MP3 is touched.
    EXPECT_EQ(Mp3TagEditor::copyWmaTagsToMp3(wma, file), kTagsBadFormat);
    EXPECT_EQ(readBytes(file), mp3Before);

    const auto good = makeToneWma(folder, "good.wma");
    auto mp3Bytes = mp3Before;
    // Now the source is whole and the target lacks its last byte. The copy reports kTagsBadFormat
    // for this, where writeMp3Tags reports kMp3TagsEditorFailed.
    mp3Bytes.resize(mp3Bytes.size() - 1);
    writeBytes(file, mp3Bytes);
    EXPECT_EQ(Mp3TagEditor::copyWmaTagsToMp3(good, file), kTagsBadFormat);
    EXPECT_EQ(readBytes(file), mp3Bytes);
}

// Each call works only on the files it is given: conversions running side by side must not
// carry one message's tags into the other's MP3.
TEST_F(TagsCopy, CopiesSideBySideKeepTheirOwnTags)
{
    constexpr int kPairs = 4;
    std::vector<std::filesystem::path> wmas, mp3s;
    for (int i = 0; i < kPairs; ++i) {
        wmas.push_back(makeToneWma(folder, "m" + std::to_string(i) + ".wma"));
        mp3s.push_back(makeToneMp3(folder, "m" + std::to_string(i) + ".mp3"));
        // The digit of the pair goes into its author, title and transcript, so a tag that ends up
        // in another MP3 can be recognised.
        const std::u16string n(1, static_cast<char16_t>(u'0' + i));
        ASSERT_EQ(
            WmaTagEditor::writeWmaTags(wmas[i], u"Author " + n, u"Title " + n, u"T{1sec}" + n, GUID_NULL, 0),
            kTagsOk);
    }

    std::vector<std::future<TagResult>> copies;
    // Repeating the copies gives them more chances to overlap; from the second round on they
    // replace tags that are already there.
    for (int round = 0; round < 5; ++round) {
        copies.clear();
        for (int i = 0; i < kPairs; ++i)
            copies.push_back(std::async(
                std::launch::async, [&, i] { return Mp3TagEditor::copyWmaTagsToMp3(wmas[i], mp3s[i]); }));
        for (auto& copy : copies) {
            // The async launch policy starts each copy on its own thread, so ready is the expected
            // state here; a timeout means a copy hangs.
            ASSERT_EQ(copy.wait_for(std::chrono::seconds(30)), std::future_status::ready);
            EXPECT_EQ(copy.get(), kTagsOk);
        }
    }

    for (int i = 0; i < kPairs; ++i) {
        Mp3TagValues values;
        // Called directly because read() looks at the fixture's own file.
        ASSERT_EQ(Mp3TagEditor::readMp3Tags(mp3s[i], values), kTagsOk);
        const std::u16string n(1, static_cast<char16_t>(u'0' + i));
        EXPECT_EQ(values.title, u"Title " + n);
        EXPECT_EQ(values.author, u"Author " + n);
        // For pair 2, "T{1sec}2" comes back as "T{1.0sec}2".
        EXPECT_EQ(values.transcript, u"T{1.0sec}" + n);
    }
}

} // namespace
