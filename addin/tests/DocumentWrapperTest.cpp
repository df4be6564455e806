// The document playlist over the running module and a real document: refusals outside the main
// text, and stepping between audio comments.
#include "addin/DocumentWrapper.h"
#include "addin/CommentWrapper.h"
#include "addin/ControlWindow.h"
#include "addin/GuidText.h"
#include "addin/tests/AddInModuleFixture.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "shell/TfoMainSquare.h"
#include "sounds/BstrText.h"

#include <QFile>

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
using platform::office::StoryType;

namespace {

class DocumentWrapperTest : public AddInModuleTest {
protected:
    void SetUp() override
    {
        AddInModuleTest::SetUp();
        connect();
        document = std::make_shared<platform::office::WordDocument>(office_testing::copyOfReport("playlist"));
        application->setDocument(document);
        factory = dynamic_cast<WordFactory*>(module->TrackFactory());
        ASSERT_TRUE(factory);
        ErrorHandler::instance().setErrorListener([this](const QString& text, int) { messages << text; });
    }
    void TearDown() override
    {
        ErrorHandler::instance().setErrorListener({});
        AddInModuleTest::TearDown();
    }

    int startOf(const QString& text) { return int(document->text().indexOf(text)); }

    // The words selected, as the user selects them; the selection's range.
    ComPtr<IWordRange> select(const QString& words)
    {
        const int at = startOf(words);
        document->setSelection(at, at + int(words.size()));
        ComPtr<IWordSelection> selection;
        application->get_Selection(selection.put());
        ComPtr<IWordRange> range;
        selection->get_Range(range.put());
        return range;
    }

    void commentOn(const QString& words, int size)
    {
        const QString path = install + QStringLiteral("/take%1.wma").arg(size);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 's'));
        file.close();
        const ISoundTrackPtr sound = factory->newRecording(FileInfo::create(path));
        ComPtr<IWordDocument> active;
        application->get_ActiveDocument(active.put());
        const ComPtr<IWordRange> range = select(words);
        CommentWrapper().saveSound(active.get(), range.get(), sound);
    }

    // An audio comment on words as a damaged document holds it: the header given, then a field
    // for each chunk number in chunks.
    void damagedCommentOn(const QString& words, const QString& header, const QList<int>& chunks)
    {
        ComPtr<IWordDocument> active;
        application->get_ActiveDocument(active.put());
        const ComPtr<IWordRange> range = select(words);
        ComPtr<IWordComments> comments;
        active->get_Comments(comments.put());
        ComPtr<IWordComment> comment;
        ASSERT_EQ(comments->Add(range.get(), bstrOf(QString()).get(), comment.put()), S_OK);
        ComPtr<IWordRange> text;
        comment->get_Range(text.put());
        text->put_Text(bstrOf(QStringLiteral("Tellora\r\n")).get());
        text->Collapse(wdCollapseEnd);
        ComPtr<IWordFields> fields;
        text->get_Fields(fields.put());
        for (const QString& code : QStringList { header } + [&] {
                 QStringList codes;
                 for (const int k : chunks)
                     codes << CommentWrapper::chunkFieldCode(k);
                 return codes;
             }()) {
            ComPtr<IWordField> field;
            ASSERT_EQ(fields->Add(text.get(), wdFieldAddin, bstrOf(code).get(), field.put()), S_OK);
            field->put_Data(bstrOf(QStringLiteral("QUJD")).get());
        }
    }

    std::shared_ptr<platform::office::WordDocument> document;
    WordFactory* factory = nullptr;
    QStringList messages;
};

} // namespace

TEST_F(DocumentWrapperTest, outsideTheMainTextEveryActionIsRefusedWithItsWarning)
{
    document->setSelection({ StoryType::Footnotes, document->footnoteIds().front() }, 1, 4);
    DocumentWrapper playlist(factory);
    const QString recording = QStringLiteral("Comments can only be added to the text of the main "
                                             "document,\r\n not to footnotes, endnotes, comments, "
                                             "textframes etc.\r\n\r\nRecording aborted.");
    const QString installFile = install + QStringLiteral("/dropped.wma");
    QFile(installFile).open(QIODevice::WriteOnly);

    playlist.doRecord(false);
    EXPECT_EQ(playlist.importFile(FileInfo::create(installFile)), ddInvalidState);
    EXPECT_FALSE(playlist.next());
    EXPECT_FALSE(playlist.previous());
    EXPECT_EQ(messages,
        QStringList({ recording, recording,
            QStringLiteral("Comments are only available in the main part of the document"),
            QStringLiteral("Comments are only available in the main part of the document.") }));
    EXPECT_EQ(playlist.Count(), 0);
    EXPECT_TRUE(document->comments().empty());
}

