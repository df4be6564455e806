// Audio comments written into and read back from real documents through the word processor's
// object model: report.docx, saved, opened again, the sound decoded byte for byte.
#include "addin/Base64Helper.h"
#include "addin/CommentWrapper.h"
#include "addin/GuidText.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/om/WordApplication.h"
#include "sounds/BstrText.h"
#include "sounds/SoundTrackFactory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
using platform::office::StoryType;
using platform::office::WordApplication;
using platform::office::WordDocument;

namespace {

// The word processor with one document open on a copy of report.docx.
struct OpenReport {
    // The members are destroyed in reverse order, so the references to the active document and the
    // application go before the document they work on.
    std::shared_ptr<WordDocument> document;
    ComPtr<WordApplication> application = platform::com::makeComObject<WordApplication>(nullptr);
    ComPtr<IWordDocument> active;

    // setDocument must come first, because get_ActiveDocument is asked of the application straight
    // afterwards. EXPECT is used since gtest's fatal ASSERT macros return from the function, which
    // a constructor does not allow; a failure is recorded and the test goes on.
    explicit OpenReport(const QString& path)
        : document(std::make_shared<WordDocument>(path))
    {
        application->setDocument(document);
        EXPECT_EQ(application->get_ActiveDocument(active.put()), S_OK);
    }

    // Moves the application's one selection and returns its range, so each call replaces the
    // selection of the one before. Only start and end are set here, not the story. Equal numbers
    // give an insertion point: select(0, 0) is the place from which the tests search the whole
    // document forward.
    ComPtr<IWordRange> select(int start, int end)
    {
        ComPtr<IWordSelection> selection;
        EXPECT_EQ(application->get_Selection(selection.put()), S_OK);
        selection->put_Start(start);
        selection->put_End(end);
        ComPtr<IWordRange> range;
        EXPECT_EQ(selection->get_Range(range.put()), S_OK);
        return range;
    }

    // The range of the first place text stands in the main story.
    ComPtr<IWordRange> selectText(const QString& text)
    {
        // Offsets in the document's text serve directly as range positions: "annual report" has 13
        // characters, so found at p it selects p to p + 13. A text that is not there gives -1,
        // which is recorded as a failure without ending the test.
        const int at = int(document->text().indexOf(text));
        EXPECT_GE(at, 0) << text.toStdString();
        return select(at, at + int(text.size()));
    }

    ComPtr<IWordComments> comments()
    {
        ComPtr<IWordComments> comments;
        EXPECT_EQ(active->get_Comments(comments.put()), S_OK);
        return comments;
    }

    LONG commentCount()
    {
        // The result of get_Count is not checked; the zero is what a caller sees if the call
        // leaves the variable alone.
        LONG count = 0;
        comments()->get_Count(&count);
        return count;
    }

