// The text forms an audio comment is made of: Base64 lines, chunk cuts, field codes and the
// parser that recognises them again.
#include "addin/Base64Helper.h"
#include "addin/CommentWrapper.h"
#include "addin/GuidText.h"
#include "common/EConvertError.h"
#include "common/EInOutError.h"
#include "common/FileInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tellora;
using namespace tellora::addin;

namespace {

// Since 37 is odd, each run of 256 bytes holds every byte value once, and i / 256 shifts the next
// run by one: byte 0 is 0 and byte 256 is 1. Neighbouring runs therefore differ, and a lost or
// swapped block shows in a comparison.
QByteArray patternBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + i / 256) & 0xff);
    return bytes;
}

const QString kGuidText = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

} // namespace

// Lengths of the encoded text, and where line breaks stand: between lines of 76, and after the
// last line only when the file is a whole number of 2,736-byte blocks.
TEST(Base64HelperTest, LinesOf76WithTheBlockEnding)
{
    // 57 bytes fill one line of 76 characters. 58 bytes need that line, a CR LF and 4 more
    // characters: 76 + 2 + 4 = 82. 2,736 bytes are 48 full lines, each with its break: 48 * 78 =
    // 3,744. One byte more adds a group of 4 and ends without a break, giving 3,748.
    const struct {
        int bytes;
        int characters;
        bool endsWithBreak;
    } cases[] = { { 0, 0, false }, { 1, 4, false }, { 57, 76, false }, { 58, 82, false },
        { 2736, 3744, true }, { 2737, 3748, false }, { 5472, 7488, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QByteArray bytes = patternBytes(c.bytes);
        const QByteArray text = Base64Helper::encodeBytes(bytes);
        EXPECT_EQ(text.size(), c.characters);
        EXPECT_EQ(text.endsWith("\r\n"), c.endsWithBreak);
        const QList<QByteArray> lines = text.split('\n');
        // The last piece of the split is left out: it is either the unbroken last line or the
        // empty rest after a closing break.
        for (int i = 0; i < lines.size() - 1; ++i) {
            EXPECT_EQ(lines[i].size(), 77) << "line " << i; // 76 and the CR
            EXPECT_TRUE(lines[i].endsWith('\r'));
        }
        // With every LF known to follow a CR, equal counts rule out a stray CR elsewhere.
        EXPECT_EQ(text.count('\n'), text.count('\r'));
        EXPECT_EQ(Base64Helper::decodeText(text), bytes);
    }
}

TEST(Base64HelperTest, DecodingSkipsWhatIsOutsideTheAlphabet)
{
    // Line breaks, blanks and "!" are dropped even inside a group of four. Padding may be absent:
    // in "QUJDRA" the last two characters still yield one byte, "D".
    const struct {
        const char* text;
        QByteArray bytes;
    } cases[] = { { "QUJD", "ABC" }, { "QU\r\nJD", "ABC" }, { " Q U J D !\t", "ABC" }, { "QQ==", "A" },
        { "QUI=", "AB" }, { "QUJDRA", "ABCD" }, { "", "" }, { "\r\n", "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64Helper::decodeText(c.text), c.bytes);
    }
}

TEST(Base64HelperTest, FilesRoundTripAndTheTargetIsReplaced)
{
    QTemporaryDir dir;
    const QByteArray bytes = patternBytes(100000);
    QFile source(dir.filePath("take.wma"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(bytes);
    // Closing flushes the buffered bytes to disk before the encoder opens the file by name.
    source.close();
    QFile old(dir.filePath("back.wma"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old target is twice as long as the decoded data, so a target that was overwritten
    // without being truncated would keep a tail of "x" and fail the comparison.
    old.write(QByteArray(200000, 'x'));
    old.close();

    const QByteArray text = Base64Helper::base64Encode(FileInfo::create(source.fileName()));
    Base64Helper::base64Decode(text, FileInfo::create(old.fileName()));
    QFile back(old.fileName());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), bytes);
}

TEST(Base64HelperTest, AMissingFileRaisesAtOnceAndAnUnwritableTargetKeepsNothingHalf)
{
    QTemporaryDir dir;
    EXPECT_THROW(Base64Helper::base64Encode(FileInfo::create(dir.filePath("gone.wma"))), EInOutError);
    // The target's folder does not exist, so the file cannot be created.
    EXPECT_THROW(Base64Helper::base64Decode("QUJD", FileInfo::create(dir.filePath("no/such/folder/x.wma"))),
        EInOutError);
}

TEST(CommentFormatTest, ChunksOf32400Characters)
{
    // Every chunk but the last is full: 100,000 = 3 * 32,400 + 2,800. Empty text gives no chunk at
    // all, and exactly 32,400 characters give one chunk with no empty one after it.
    const struct {
        int characters;
        QList<int> sizes;
    } cases[] = { { 0, {} }, { 1, { 1 } }, { 32400, { 32400 } }, { 32401, { 32400, 1 } },
        { 100000, { 32400, 32400, 32400, 2800 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters);
        const QByteArray text(c.characters, 'A');
        QList<int> sizes;
        for (const QByteArray& chunk : CommentWrapper::chunksOf(text))
            sizes << int(chunk.size());
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST(CommentFormatTest, FieldCodesByteForByte)
{
    // The codes are stored in documents and read back by parseFieldHeader, so key order, line
    // breaks and the braces around the guid are all pinned.
    const TGlob guid = parseGuidText(kGuidText);
    EXPECT_EQ(CommentWrapper::buildFieldHeader(QStringLiteral(".wma"), guid),
        QStringLiteral("\r\napplication=Tellora\r\nversion=1\r\n@=1\r\nextension=.wma\r\n"
                       "guid={0f8fad5b-d9cb-469f-a165-70867728950e}\r\n"));
    // With a file name given, a "file=" line is added between the extension and the guid.
    EXPECT_EQ(CommentWrapper::buildFieldHeader(QStringLiteral(".mp3"), guid, QStringLiteral("comment1.mp3")),
        QStringLiteral(
            "\r\napplication=Tellora\r\nversion=1\r\n@=1\r\nextension=.mp3\r\nfile=comment1.mp3\r\n"
            "guid={0f8fad5b-d9cb-469f-a165-70867728950e}\r\n"));
    // The header itself carries "@=1", so the chunks that follow it are numbered from 2.
    EXPECT_EQ(CommentWrapper::chunkFieldCode(2), QStringLiteral("\r\n@=2\r\n"));
    EXPECT_EQ(CommentWrapper::chunkFieldCode(12), QStringLiteral("\r\n@=12\r\n"));
}

// What the document hands back starts with the field keyword; the header is ours only when
// every value holds.
TEST(CommentFormatTest, ParserCases)
{
    const TGlob guid = parseGuidText(kGuidText);
    const QString header
        = QStringLiteral("ADDIN ") + CommentWrapper::buildFieldHeader(QStringLiteral(".wma"), guid);
    QString crcr = header;
    crcr.replace(QStringLiteral("\r\n"), QStringLiteral("\r\r"));
    QString upperKeys = header;
    upperKeys.replace(QStringLiteral("extension="), QStringLiteral("Extension="))
        .replace(QStringLiteral("application="), QStringLiteral("APPLICATION="));
    // Works on a copy of the header, so each case differs from the valid one in a single value.
    const auto changed = [&](const char* from, const char* to) {
        return QString(header).replace(QLatin1String(from), QLatin1String(to));
    };
    // The expected number is 1 for a valid header, the chunk's own number for a later chunk, and 0
    // for a field that is not ours. Keys match in any case, but the application's value must match
    // exactly. The guid must have at least 36 characters here, so the bare 32-digit form is
    // refused although parseGuidText reads it.
    const struct {
        const char* name;
        QString code;
        int sequence;
    } cases[] = {
        { "written header", header, 1 },
        { "CR CR line breaks", crcr, 1 },
        { "LF line breaks", QString(header).remove(u'\r'), 1 },
        { "keys in any case", upperKeys, 1 },
        { "application in another case", changed("=Tellora", "=tellora"), 0 },
        { "another application", changed("=Tellora", "=Recorder"), 0 },
        { "version 0", changed("version=1", "version=0"), 0 },
        { "version not a number", changed("version=1", "version=one"), 0 },
        { "no extension", changed("extension=.wma", "extension="), 0 },
        { "35-character guid",
            changed("{0f8fad5b-d9cb-469f-a165-70867728950e}", "0f8fad5b-d9cb-469f-a165-70867728950"), 0 },
        { "36-character guid",
            changed("{0f8fad5b-d9cb-469f-a165-70867728950e}", "0f8fad5b-d9cb-469f-a165-70867728950e"), 1 },
        { "32-character guid is too short",
            changed("{0f8fad5b-d9cb-469f-a165-70867728950e}", "0f8fad5bd9cb469fa16570867728950e"), 0 },
        { "guid that does not read", changed("{0f8fad5b", "{0f8fad5x"), 0 },
        { "chunk 2", QStringLiteral("ADDIN ") + CommentWrapper::chunkFieldCode(2), 2 },
        { "chunk 17", QStringLiteral("ADDIN ") + CommentWrapper::chunkFieldCode(17), 17 },
        { "no number", QStringLiteral("ADDIN \r\napplication=Tellora\r\n"), 0 },
        { "number not a number", QStringLiteral("ADDIN \r\n@=x\r\n"), 0 },
        { "another field", QStringLiteral("ADDIN EN.CITE <data/>"), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wrapper for each case keeps values parsed from an earlier header from satisfying
        // the checks below.
        CommentWrapper wrapper;
        EXPECT_EQ(wrapper.parseFieldHeader(c.code), c.sequence);
        // Extension, version and guid stand in the header alone; later chunks carry just their
        // number.
        if (c.sequence == 1) {
            EXPECT_EQ(wrapper.fieldExtension(), QStringLiteral(".wma"));
            EXPECT_EQ(wrapper.fieldVersion(), 1);
            EXPECT_TRUE(sameGlob(wrapper.fieldGuid(), guid));
        }
    }
}

TEST(CommentFormatTest, ChunkNumbersEndAtTheLineBreak)
{
    const QString twelve = QStringLiteral("ADDIN ") + CommentWrapper::chunkFieldCode(12);
    EXPECT_TRUE(CommentWrapper::hasChunkNumber(12, twelve));
    // 1 is the beginning of "12" and 2 is its end, so a plain search for either digit would find
    // the wrong chunk. The number must match from "@=" up to the line break.
    EXPECT_FALSE(CommentWrapper::hasChunkNumber(1, twelve));
    EXPECT_FALSE(CommentWrapper::hasChunkNumber(2, twelve));
}

TEST(CommentFormatTest, TitlesClipAfter120Characters)
{
    const QString exact(120, u'a');
    EXPECT_EQ(CommentWrapper::clipTitle(exact), exact);
    // The dots come on top of the 120 characters kept: 121 characters become 123.
    EXPECT_EQ(CommentWrapper::clipTitle(exact + u'b'), exact + QStringLiteral("..."));
    EXPECT_EQ(CommentWrapper::clipTitle(QString()), QString());
}

TEST(GuidTextTest, TheThreeFormsReadAndOthersRaise)
{
    const TGlob expected = parseGuidText(kGuidText);
    EXPECT_EQ(guidToText(expected), kGuidText);
    // Accepted are 32 bare digits, the dashed form in braces and the dashed form alone, with hex
    // digits in either case. guidToText writes the last one, in lower case.
    for (const QString& form : { QStringLiteral("0f8fad5bd9cb469fa16570867728950e"),
             QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"), kGuidText }) {
        SCOPED_TRACE(form.toStdString());
        EXPECT_TRUE(sameGlob(parseGuidText(form), expected));
    }
    // In turn: one digit short, empty, an opening brace without its closing one, an "x" where a
    // dash belongs, and a first digit that is not hexadecimal.
    for (const QString& bad : { QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950"), QString(),
             QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e"),
             QStringLiteral("0f8fad5bxd9cb-469f-a165-70867728950e"),
             QStringLiteral("zf8fad5bd9cb469fa16570867728950e") }) {
        SCOPED_TRACE(bad.toStdString());
        // The error is caught by hand because its message is checked too: it must quote the
        // rejected text unchanged, even when that is empty.
        try {
            parseGuidText(bad);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Can not convert ") + bad + QStringLiteral(" to GUID"));
        }
    }
    EXPECT_FALSE(sameGlob(newGuid(), newGuid()));
    EXPECT_FALSE(isEmptyGlob(newGuid()));
}
