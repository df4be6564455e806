// The document store over a real document: where a finished take's comment goes, and what
// happens to a take the document cannot take.
#include "addin/WordStore.h"
#include "addin/CommentWrapper.h"
#include "addin/GuidText.h"
#include "addin/ProtectedDocument.h"
#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "platform/office/docx/tests/ProtectedPackages.h"
#include "platform/office/om/WordApplication.h"
#include "sounds/BstrText.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace tellora;
using namespace tellora::addin;
using platform::com::ComPtr;
using platform::office::StoryId;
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

// With the link flag the recordings stay files beside the document, "comment.wma" then
// "comment1.wma"; each comment names its copy and carries no audio. Reading such a comment with
// its sound, and rewriting it, are refused; the comment stays as it was.
TEST_F(WordStoreTest, linkedCommentsNameCopiesBesideTheDocument)
{
    factory.wordStore()->setLinkSound(true);
    const QString folder = QFileInfo(document->fullName()).absolutePath();
    const QStringList words { QStringLiteral("annual report"), QStringLiteral("Plain words") };
    std::vector<ISoundTrackPtr> sounds;
    for (const QString& text : words) {
        const ISoundTrackPtr sound = take();
        factory.wordStore()->rememberStartRange(sound, startOf(text), startOf(text) + int(text.size()));
        factory.getStore()->save(sound);
        sounds.push_back(sound);
    }
    ASSERT_EQ(document->comments().size(), 2u);
    ComPtr<IWordDocument> active;
    ASSERT_EQ(application->get_ActiveDocument(active.put()), S_OK);
    const QStringList names { QStringLiteral("comment.wma"), QStringLiteral("comment1.wma") };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QFile(folder + u'/' + names[i]).size(), 3000);
        ComPtr<IWordSelection> selection;
        ASSERT_EQ(application->get_Selection(selection.put()), S_OK);
        selection->put_Start(startOf(words[i]));
        selection->put_End(startOf(words[i]));
        ComPtr<IWordRange> at;
        ASSERT_EQ(selection->get_Range(at.put()), S_OK);
        const StoryId comment { StoryType::Comments, document->comments()[size_t(i)].id };
        const auto fields = document->fields(comment, 0, document->storyLength(comment));
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_TRUE(fields[0].code.contains(QStringLiteral("file=") + names[i]))
            << fields[0].code.toStdString();
        EXPECT_TRUE(fields[0].code.contains(guidToText(sounds[size_t(i)]->getId())))
            << fields[0].code.toStdString();
        QString readError;
        try {
            CommentWrapper::findComment(active.get(), at.get(), skipNone, &factory);
        } catch (const std::exception& error) {
            readError = QString::fromUtf8(error.what());
        }
        EXPECT_EQ(readError, QStringLiteral("Can not read linked file in Word. Feature not yet implemented"));
    }
    const StoryId first { StoryType::Comments, document->comments()[0].id };
    const QString textBefore = document->text(first, 0, document->storyLength(first));
    EXPECT_TRUE(textBefore.startsWith(QStringLiteral("Tellora\rcomment.wma\r"))) << textBefore.toStdString();

    QString refusal;
    try {
        factory.getStore()->saveHeader(sounds[0], false);
    } catch (const std::exception& error) {
        refusal = QString::fromUtf8(error.what());
    }
    EXPECT_EQ(refusal, QStringLiteral("Linkfile option not supported during update"));
    EXPECT_EQ(document->text(first, 0, document->storyLength(first)), textBefore);
}