    // The add-in fields' codes of comment k, in the order they stand.
    QStringList fieldCodes(LONG k)
    {
        // Walks from the comment to its range, to that range's fields, to each field's code. Both
        // k and the field index count from 1, as collections in this object model do.
        ComPtr<IWordComment> comment;
        comments()->Item(k, comment.put());
        ComPtr<IWordRange> text;
        comment->get_Range(text.put());
        ComPtr<IWordFields> fields;
        text->get_Fields(fields.put());
        LONG count = 0;
        fields->get_Count(&count);
        QStringList codes;
        for (LONG i = 1; i <= count; ++i) {
            ComPtr<IWordField> field;
            fields->Item(i, field.put());
            ComPtr<IWordRange> code;
            field->get_Code(code.put());
            platform::com::ComBstr codeText;
            code->get_Text(codeText.out());
            // simplified() trims the ends and folds runs of blanks into one, so the spacing kept
            // around a field code does not matter to the tests: "  ADDIN  @=5 " compares as "ADDIN
            // @=5".
            codes << qstringOf(codeText.get()).simplified();
        }
        return codes;
    }
};

QString soundFile(const QString& folder, int size, const QString& name = QStringLiteral("take.wma"))
{
    QByteArray bytes(size, '\0');
    // The size is the seed, so the same size gives the same bytes on every run, and different
    // sizes give different files. The bytes are noise, not playable audio, which is enough because
    // the tests compare content and never play it.
    QRandomGenerator generator(size);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    const QString path = folder + u'/' + name;
    // WriteOnly truncates, so a second call with the same name replaces the file. The QFile closes
    // and flushes when the function returns, before the caller can read the path.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

bool sameBytes(const QString& a, const QString& b)
{
    // cmp ends with 0 only for equal files. A difference, a file it cannot read, and a cmp that
    // cannot be started all give another number and so count as not the same.
    return QProcess::execute(QStringLiteral("cmp"), { QStringLiteral("-s"), a, b }) == 0;
}

// One comment of the word processor's object model held in memory, counting the calls that read
// its fields, so that a test can tell how the work grows with the comment.
struct CountedCalls {
    int items = 0;
    int codes = 0;
};

// A range with fixed text, from 0 to the length of that text. The calls that would change it
// return E_NOTIMPL, so code that tries to edit during a read gets an error. Without fields it
// stands for a plain range, such as a field's code or the place a search starts from.
class CountingRange final : public platform::com::ComObject<IWordRange> {
public:
    CountingRange(QString text, platform::com::ComPtr<IWordFields> fields = {})
        : fText(std::move(text))
        , fFields(std::move(fields))
    {
    }
    HRESULT get_Start(LONG* start) override { return *start = 0, S_OK; }
    HRESULT put_Start(LONG) override { return E_NOTIMPL; }
    HRESULT get_End(LONG* end) override { return *end = LONG(fText.size()), S_OK; }
    HRESULT put_End(LONG) override { return E_NOTIMPL; }
    // detach() gives the string up to the caller, who frees it as COM expects of an out parameter.
    HRESULT get_Text(BSTR* text) override { return *text = bstrOf(fText).detach(), S_OK; }
    HRESULT put_Text(BSTR) override { return E_NOTIMPL; }
    HRESULT get_StoryType(LONG* story) override { return *story = wdMainTextStory, S_OK; }
    HRESULT Collapse(LONG) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    // The pointer is handed out with a reference of its own, which the caller releases. A range
    // built without fields sets null and returns E_NOTIMPL.
    HRESULT get_Fields(IWordFields** fields) override
    {
        *fields = fFields.get();
        if (*fields)
            (*fields)->AddRef();
        return *fields ? S_OK : E_NOTIMPL;
    }
    HRESULT get_InlineShapes(IWordInlineShapes**) override { return E_NOTIMPL; }

private:
    QString fText;
    platform::com::ComPtr<IWordFields> fFields;
};

class CountingField final : public platform::com::ComObject<IWordField> {
public:
    // The counter is held by reference and shared by the fields and their collection, so it must
    // outlive them all.
    CountingField(QString code, QString data, CountedCalls& calls)
        : fCode(std::move(code))
        , fData(std::move(data))
        , fCalls(calls)
    {
    }
    HRESULT get_Type(LONG* type) override { return *type = wdFieldAddin, S_OK; }
    HRESULT get_Code(IWordRange** code) override
    {
        // Counts each reading of the code, repeated ones too, since a new range is made every
        // time. Reading the data is not counted.
        ++fCalls.codes;
        *code = platform::com::makeComObject<CountingRange>(fCode).detach();
        return S_OK;
    }
    HRESULT get_Data(BSTR* data) override { return *data = bstrOf(fData).detach(), S_OK; }
    HRESULT put_Data(BSTR) override { return E_NOTIMPL; }
    HRESULT get_ShowCodes(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_ShowCodes(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }

private:
    QString fCode;
    QString fData;
    CountedCalls& fCalls;
};

class CountingFields final : public platform::com::ComObject<IWordFields> {
public:
    CountingFields(std::vector<platform::com::ComPtr<IWordField>> fields, CountedCalls& calls)
        : fFields(std::move(fields))
        , fCalls(calls)
    {
    }
    HRESULT get_Count(LONG* count) override { return *count = LONG(fFields.size()), S_OK; }
    HRESULT Item(LONG index, IWordField** field) override
    {
        // The count goes up before the index is checked, so requests outside the collection are
        // counted as work as well.
        ++fCalls.items;
        // The index runs from 1 to the number of fields: index 1 is fFields[0], while 0 and size +
        // 1 are refused.
        if (index < 1 || index > LONG(fFields.size()))
            return E_INVALIDARG;
        *field = fFields[std::size_t(index - 1)].get();
        (*field)->AddRef();
        return S_OK;
    }
    HRESULT Add(IWordRange*, LONG, BSTR, IWordField**) override { return E_NOTIMPL; }

private:
    std::vector<platform::com::ComPtr<IWordField>> fFields;
    CountedCalls& fCalls;
};

// One object plays the document, its comments collection and the only comment in it. get_Comments
// and Item(1) both return the object itself, so a search can go from document to comment without
// further classes.
class CountingComment final : public platform::com::ComObject<IWordComment, IWordComments, IWordDocument> {
public:
    CountingComment(platform::com::ComPtr<IWordFields> fields)
        : fFields(std::move(fields))
    {
    }
    // --- the comment
    HRESULT get_Scope(IWordRange** scope) override
    {
        *scope = platform::com::makeComObject<CountingRange>(QStringLiteral("annual report")).detach();
        return S_OK;
    }
    // Each call makes a new range, but all of them share the same field collection and therefore
    // the same counters.
    HRESULT get_Range(IWordRange** range) override
    {
        *range = platform::com::makeComObject<CountingRange>(QStringLiteral("Tellora"), fFields).detach();
        return S_OK;
    }
    HRESULT Delete() override { return E_NOTIMPL; }
    // --- the document's comments: this one
    HRESULT get_Count(LONG* count) override { return *count = 1, S_OK; }
    HRESULT Item(LONG index, IWordComment** comment) override
    {
        if (index != 1)
            return E_INVALIDARG;
        *comment = this;
        // The caller releases what it receives. Without this reference the object would be
        // destroyed while its owner still holds it.
        AddRef();
        return S_OK;
    }
    HRESULT Add(IWordRange*, BSTR, IWordComment**) override { return E_NOTIMPL; }
    // --- the document
    HRESULT get_FullName(BSTR* name) override
    {
        return *name = bstrOf(QStringLiteral("Document1")).detach(), S_OK;
    }
    HRESULT get_Content(IWordRange**) override { return E_NOTIMPL; }
    HRESULT get_Saved(VARIANT_BOOL* saved) override { return *saved = VARIANT_TRUE, S_OK; }
    HRESULT Save() override { return E_NOTIMPL; }
    HRESULT get_Comments(IWordComments** comments) override
    {
        *comments = this;
        AddRef();
        return S_OK;
    }
    HRESULT get_ProtectionType(LONG* type) override { return *type = wdNoProtection, S_OK; }

private:
    platform::com::ComPtr<IWordFields> fFields;
};

class CommentWrapperDocumentTest : public ::testing::Test {
protected:
    // Each test gets its own folder, removed with the fixture. The factory is declared later and
    // so is destroyed before the folder goes.
    QTemporaryDir scratch;
    SoundTrackFactory factory;

    ISoundTrackPtr soundOf(const QString& path)
    {
        // Every call draws a new id, so two tracks made from the same file are still different
        // sounds.
        return factory.newSoundTrack(newGuid(), FileInfo::create(path), nullptr);
    }
};

} // namespace

TEST_F(CommentWrapperDocumentTest, aLongRecordingMakesFiveFieldsThatReadBackByteForByte)
{
    const QString path = office_testing::copyOfReport("five-fields");
    // Base64 writes 4 characters for every 3 bytes, so 100000 bytes become at least 133336
    // characters, which take five fields.
    const QString take = soundFile(scratch.path(), 100000);
    const ISoundTrackPtr sound = soundOf(take);
    {
        // The inner block ends the first application before the file is opened again, so what is
        // read later comes from the saved file and not from memory.
        OpenReport report(path);
        CommentWrapper().saveSound(
            report.active.get(), report.selectText(QStringLiteral("annual report")).get(), sound);
        // The highest chunk stands first and the numbers fall to 2. The header, with extension and
        // id, takes the place of chunk 1 and stands last.
        EXPECT_EQ(report.fieldCodes(1),
            QStringList({ "ADDIN @=5", "ADDIN @=4", "ADDIN @=3", "ADDIN @=2",
                CommentWrapper::buildFieldHeader(".wma", sound->getId()).prepend("ADDIN ").simplified() }));
        // Both unzip and the second opening read the file on disk, so nothing below can hold
        // unless this save succeeded.
        ASSERT_EQ(report.active->Save(), S_OK);
    }
    // The speaker icon the build draws stands in the comment, stored in the package.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
        { QStringLiteral("-p"), path, QStringLiteral("word/_rels/comments.xml.rels") });
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_TRUE(unzip.readAllStandardOutput().contains("media/")) << "no picture related from the comments";
    OpenReport reopened(path);
    const auto wrapper = CommentWrapper::findComment(
        reopened.active.get(), reopened.select(0, 0).get(), skipForward, &factory);
    ASSERT_TRUE(wrapper);
    EXPECT_TRUE(wrapper->isMurmex());
    EXPECT_TRUE(sameGlob(wrapper->fieldGuid(), sound->getId()));
    // The title was never passed to saveSound; it is the text the comment was put on.
    EXPECT_EQ(wrapper->title(), QStringLiteral("annual report"));
    ASSERT_TRUE(wrapper->Sound());
    // Reading decodes the sound into a new file: its extension comes from the header, and it must
    // lie below the add-in's working folder.
    const QString back = wrapper->Sound()->getClassification()->FullName();
    EXPECT_TRUE(back.endsWith(QStringLiteral(".wma")));
    EXPECT_TRUE(back.startsWith(SystemInfo::getWorkingDir(wordWorkingSubFolder())->FullName()));
    EXPECT_TRUE(sameBytes(back, take));
}

// Chunks are found by number: out of place they still join in order; one missing leaves the
// comment without sound, reported as an error.
TEST_F(CommentWrapperDocumentTest, shuffledChunksJoinAndAMissingOneIsAnError)
{
    const QString take = soundFile(scratch.path(), 80000); // four chunks
    const ISoundTrackPtr sound = soundOf(take);
    const QByteArray base64 = Base64Helper::base64Encode(sound->getClassification());
    const QList<QByteArray> chunks = CommentWrapper::chunksOf(base64);
    ASSERT_EQ(chunks.size(), 4);
    const struct {
        const char* name;
        // chunksOf counts from 0 and the numbers here from 1, so number k takes chunks[k - 1].
        QList<int> order; // chunk numbers as they are added, each in front of the last
        bool reads;
    } cases[] = { { "written order", { 1, 2, 3, 4 }, true }, { "shuffled", { 3, 1, 4, 2 }, true },
        { "chunk 3 missing", { 1, 2, 4 }, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for every case, so the search from the start can only meet the comment made
        // in this round.
        OpenReport report(office_testing::copyOfReport("chunks"));
        ComPtr<IWordComment> comment;
        ASSERT_EQ(report.comments()->Add(report.selectText(QStringLiteral("annual report")).get(),
                      bstrOf(QString()).get(), comment.put()),
            S_OK);
        ComPtr<IWordRange> text;
        comment->get_Range(text.put());
        text->put_Text(bstrOf(QStringLiteral("Tellora\r\n")).get());
        // Collapsing to the end makes the range an insertion point behind the text, so the fields
        // are added after "Tellora" and do not replace it.
        text->Collapse(wdCollapseEnd);
        ComPtr<IWordFields> fields;
        text->get_Fields(fields.put());
        // The header is looked for from the last field: added first, it stands last in every case.
        QList<int> order = c.order;
        // The shuffled case { 3, 1, 4, 2 } becomes { 1, 3, 4, 2 }, and as each field goes in front
        // of the last, the comment reads 2, 4, 3, header. The written order gives 4, 3, 2, header,
        // as saveSound leaves it. In the last case chunk 4 is there, so the gap at 3 shows.
        order.removeOne(1);
        order.prepend(1);
        for (int k : order) {
            const QString code = k == 1 ? CommentWrapper::buildFieldHeader(".wma", sound->getId())
                                        : CommentWrapper::chunkFieldCode(k);
            ComPtr<IWordField> field;
            ASSERT_EQ(fields->Add(text.get(), wdFieldAddin, bstrOf(code).get(), field.put()), S_OK);
            // Base64 is plain ASCII, so the way through Latin-1 changes no character. The header
            // field carries the data of chunk 1.
            field->put_Data(bstrOf(QString::fromLatin1(chunks[k - 1])).get());
        }
        // Kept as a lambda so that both outcomes use the same search and the call itself can stand
        // inside EXPECT_THROW.
        const auto find = [&] {
            return CommentWrapper::findComment(
                report.active.get(), report.select(0, 0).get(), skipForward, &factory);
        };
        if (c.reads) {
            const auto wrapper = find();
            ASSERT_TRUE(wrapper && wrapper->Sound());
            EXPECT_TRUE(sameBytes(wrapper->Sound()->getClassification()->FullName(), take));
        } else {
            EXPECT_THROW(find(), Exception);
        }
    }
}

// A header naming a folder in its extension cannot place the sound outside the working folder.
TEST_F(CommentWrapperDocumentTest, aHostileExtensionWritesNothingOutsideTheWorkingFolder)
{
    OpenReport report(office_testing::copyOfReport("hostile"));
    const QString outside = SystemInfo::TempDir()->FullName();
    // The listing is taken before the search and compared afterwards. entryList sorts by name, so
    // equal content gives equal lists.
    const QStringList before = QDir(outside).entryList(QDir::Files);
    ComPtr<IWordComment> comment;
    report.comments()->Add(
        report.selectText(QStringLiteral("annual report")).get(), bstrOf(QString()).get(), comment.put());
    ComPtr<IWordRange> text;
    comment->get_Range(text.put());
    text->Collapse(wdCollapseEnd);
    ComPtr<IWordFields> fields;
    text->get_Fields(fields.put());
    // Put behind a file name in the working folder, the first ".." would cancel that name and the
    // second would leave the folder.
    QString header = CommentWrapper::buildFieldHeader(QStringLiteral("/../../escaped.wma"), newGuid());
    ComPtr<IWordField> field;
    fields->Add(text.get(), wdFieldAddin, bstrOf(header).get(), field.put());
    // This is valid base64 for the three bytes ABC, so the data gives no reason to throw; what is
    // left is the extension.
    field->put_Data(bstrOf(QStringLiteral("QUJD")).get());

    EXPECT_THROW(
        CommentWrapper::findComment(report.active.get(), report.select(0, 0).get(), skipForward, &factory),
        std::exception);
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), before);
    // The comparison above covers only the top level of the folder, so the name is also searched
    // for in all the folders below it.
    QDirIterator all(
        outside, QStringList { QStringLiteral("*escaped*") }, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(all.hasNext()) << all.next().toStdString();
}

// Stepping from a comment's start: forward goes on to the next, backward to the one before,
// past the last there is none; a foreign comment is passed over.
TEST_F(CommentWrapperDocumentTest, findingForwardAndBackward)
{
    OpenReport report(office_testing::copyOfReport("stepping"));
    const ISoundTrackPtr first = soundOf(soundFile(scratch.path(), 100, QStringLiteral("a.wma")));
    const ISoundTrackPtr second = soundOf(soundFile(scratch.path(), 200, QStringLiteral("b.wma")));
    CommentWrapper().saveSound(
        report.active.get(), report.selectText(QStringLiteral("annual report")).get(), first);
    ComPtr<IWordComment> foreign;
    // This comment has plain text and no add-in field, and none of the cases below may return it.
    report.comments()->Add(
        report.selectText(QStringLiteral("North")).get(), bstrOf(QStringLiteral("ask")).get(), foreign.put());
    CommentWrapper().saveSound(
        report.active.get(), report.selectText(QStringLiteral("Plain words")).get(), second);
    // The positions are read after all three comments are in, so they fit the text that the
    // searches run on.
    const int firstStart = int(report.document->text().indexOf(QStringLiteral("annual report")));
    const int secondStart = int(report.document->text().indexOf(QStringLiteral("Plain words")));
    const int end = report.document->storyLength();

    // With "annual report" at p, skipNone wants a comment whose start lies in the range: 0 to p +
    // 1 finds it, p + 1 to p + 2 does not, although that range lies within the commented words.
    // Forward takes the first start at or after the range, backward the nearest one before it.
    const struct {
        const char* name;
        int start, end;
        int direction;
        int foundStart; // -1: none
    } cases[] = {
        { "none, at the start", firstStart, firstStart, skipNone, firstStart },
        { "none, starting inside the range", 0, firstStart + 1, skipNone, firstStart },
        { "none, nothing in the range", firstStart + 1, firstStart + 2, skipNone, -1 },
        { "forward from one past the first", firstStart + 1, firstStart + 1, skipForward, secondStart },
        { "forward at a start finds that one", secondStart, secondStart, skipForward, secondStart },
        { "forward past the last", secondStart + 1, secondStart + 1, skipForward, -1 },
        { "backward from one before the second", secondStart - 1, secondStart - 1, skipBackward, firstStart },
        { "backward before the first", firstStart - 1, firstStart - 1, skipBackward, -1 },
        { "backward from the end", end, end, skipBackward, secondStart },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wrapper = CommentWrapper::findComment(
            report.active.get(), report.select(c.start, c.end).get(), c.direction, &factory);
        EXPECT_EQ(wrapper ? wrapper->StartPos() : -1, c.foundStart);
    }
    // A direction that is none of the three is an error and is not answered with an empty result.
    EXPECT_THROW(
        CommentWrapper::findComment(report.active.get(), report.select(0, 0).get(), 3, &factory), Exception);
}

TEST_F(CommentWrapperDocumentTest, refusalsLeaveTheDocumentAsItWas)
{
    OpenReport report(office_testing::copyOfReport("refusals"));
    const ISoundTrackPtr sound = soundOf(soundFile(scratch.path(), 100));
    // Puts the selection in the first footnote, so the report must have one. The range is then
    // fetched directly, because select() would move start and end.
    report.document->setSelection({ StoryType::Footnotes, report.document->footnoteIds().front() }, 1, 4);
    ComPtr<IWordSelection> selection;
    report.application->get_Selection(selection.put());
    ComPtr<IWordRange> inFootnote;
    selection->get_Range(inFootnote.put());
    // Returns the text of the exception, or an empty string if the call went through, so a refusal
    // that does not come fails the comparison and the remaining checks still run.
    const auto message = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    EXPECT_EQ(message([&] { CommentWrapper().saveSound(report.active.get(), inFootnote.get(), sound); }),
        QStringLiteral("It is not possible to add a comment to the current selection"));
    EXPECT_EQ(
        message([&] { CommentWrapper().saveSound(report.active.get(), report.select(0, 3).get(), nullptr); }),
        QStringLiteral("invalid Murmex temporary file: null"));
    EXPECT_EQ(message([&] { CommentWrapper().saveSound(nullptr, report.select(0, 3).get(), sound); }),
        QStringLiteral("No document is active. Can not create a comment"));
    // A sound whose file cannot be read: the comment made for it goes again.
    ASSERT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("folder.wma")));
    const ISoundTrackPtr unreadable = soundOf(scratch.path() + QStringLiteral("/folder.wma"));
    ASSERT_TRUE(unreadable);
    // select() leaves the story as it is, so the selection is first taken out of the footnote.
    // Otherwise the save could stop at the footnote refusal and never reach the sound's file.
    report.document->setSelection(platform::office::StoryId {}, 0, 0);
    EXPECT_TRUE(message([&] {
        CommentWrapper().saveSound(report.active.get(), report.select(0, 3).get(), unreadable);
    }).startsWith(QStringLiteral("Cannot open file")));
    // No call in this test succeeded, so zero covers all the refusals, including the one that had
    // to take its comment back.
    EXPECT_EQ(report.commentCount(), 0);
}

