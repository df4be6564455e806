/*
 * Checks how WavBlockBext converts between the raw content of a bext chunk and HeaderTags. A
 * typical test builds a byte vector, has parsed() make a block of it, sets tags, and then compares
 * contentBytes() with expected bytes or parses those bytes again to see what survives. Title fills
 * bytes 0 to 255, speaker 256 to 287, and the coding history runs from 602 to the end; privacy and
 * skin are kept in one line of that history.
 */
#include <gtest/gtest.h>

#include "common/EConvertError.h"
#include "sounds/WavBlockBext.h"

#include <QUuid>
#include <stdexcept>
#include <string>
#include <vector>

// The bext chunk's bytes as the WAV classes read and write them.

using namespace tellora;

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kOwnLine = "A=PCM,F=22050,W=16,M=mono,T=encoder:Tellora;";

// An 802-byte content of zeros (as the recorder writes it) with the coding history given.
Bytes contentWithHistory(const std::string& history, std::size_t size = 802)
{
    Bytes content(size, 0);
    // std::copy below does not check where its target ends, so a history that does not fit is
    // stopped here. The default 802 bytes leave room for 200 characters.
    if (602 + history.size() > size)
        throw std::invalid_argument("coding history larger than the fixture's chunk");
    std::copy(history.begin(), history.end(), content.begin() + 602);
    return content;
}

WavBlockBext parsed(const Bytes& content)
{
    WavBlockBext block(static_cast<std::uint32_t>(content.size()));
    block.parseContent(content);
    return block;
}

std::string historyOf(const Bytes& content)
{
    const auto begin = content.begin() + 602;
    // A history that fills the chunk has no zero behind it; find then returns end() and the whole
    // rest is taken.
    return std::string(begin, std::find(begin, content.end(), std::uint8_t(0)));
}

TEST(WavBlockBext, RecordersEmptyChunkReadsEmpty)
{
    const WavBlockBext block = parsed(Bytes(802, 0));
    EXPECT_EQ(block.getHeaderTags(), HeaderTags {});
    EXPECT_TRUE(block.codingHistory().isEmpty());
    EXPECT_EQ(block.contentBytes(), Bytes(802, 0));
}

TEST(WavBlockBext, TitleAndPrivacyGiveExactlyTheseBytes)
{
    WavBlockBext block = parsed(Bytes(802, 0));
    HeaderTags tags;
    tags.Title = "Hello";
    tags.Privat = true;
    tags.Description = "not stored";
    tags.Transcript = "not stored either";
    block.setHeaderTags(tags);

    Bytes expected(802, 0);
    const std::string title = "Hello";
    std::copy(title.begin(), title.end(), expected.begin());
    const std::string history = kOwnLine + "private;\r\n";
    std::copy(history.begin(), history.end(), expected.begin() + 602);
    // Comparing the whole content also shows that the unset speaker stays zero and that
    // description and transcript leave no trace.
    EXPECT_EQ(block.contentBytes(), expected);
    EXPECT_EQ(block.chunk().Size, 802u);

    HeaderTags back = parsed(block.contentBytes()).getHeaderTags();
    EXPECT_EQ(back.Title, "Hello");
    EXPECT_TRUE(back.Privat);
    EXPECT_TRUE(back.SkinId.isNull());
    EXPECT_TRUE(back.Description.isEmpty() && back.Transcript.isEmpty());
}

