// The document playlist over the running module and a real document: refusals outside the main
// text, and stepping between audio comments.
#include "addin/DocumentWrapper.h"
#include "addin/CommentWrapper.h"
#include "addin/tests/AddInModuleFixture.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "platform/office/docx/tests/LetterFixture.h"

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
        const int at = startOf(words);
        document->setSelection(at, at + int(words.size()));
        ComPtr<IWordSelection> selection;
        application->get_Selection(selection.put());
        ComPtr<IWordRange> range;
        selection->get_Range(range.put());
        CommentWrapper().saveSound(active.get(), range.get(), sound);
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
