// The text of a spreadsheet audio note: what is written for a file, which texts give a sound back,
// how a note is read in slices, and where a note's sound may be decoded to.
#include "addin/Base64Helper.h"
#include "addin/ExcelCommentWrapper.h"
#include "addin/ExcelTitleRenderer.h"
#include "common/EInOutError.h"
#include "common/FileInfo.h"
#include "common/MurmexException.h"
#include "common/SystemInfo.h"
#include "platform/com/ComObject.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <vector>

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComObject;

namespace {

IFileInfoPtr fileWith(const QString& name, const QByteArray& bytes)
{
    const QString path
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("notes").string()) + u'/'
        + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    return FileInfo::create(path);
}

QByteArray bytesOf(const IFileInfoPtr& file)
{
    QFile in(file->FullName());
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

QByteArray patternBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251) & 0xff);
    return bytes;
}

const QString kHead = QStringLiteral("Tellora\n\n\n - Do not edit - \n\n");

} // namespace

TEST(ExcelCommentWrapperTest, TheNoteOfAThreeByteFile)
{
    const ExcelCommentWrapper wrapper(fileWith(QStringLiteral("take.wma"), "abc"));
    EXPECT_EQ(wrapper.getCommentText().toStdString(),
        "Tellora\n\n\n - Do not edit - \n\nExtension=.wma\nHash=4\nContent=YWJj");
}

// A file of more than one line keeps the Base64 text's CR LF inside the note, and the count
// counts them; the note gives the same bytes back.
TEST(ExcelCommentWrapperTest, ALongerFileKeepsItsLineBreaksAndComesBackWhole)
{
    const QByteArray bytes = patternBytes(3000);
    const ExcelCommentWrapper wrapper(fileWith(QStringLiteral("long.mp3"), bytes));
    const QString text = wrapper.getCommentText();
    const QString content = text.mid(text.indexOf(QStringLiteral("Content=")) + 8);
    EXPECT_EQ(content.count(QStringLiteral("\r\n")), 52); // 4,000 characters: 53 lines
    EXPECT_TRUE(text.contains(QStringLiteral("\nHash=%1\n").arg(content.size())))
        << text.left(80).toStdString();
    EXPECT_TRUE(text.startsWith(kHead + QStringLiteral("Extension=.mp3\n")));

    const auto back = ExcelCommentWrapper::extractFrom(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->extension(), QStringLiteral(".mp3"));
    const IFileInfoPtr decoded = back->decode();
    EXPECT_EQ(bytesOf(decoded), bytes);
    EXPECT_EQ(decoded->Extension(), QStringLiteral(".mp3"));
    EXPECT_EQ(
        decoded->Directory()->FullName(), SystemInfo::getWorkingDir(excelWorkingSubFolder())->FullName());
}

TEST(ExcelCommentWrapperTest, NoFileIsRefused)
{
    EXPECT_THROW(ExcelCommentWrapper { IFileInfoPtr() }, EInOutError);
}

