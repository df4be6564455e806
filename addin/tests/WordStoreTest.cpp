// The document store over a real document: where a finished take's comment goes, and what
// happens to a take the document cannot take.
#include "addin/WordStore.h"
#include "addin/CommentWrapper.h"
#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/om/WordApplication.h"
#include "sounds/BstrText.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
using platform::office::StoryType;
using platform::office::WordApplication;
using platform::office::WordDocument;

namespace {

class WordStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<WordDocument> document
        = std::make_shared<WordDocument>(office_testing::copyOfReport("store"));
    ComPtr<WordApplication> application = platform::com::makeComObject<WordApplication>(nullptr);
    WordFactory factory { [this] { return static_cast<IOfficeApplication*>(application.get()); } };

    void SetUp() override { application->setDocument(document); }

    int startOf(const QString& text) { return int(document->text().indexOf(text)); }

    // A finished take in the working folder, made a sound as the playlist makes it.
    ISoundTrackPtr take()
    {
        const IFileInfoPtr file = SystemInfo::getTemporaryFile(
            wordWorkingSubFolder(), QStringLiteral("comment"), QStringLiteral(".wma"));
        QFile out(file->FullName());
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(3000, 'w'));
        out.close();
        return factory.newRecording(file);
    }

    QString commentedText()
    {
        const auto comments = document->comments();
        return comments.size() == 1 ? document->text(comments[0].start, comments[0].end) : QString();
    }
};

} // namespace

TEST_F(WordStoreTest, eachRecordingGetsItsOwnIdentifier)
{
    const ISoundTrackPtr a = take();
    const ISoundTrackPtr b = take();
    EXPECT_FALSE(isEmptyGlob(a->getId()));
    EXPECT_FALSE(sameGlob(a->getId(), b->getId()));
    EXPECT_EQ(a->getStore(), factory.getStore());
}

// The user selects other words while the take runs: the comment still goes on the words the take
// started on.
TEST_F(WordStoreTest, theCommentGoesWhereTheTakeStarted)
{
    const ISoundTrackPtr sound = take();
    const int start = startOf(QStringLiteral("annual report"));
    factory.wordStore()->rememberStartRange(sound, start, start + 13);
    const int other = startOf(QStringLiteral("Plain words"));
    document->setSelection(other, other + 11);
    factory.getStore()->save(sound);
    EXPECT_EQ(commentedText(), QStringLiteral("annual report"));
}

// Without a place for the comment (here the selection stands in a footnote) the take is moved
// into the voice-message folder, and the error says where it is.
TEST_F(WordStoreTest, aTakeWithoutPlaceIsKeptInTheVoiceFolder)
{
    const ISoundTrackPtr sound = take();
    const QString working = sound->getClassification()->FullName();
    document->setSelection({ StoryType::Footnotes, document->footnoteIds().front() }, 1, 4);
    QString message;
    try {
        factory.getStore()->save(sound);
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    }
    EXPECT_TRUE(document->comments().empty());
    EXPECT_FALSE(QFile::exists(working));
    const QString kept = sound->getClassification()->FullName();
    EXPECT_TRUE(kept.startsWith(AppProps::getMurmexNotesDirectory()->FullName() + u'/'))
        << kept.toStdString();
    EXPECT_EQ(QFile(kept).size(), 3000);
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("It is not possible to add a comment to the current selection")));
    EXPECT_TRUE(message.contains(kept)) << message.toStdString();
}