TEST_F(CommentWrapperDocumentTest, updateRewritesTheSoundAndDeleteRemovesTheComment)
{
    const QString path = office_testing::copyOfReport("update");
    const QString take = soundFile(scratch.path(), 40000);
    const ISoundTrackPtr sound = soundOf(take);
    OpenReport report(path);
    CommentWrapper().saveSound(
        report.active.get(), report.selectText(QStringLiteral("annual report")).get(), sound);
    const QString longer = soundFile(scratch.path(), 90000, QStringLiteral("longer.wma"));
    // QFile::copy does not overwrite, so the old file has to go first. The track keeps its path
    // and id while the content under it changes from 40000 to 90000 bytes, which is what
    // updateComment has to pick up.
    ASSERT_TRUE(QFile::remove(take) && QFile::copy(longer, take));
    CommentWrapper::updateComment(report.active.get(), sound, &factory);
    EXPECT_EQ(report.commentCount(), 1);
    // 90000 bytes are 120000 base64 characters: the header and three further chunks. Together with
    // the count of one this shows that the old fields were replaced, not added to.
    EXPECT_EQ(report.fieldCodes(1).size(), 4);
    auto wrapper
        = CommentWrapper::findComment(report.active.get(), report.select(0, 0).get(), skipForward, &factory);
    ASSERT_TRUE(wrapper && wrapper->Sound());
    EXPECT_TRUE(sameBytes(wrapper->Sound()->getClassification()->FullName(), longer));

    // The same bytes as the comment now holds, but under a new id and another path, so equal
    // content is not enough to delete. It is tried first, while the comment still exists; the
    // successful delete after it shows that the comment was left alone.
    const ISoundTrackPtr stranger = soundOf(longer);
    EXPECT_FALSE(CommentWrapper::deleteSound(report.active.get(), stranger));
    EXPECT_TRUE(CommentWrapper::deleteSound(report.active.get(), sound));
    EXPECT_EQ(report.commentCount(), 0);
}