// A take, two titles saved and the comment deleted, through the store as the recorder window
// does them: the document holds one speaker picture while the comment stands and, once it is
// deleted, exactly the parts it had before, with no comments relationship or content type left;
// every entry stays as it was.
TEST_F(WordStoreTest, titlesAndADeleteLeaveNoPartBehind)
{
    ASSERT_TRUE(QFileInfo::exists(CommentWrapper::speakerIconPath()));
    const QString original = office_testing::copyOfReport("original");
    const std::set<std::string> before = office_testing::entriesOf(original);
    const ISoundTrackPtr sound = take();
    const int start = startOf(QStringLiteral("annual report"));
    factory.wordStore()->rememberStartRange(sound, start, start + 13);
    factory.getStore()->save(sound);
    for (const QString& title : { QStringLiteral("First title"), QStringLiteral("Second title") }) {
        sound->setTitle(title);
        factory.getStore()->saveHeader(sound, false);
    }
    document->save();
    const QString path = document->fullName();
    std::set<std::string> added;
    for (const std::string& name : office_testing::entriesOf(path))
        if (!before.count(name))
            added.insert(name);
    EXPECT_EQ(added,
        (std::set<std::string> {
            "word/comments.xml", "word/_rels/comments.xml.rels", "word/media/image2.png" }));
    EXPECT_EQ(
        office_testing::entryOf(path, "word/_rels/comments.xml.rels").find("image3"), std::string::npos);
    for (const std::string& name : before)
        if (name != "word/document.xml" && name != "[Content_Types].xml"
            && name != "word/_rels/document.xml.rels") {
            EXPECT_EQ(office_testing::entryOf(path, name), office_testing::entryOf(original, name)) << name;
        }

    ASSERT_TRUE(CommentWrapper::deleteSound(factory.wordStore()->activeDocument().get(), sound));
    document->save();
    EXPECT_EQ(office_testing::entriesOf(path), before);
    for (const std::string& name : before) {
        const bool xml = name.ends_with(".xml") || name.ends_with(".rels");
        if (xml) {
            EXPECT_EQ(office_testing::canonical(path, name), office_testing::canonical(original, name))
                << name;
        } else {
            EXPECT_EQ(office_testing::entryOf(path, name), office_testing::entryOf(original, name)) << name;
        }
    }
}

// A take into a document its author protected against comments (read only, form fields): the user
// is told that the document is protected and where the take is kept, and the document takes
// nothing. One open to comments takes the voice comment.
TEST(WordStoreProtectionTest, aTakeIntoAProtectedDocumentIsKeptAndTheUserTold)
{
    for (const char* edit : { "readOnly", "forms", "comments" }) {
        SCOPED_TRACE(edit);
        const QString path = office_testing::copyOfLetter("protected-store");
        office_testing::insertIntoEntry(path, "word/settings.xml", "<w:zoom w:percent=\"100\"/>",
            QByteArray("<w:documentProtection w:edit=\"") + edit + "\" w:enforcement=\"1\"/>");
        const QByteArray before = office_testing::bytesOf(path);
        const auto document = std::make_shared<WordDocument>(path);
        const auto application = platform::com::makeComObject<WordApplication>(nullptr);
        application->setDocument(document);
        WordFactory factory { [&] { return static_cast<IOfficeApplication*>(application.get()); } };
        const IFileInfoPtr file = SystemInfo::getTemporaryFile(
            wordWorkingSubFolder(), QStringLiteral("comment"), QStringLiteral(".wma"));
        {
            QFile out(file->FullName());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(3000, 'w'));
        }
        const ISoundTrackPtr sound = factory.newRecording(file);
        document->setSelection(5, 9);
        if (std::string_view(edit) == "comments") {
            factory.getStore()->save(sound);
            EXPECT_EQ(document->comments().size(), 1u);
            continue;
        }
        QString told;
        try {
            factory.getStore()->save(sound);
        } catch (const std::exception& error) {
            told = QString::fromUtf8(error.what());
        }
        EXPECT_TRUE(told.startsWith(ProtectedDocument::documentRefusedTakeText())) << told.toStdString();
        EXPECT_TRUE(told.contains(sound->getClassification()->FullName())) << told.toStdString();
        EXPECT_TRUE(sound->getClassification()->Exists());
        EXPECT_TRUE(document->comments().empty());
        EXPECT_TRUE(document->saved());
        document->save();
        EXPECT_EQ(office_testing::bytesOf(path), before);
    }
}