TEST_F(DocumentWrapperTest, steppingMovesTheSelectionFromCommentToComment)
{
    commentOn(QStringLiteral("annual report"), 300);
    commentOn(QStringLiteral("Plain words"), 600);
    const int first = startOf(QStringLiteral("annual report"));
    const int second = startOf(QStringLiteral("Plain words"));
    document->setSelection(first, first + 3);

    DocumentWrapper playlist(factory);
    ASSERT_EQ(playlist.Count(), 1) << "the comment at the selection";
    EXPECT_EQ(playlist.getSelectedItem()->getClassification()->Length(), 300);

    EXPECT_TRUE(playlist.next());
    EXPECT_EQ(document->selectionStart(), second);
    EXPECT_EQ(document->selectionText(), QStringLiteral("Plain words"));
    EXPECT_EQ(playlist.getSelectedItem()->getClassification()->Length(), 600);

    // Past the last: nothing changes.
    EXPECT_FALSE(playlist.next());
    EXPECT_EQ(document->selectionStart(), second);
    EXPECT_EQ(playlist.getSelectedItem()->getClassification()->Length(), 600);

    EXPECT_TRUE(playlist.previous());
    EXPECT_EQ(document->selectionText(), QStringLiteral("annual report"));
    EXPECT_FALSE(playlist.previous());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(DocumentWrapperTest, deletingRemovesTheCurrentComment)
{
    commentOn(QStringLiteral("annual report"), 300);
    const int first = startOf(QStringLiteral("annual report"));
    document->setSelection(first, first);
    DocumentWrapper playlist(factory);
    ASSERT_EQ(playlist.Count(), 1);
    playlist.deleteSelected();
    EXPECT_TRUE(document->comments().empty());
}

// A dropped sound becomes a comment on the selected words; a dropped text file changes nothing.
TEST_F(DocumentWrapperTest, droppedFiles)
{
    const int first = startOf(QStringLiteral("annual report"));
    document->setSelection(first, first + 13);
    DocumentWrapper playlist(factory);
    const auto dropped = [&](const QString& name) {
        QFile file(install + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(500, 'd'));
        file.close();
        return FileInfo::create(file.fileName());
    };
    EXPECT_EQ(playlist.importFile(dropped(QStringLiteral("notes.txt"))), ddFileNotSupported);
    EXPECT_TRUE(document->comments().empty());
    EXPECT_EQ(playlist.importFile(dropped(QStringLiteral("spoken.wma"))), ddSuccess);
    ASSERT_EQ(document->comments().size(), 1u);
    EXPECT_EQ(document->text(document->comments()[0].start, document->comments()[0].end),
        QStringLiteral("annual report"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The header of a take is saved before its comment exists: the document stays as it was.
TEST_F(DocumentWrapperTest, aHeaderSavedBeforeItsCommentChangesNothingInTheDocument)
{
    const QString path = install + QStringLiteral("/header.wma");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(500, 'h'));
    file.close();
    const ISoundTrackPtr sound = factory->newRecording(FileInfo::create(path));
    sound->setTitle(QStringLiteral("annual report"));
    factory->getStore()->saveHeader(sound, false);
    EXPECT_TRUE(document->comments().empty());
    EXPECT_TRUE(document->saved());
}

// A comment whose recording cannot be read (a part missing, an extension naming a folder, a link
// to a file beside the document): the button opens the window without it, and the user is told
// once why.
TEST_F(DocumentWrapperTest, theButtonOverAnUnreadableCommentOpensTheWindowAndSaysWhy)
{
    const TGlob id = newGuid();
    const struct {
        const char* name;
        QString header;
        QList<int> chunks;
    } cases[] = {
        { "part 2 missing", CommentWrapper::buildFieldHeader(QStringLiteral(".wma"), id), { 3 } },
        { "extension naming a folder", CommentWrapper::buildFieldHeader(QStringLiteral("/../../x.wma"), id),
            {} },
        { "linked file",
            CommentWrapper::buildFieldHeader(QStringLiteral(".wma"), id, QStringLiteral("comment.wma")), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document = std::make_shared<platform::office::WordDocument>(office_testing::copyOfReport("damaged"));
        application->setDocument(document);
        damagedCommentOn(QStringLiteral("annual report"), c.header, c.chunks);
        messages.clear();

        module->barMurmexWordControls0Click();
        TfoMainSquare* window = ControlWindow::getLiveInstance();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->getPlayList()->Count(), 0);
        ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("This audio comment cannot be read.")))
            << messages[0].toStdString();
        ControlWindow::closeInstance();
        QCoreApplication::processEvents();
    }
}

// The button clicked a second time over an unreadable comment while the first report is still in
// front of the user (the box's own event loop delivers the click): the window stays open without
// the comment, and the user is told once, not in a second box stacked over the first.
TEST_F(DocumentWrapperTest, aSecondClickOverAnUnreadableCommentWhileItIsToldSaysItOnce)
{
    document = std::make_shared<platform::office::WordDocument>(office_testing::copyOfReport("damaged"));
    application->setDocument(document);
    damagedCommentOn(QStringLiteral("annual report"),
        CommentWrapper::buildFieldHeader(QStringLiteral(".wma"), newGuid()), { 3 });
    messages.clear();
    int clicks = 0;
    ErrorHandler::instance().setErrorListener([&](const QString& text, int) {
        messages << text;
        if (++clicks == 1)
            module->barMurmexWordControls0Click();
    });

    module->barMurmexWordControls0Click();
    ASSERT_TRUE(ControlWindow::getLiveInstance());
    EXPECT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();

    // Once the user has read it, the next click tells it again.
    module->barMurmexWordControls0Click();
    EXPECT_EQ(messages.size(), 2) << messages.join(u'|').toStdString();
    ControlWindow::closeInstance();
    QCoreApplication::processEvents();
}