TEST(ExcelCommentWrapperTest, WhichTextsGiveASound)
{
    const struct {
        const char* what;
        QString text;
        bool sound;
    } cases[] = {
        { "complete", kHead + "Extension=.wma\nHash=4\nContent=YWJj", true },
        // Content= takes the rest of the text, so its count is off.
        { "keys in another order", "Tellora\nContent=YWJj\nHash=4\nExtension=.wav", false },
        { "head anywhere", "see Tellora\nExtension=.wav\nHash=4\nContent=YWJj", true },
        { "no Tellora", "Extension=.wma\nHash=4\nContent=YWJj", false },
        { "no extension", kHead + "Hash=4\nContent=YWJj", false },
        { "no hash", kHead + "Extension=.wma\nContent=YWJj", false },
        { "no content", kHead + "Extension=.wma\nHash=4\n", false },
        { "hash one less", kHead + "Extension=.wma\nHash=3\nContent=YWJj", false },
        { "hash one more", kHead + "Extension=.wma\nHash=5\nContent=YWJj", false },
        { "text after the content", kHead + "Extension=.wma\nHash=4\nContent=YWJj\n", false },
        { "a plain note", QStringLiteral("Check the figures, Anna"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto wrapper = ExcelCommentWrapper::extractFrom(c.text);
        EXPECT_EQ(bool(wrapper), c.sound);
    }
    const auto wrapper = ExcelCommentWrapper::extractFrom(kHead + "Extension=.wma\nHash=4\nContent=YWJj");
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->encoded(), QStringLiteral("YWJj"));
    EXPECT_EQ(wrapper->extension(), QStringLiteral(".wma"));
}

TEST(ExcelCommentWrapperTest, AHashThatIsNoNumberRaises)
{
    for (const char* hash : { "four", "", "4x" }) {
        SCOPED_TRACE(hash);
        try {
            ExcelCommentWrapper::extractFrom(kHead + "Extension=.wma\nHash=" + hash + "\nContent=YWJj");
            ADD_FAILURE() << "no exception";
        } catch (const MurmexException& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Hash Conversion Problem"));
        }
    }
}

// The extension is the workbook's: one that would put the decoded file elsewhere is refused and
// leaves nothing behind.
TEST(ExcelCommentWrapperTest, AnExtensionNamingAFolderIsRefused)
{
    const QString working = SystemInfo::getWorkingDir(excelWorkingSubFolder())->FullName();
    const QString outside = QFileInfo(working + QStringLiteral("/../../..")).canonicalFilePath();
    const QStringList before = QDir(working).entryList(QDir::Files | QDir::Hidden);
    for (const char* extension : { "/../../../escaped.wma", "/x.wma", ".wma/../../../escaped" }) {
        SCOPED_TRACE(extension);
        const auto wrapper
            = ExcelCommentWrapper::extractFrom(kHead + "Extension=" + extension + "\nHash=4\nContent=YWJj");
        ASSERT_TRUE(wrapper);
        EXPECT_ANY_THROW(wrapper->decode());
    }
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/escaped.wma")));
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/escaped")));
    EXPECT_EQ(QDir(working).entryList(QDir::Files | QDir::Hidden), before);
}

namespace {

// A note's text as the spreadsheet hands it out: at most 255 characters a call. The calls are kept.
struct SlicedNote {
    QString text;
    std::vector<std::pair<LONG, LONG>> calls;
};

class FakeCharacters final : public ComObject<IExcelCharacters> {
public:
    explicit FakeCharacters(QString text)
        : fText(std::move(text))
    {
    }
    HRESULT get_Count(LONG* count) override { return *count = LONG(fText.size()), S_OK; }
    HRESULT get_Text(BSTR* text) override
    {
        const QString part = fText.left(kLongestCharactersText);
        *text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(part.utf16()), UINT(part.size()));
        return S_OK;
    }

private:
    QString fText;
};

class FakeNote final : public ComObject<IExcelComment, IExcelShape, IExcelTextFrame> {
public:
    explicit FakeNote(SlicedNote& note)
        : fNote(note)
    {
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT get_Parent(IExcelRange**) override { return E_NOTIMPL; }
    HRESULT get_Shape(IExcelShape** shape) override { return *shape = this, AddRef(), S_OK; }
    HRESULT get_TextFrame(IExcelTextFrame** frame) override { return *frame = this, AddRef(), S_OK; }
    HRESULT Characters(LONG start, LONG length, IExcelCharacters** characters) override
    {
        fNote.calls.emplace_back(start, length);
        const QString part = length < 0 ? fNote.text.mid(start - 1) : fNote.text.mid(start - 1, length);
        *characters = platform::com::makeComObject<FakeCharacters>(part).detach();
        return S_OK;
    }

private:
    SlicedNote& fNote;
};

} // namespace

// After asking for the length, the text is read in slices of 255 from 1, 256, 511...
TEST(ExcelCommentWrapperTest, ANoteIsReadInSlicesOf255)
{
    const struct {
        int length;
        std::vector<std::pair<LONG, LONG>> slices;
    } cases[] = {
        { 0, {} },
        { 1, { { 1, 1 } } },
        { 255, { { 1, 255 } } },
        { 256, { { 1, 255 }, { 256, 1 } } },
        { 511, { { 1, 255 }, { 256, 255 }, { 511, 1 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        SlicedNote note { QString::fromLatin1(patternBytes(c.length).toBase64().left(c.length)), {} };
        const auto comment = platform::com::makeComObject<FakeNote>(note);
        EXPECT_EQ(ExcelCommentWrapper::readText(static_cast<IExcelComment*>(comment.get())), note.text);
        ASSERT_FALSE(note.calls.empty());
        EXPECT_EQ(note.calls.front().second, -1) << "the length first";
        EXPECT_EQ(std::vector(note.calls.begin() + 1, note.calls.end()), c.slices);
    }
}

// The window's texts for spreadsheet sounds, which carry no title of their own.
TEST(ExcelTitleRendererTest, TextsForSoundsWithAndWithoutTitles)
{
    SoundTrackFactory factory;
    const auto sound = [&](const QString& title) {
        const ISoundTrackPtr made
            = factory.newSoundTrackForRecording(TGlob {}, fileWith(QStringLiteral("t.wma"), "abc"), nullptr);
        made->setTitle(title);
        made->setAuthor(QStringLiteral("Anna"));
        return made;
    };
    const struct {
        const char* title; // nullptr: no sound
        const char* text;
        const char* toolTip;
        const char* author;
        const char* titleAfter;
    } cases[] = {
        { nullptr, " -- ", " -- ", "(unknown", nullptr },
        { "", "Tellora comment", "(A Tellora audio comment)", "Anna", "Tellora comment" },
        { "Budget figures", "Budget figures", "Budget figures", "Anna", "Budget figures" },
        { "Exactly twenty chars", "Exactly twenty chars", "Exactly twenty chars", "Anna",
            "Exactly twenty chars" },
        { "Twenty-one characters", "Twenty-one character..", "Twenty-one characters", "Anna",
            "Twenty-one characters" },
    };
    const ITitleRendererPtr renderer = ExcelTitleRenderer::instance();
    EXPECT_EQ(renderer, ExcelTitleRenderer::instance());
    EXPECT_FALSE(renderer->isEditable());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title ? c.title : "no sound");
        const ISoundTrackPtr s = c.title ? sound(QString::fromUtf8(c.title)) : nullptr;
        // The tool tip first: it shows the title as it was, before the text names it.
        EXPECT_EQ(renderer->asToolTip(s, nullptr).toStdString(), c.toolTip);
        EXPECT_EQ(renderer->asText(s, nullptr).toStdString(), c.text);
        EXPECT_EQ(renderer->asAuthor(s, nullptr).toStdString(), c.author);
        if (s) {
            EXPECT_EQ(s->getTitle().toStdString(), c.titleAfter);
        }
    }
}