// The comments of a saved document as unzip reads them from its file.
QString commentsPartOf(const QString& document)
{
    QProcess unzip;
    unzip.start(
        QStringLiteral("unzip"), { QStringLiteral("-p"), document, QStringLiteral("word/comments.xml") });
    // The result is not checked: if unzip fails, the returned text is just what arrived, possibly
    // nothing. The caller guards against that by looking for "Tellora" in the first reading.
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// A voice comment retitled again and again (each title rewrites the comment from its sound's file)
// keeps the text its first write gave it: "Tellora", the fields with the sound and the speaker
// icon, without empty runs or line runs added, however many titles.
TEST_F(CommentWrapperDocumentTest, titlesLeaveTheCommentsTextAsItWas)
{
    const QString path = office_testing::copyOfReport("titles");
    const ISoundTrackPtr sound = soundOf(soundFile(scratch.path(), 40000));
    OpenReport report(path);
    CommentWrapper().saveSound(
        report.active.get(), report.selectText(QStringLiteral("annual report")).get(), sound);
    report.document->save();
    const QString written = commentsPartOf(path);
    ASSERT_TRUE(written.contains(QLatin1String("Tellora")));
    int titles = 0;
    for (const int upTo : { 1, 2, 5 }) {
        SCOPED_TRACE(upTo);
        // The counter carries over between the rounds, so they add 1, 1 and 3 updates and the
        // comparisons come after 1, 2 and 5 in total.
        for (; titles < upTo; ++titles)
            CommentWrapper::updateComment(report.active.get(), sound, &factory);
        report.document->save();
        // The whole XML part is compared, so one extra empty run is enough to fail.
        EXPECT_EQ(commentsPartOf(path).toStdString(), written.toStdString());
    }
}

// The chunks of a long recording, all out of place (each stands where another belongs), join in
// order; reading twice as many reads each field a bounded number of times, not once per chunk.
TEST_F(CommentWrapperDocumentTest, chunksOutOfPlaceAreReadInTimeLinearInTheirNumber)
{
    const auto read = [&](int chunks) {
        // Declared before the fields that refer to it, so it is destroyed after them.
        CountedCalls calls;
        // The fields as they stand: chunk 2 first, then chunks n down to 3, the header last.
        std::vector<ComPtr<IWordField>> fields;
        const auto add = [&](int k) {
            fields.push_back(platform::com::makeComObject<CountingField>(k == 1
                    ? CommentWrapper::buildFieldHeader(QStringLiteral(".wma"), newGuid())
                    : CommentWrapper::chunkFieldCode(k),
                QStringLiteral("QUJD"), calls));
        };
        // With n chunks, number k normally stands at place n - k + 1; here it stands one later,
        // and chunk 2 fills place 1. For n = 100 the row is 2, 100, 99 and so on to 3, then the
        // header, so no chunk is where its number would put it.
        add(2);
        for (int k = chunks; k >= 3; --k)
            add(k);
        add(1);
        const auto comment = platform::com::makeComObject<CountingComment>(
            platform::com::makeComObject<CountingFields>(std::move(fields), calls));
        const auto range = platform::com::makeComObject<CountingRange>(QString());
        // The search range is 0 to 0 and the comment's scope also starts at 0, so skipNone finds
        // it at once.
        const auto wrapper = CommentWrapper::findComment(comment.get(), range.get(), skipNone, &factory);
        EXPECT_TRUE(wrapper && wrapper->Sound());
        // Without a sound the name is empty, so the failure shows as a file that does not open and
        // not as a crash on a null pointer.
        QFile decoded(
            wrapper && wrapper->Sound() ? wrapper->Sound()->getClassification()->FullName() : QString());
        EXPECT_TRUE(decoded.open(QIODevice::ReadOnly));
        // Each chunk is a complete base64 group of 4 characters for 3 bytes, so 100 chunks must
        // give exactly 300 bytes: none lost, none doubled.
        EXPECT_EQ(decoded.readAll(), QByteArray("ABC").repeated(chunks));
        return calls;
    };
    const CountedCalls some = read(100);
    const CountedCalls twice = read(200);
    // Twice the chunks may cost twice the calls, plus 10 for work that does not depend on their
    // number. Searching all fields again for each chunk would go from about 10000 calls to 40000,
    // far above the limit of 20010.
    EXPECT_LE(twice.codes, 2 * some.codes + 10) << some.codes << " then " << twice.codes;
    EXPECT_LE(twice.items, 2 * some.items + 10) << some.items << " then " << twice.items;
}