TEST(WavBlockBext, ForeignCodingHistoryLinesAreKept)
{
    const std::string foreign = "A=PCM,F=44100,W=16,M=stereo,T=OtherTool";
    WavBlockBext block = parsed(contentWithHistory(foreign + "\r\n"));
    HeaderTags tags;
    tags.Privat = true;
    block.setHeaderTags(tags);
    EXPECT_EQ(historyOf(block.contentBytes()), foreign + "\r\n" + kOwnLine + "private;\r\n");

    // Written again, only the program's own line changes, wherever it stands.
    WavBlockBext again = parsed(contentWithHistory(kOwnLine + "private;\n" + foreign + "\r\nlast"));
    const QUuid skin("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    tags.Privat = false;
    tags.SkinId = skin;
    again.setHeaderTags(tags);
    // The program's line is replaced where it stood, in first place, and the skin is written as 32
    // upper-case digits without braces or dashes. Line ends become uniform: the bare line feed
    // turns into CR LF, and the unfinished last line gets one too.
    EXPECT_EQ(historyOf(again.contentBytes()),
        kOwnLine + "skin:0A1B2C3D4E5F60718293A4B5C6D7E8F9\r\n" + foreign + "\r\nlast\r\n");
    EXPECT_EQ(parsed(again.contentBytes()).getHeaderTags().SkinId, skin);
}

TEST(WavBlockBext, ACodingHistoryLongerThanTheChunkIsCutNotGrown)
{
    // 38 bytes of coding history: the foreign line fits, the program's line only in part.
    WavBlockBext block = parsed(contentWithHistory(std::string(30, 'x') + "\r\n", 640));
    // Empty tags still produce the program's line. The history has 640 - 602 = 38 bytes, the
    // foreign line with its line end takes 32, and the 6 left hold just the start of it.
    block.setHeaderTags(HeaderTags {});
    const Bytes content = block.contentBytes();
    ASSERT_EQ(content.size(), 640u);
    EXPECT_EQ(historyOf(content), std::string(30, 'x') + "\r\nA=PCM,");
}

TEST(WavBlockBext, TitleAndSpeakerAreCutToTheirFields)
{
    struct Case {
        QString title;
        QString speaker;
        QString titleBack;
        QString speakerBack;
    };
    const QString e = QString::fromUtf8("\u00e9"); // two bytes in UTF-8
    const QString euro = QString::fromUtf8("\u20ac"); // three bytes
    // The limits of 256 and 32 count UTF-8 bytes, and a character is never split. 255 + 2 = 257
    // bytes drops the whole last letter, 254 + 2 = 256 keeps it; likewise 31 + 3 = 34 loses the
    // euro sign, while 29 + 3 = 32 fits exactly.
    const std::vector<Case> cases = {
        { QString(300, 'a'), "Ada", QString(256, 'a'), "Ada" },
        { QString(255, 'a') + e, QString(31, 'b') + euro, QString(255, 'a'), QString(31, 'b') },
        { QString(254, 'a') + e, QString(29, 'b') + euro, QString(254, 'a') + e, QString(29, 'b') + euro },
        { QString(), QString(40, 's'), QString(), QString(32, 's') },
    };
    for (const Case& c : cases) {
        WavBlockBext block = parsed(Bytes(802, 0));
        HeaderTags tags;
        tags.Title = c.title;
        tags.Speaker = c.speaker;
        block.setHeaderTags(tags);
        const Bytes content = block.contentBytes();
        const HeaderTags back = parsed(content).getHeaderTags();
        EXPECT_EQ(back.Title, c.titleBack) << c.title.size();
        EXPECT_EQ(back.Speaker, c.speakerBack) << c.speaker.size();
    }
    // A full field has no terminating zero: the next field starts right behind it.
    WavBlockBext block = parsed(Bytes(802, 0));
    HeaderTags tags;
    tags.Title = QString(300, 'a');
    block.setHeaderTags(tags);
    const Bytes content = block.contentBytes();
    EXPECT_EQ(content[255], 'a');
    EXPECT_EQ(content[256], 0);
}

TEST(WavBlockBext, PrivacyAndSkinAreReadFromTheProgramsLine)
{
    struct Case {
        std::string history;
        bool isPrivate;
        QString skin; // empty: none
    };
    // Flags count only behind the token that ends kOwnLine, so neither a foreign line nor text
    // before the token makes a recording private. Exactly 32 skin digits are read in either case:
    // more characters behind them are ignored, fewer digits mean no skin. A lone CR also ends a
    // line.
    const std::vector<Case> cases = {
        { kOwnLine + "private;skin:0A1B2C3D4E5F60718293A4B5C6D7E8F9\r\n", true,
            "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}" },
        { kOwnLine + "skin:0a1b2c3d4e5f60718293a4b5c6d7e8f9EXTRA\r\n", false,
            "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}" },
        { kOwnLine + "skin:0A1B2C3D4E5F60718293A4B5C6D7E8F\r\n", false, "" }, // 31 digits
        { "private; before the token" + std::string(",T=encoder:Tellora;") + "\r\n", false, "" },
        { "A=PCM,T=Other;private;\n" + kOwnLine + "private;", true, "" },
        { kOwnLine + "\r" + kOwnLine + "private;\r\n", false, "" }, // the first such line counts
    };
    for (const Case& c : cases) {
        const HeaderTags tags = parsed(contentWithHistory(c.history)).getHeaderTags();
        EXPECT_EQ(tags.Privat, c.isPrivate) << c.history;
        EXPECT_EQ(tags.SkinId, c.skin.isEmpty() ? QUuid() : QUuid(c.skin)) << c.history;
    }
    // Enough characters that are not hex digits are an error, unlike too few digits, which read as
    // no skin.
    EXPECT_THROW(parsed(contentWithHistory(kOwnLine + "skin:" + std::string(32, 'Z'))), EConvertError);
}

TEST(WavBlockBext, OtherFieldsAreWrittenBackAsRead)
{
    Bytes content(802, 0);
    // From 288, right behind the speaker, up to the history. Neighbouring bytes differ, so a field
    // written back at a shifted place would be noticed.
    for (std::size_t i = 288; i < 602; ++i)
        content[i] = static_cast<std::uint8_t>(i * 7 % 251 + 1); // no zero byte: every text full
    WavBlockBext block = parsed(content);
    HeaderTags tags;
    tags.Title = "T";
    tags.Speaker = "S";
    tags.Privat = true;
    block.setHeaderTags(tags);
    const Bytes written = block.contentBytes();
    EXPECT_TRUE(std::equal(written.begin() + 288, written.begin() + 602, content.begin() + 288));
}

TEST(WavBlockBext, CodingHistoryLinesSplitAsAStringList)
{
    struct Case {
        QByteArray text;
        QList<QByteArray> lines;
    };
    // CR LF counts as one break, a lone CR or LF as one each, so LF CR gives an empty line between
    // two breaks. A break at the very end starts no further line.
    const std::vector<Case> cases = {
        { "", {} },
        { "a", { "a" } },
        { "a\r\n", { "a" } },
        { "a\r\nb\nc\rd", { "a", "b", "c", "d" } },
        { "a\n\rb", { "a", "", "b" } },
        { "\r\n\r\n", { "", "" } },
        { "a\r\r\nb\n", { "a", "", "b" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WavBlockBext::splitLines(c.text), c.lines) << c.text.toStdString();
}

} // namespace
