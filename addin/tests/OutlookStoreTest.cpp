// The mail program's store over real mails of a mailbox: what a finished take does to the draft
// it goes into, read back with ripmime, and what the user hears when the mail program refuses.
#include "addin/OutlookStore.h"
#include "addin/BodyWriter.h"
#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/om/WordApplication.h"
#include "platform/swf/SwfReader.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace tellora;
using namespace tellora::addin;
using office_testing::noise;
using office_testing::ripped;
using platform::com::ComPtr;

// A draft in Drafts with a photo, open in an inspector of the mail program.
class OutlookStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString draft = dir.filePath(QStringLiteral("Mail/Drafts/mail-1.eml"));
    QByteArray photo = noise(4000, 7);
    std::shared_ptr<platform::office::FailurePlan> plan = std::make_shared<platform::office::FailurePlan>();
    ComPtr<platform::office::WordApplication> application
        = platform::com::makeComObject<platform::office::WordApplication>(plan, ohtOutlook, "16.0");
    OutlookFactory factory { {}, [this] { return static_cast<IOfficeApplication*>(application.get()); } };
    std::shared_ptr<RecordingUserDialogs> dialogs = RecordingUserDialogs::install();

    void SetUp() override
    {
        AppProps::setPreferredAudioFormat(QStringLiteral("email"), tafWma);
        open(olEditorHTML, "16.0");
    }

    void open(LONG editor, const char* version)
    {
        application
            = platform::com::makeComObject<platform::office::WordApplication>(plan, ohtOutlook, version);
        application->openMailbox(dir.filePath(QStringLiteral("Mail")), editor);
        QFile file(draft);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(office_testing::receivedMail({ { "photo.jpg", photo } }, true));
        file.close();
        application->mail()->open(draft);
    }
    // A finished take in the working folder, made a sound as the playlist makes it.
    ISoundTrackPtr take(const QByteArray& bytes)
    {
        const IFileInfoPtr file = SystemInfo::getTemporaryFile(
            QStringLiteral("Tellora/Outlook"), QStringLiteral("message"), QStringLiteral(".zav.wma"));
        QFile out(file->FullName());
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        ISoundTrackPtr sound = factory.newSoundTrackForRecording(TGlob {}, file, nullptr);
        sound->setTitle(QStringLiteral("Greeting"));
        return sound;
    }
    platform::office::MailMessage& mail() { return *application->mail()->inspectors().front().mail; }
};

TEST_F(OutlookStoreTest, aRecordingIntoADraftAddsAttachmentNoticeAndMarkAndKeepsTheOtherParts)
{
    const auto before = ripped(draft, dir.filePath(QStringLiteral("before")));
    const QByteArray recorded = noise(9000, 8);
    const ISoundTrackPtr sound = take(recorded);
    factory.getStore()->save(sound);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(mail().subject(), QStringLiteral("Holiday pläne (Audio message)"));
    EXPECT_TRUE(mail().htmlBody().startsWith(
        QStringLiteral("<html><head></head><BODY class=x>") + BodyWriter::notice(QUuid())));
    EXPECT_TRUE(mail().htmlBody().endsWith(QStringLiteral("<p>See you at the läke</p></BODY></html>")))
        << mail().htmlBody().right(60).toStdString();
    mail().save();

    const auto after = ripped(draft, dir.filePath(QStringLiteral("after")));
    EXPECT_EQ(after.at(sound->getClassification()->Name()), recorded);
    EXPECT_EQ(after.at(QStringLiteral("photo.jpg")), photo);
    EXPECT_EQ(before.at(QStringLiteral("photo.jpg")), photo);
    bool plainKept = false;
    for (const auto& [name, content] : after)
        plainKept = plainKept || content == before.at(QStringLiteral("textfile1"));
    EXPECT_TRUE(plainKept);
}

// The notice goes in with the mail's first recording: a second one finds an audio attachment and
// leaves the body alone.
TEST_F(OutlookStoreTest, theNoticeGoesInOnceWithTheFirstRecording)
{
    factory.getStore()->save(take("first"));
    const QString once = mail().htmlBody();
    EXPECT_EQ(once.count(QLatin1String("This is a TELLORA audio message.")), 1);
    factory.getStore()->save(take("second"));
    EXPECT_EQ(mail().htmlBody(), once);
    EXPECT_EQ(mail().attachments().size(), 3u);
    EXPECT_EQ(mail().subject(), QStringLiteral("Holiday pläne (Audio message)"));
}

TEST_F(OutlookStoreTest, aRefusalIsExplainedAndTheRecordingStaysAFile)
{
    const struct {
        const char* version;
        LONG editor;
        const char* startsWith;
    } cases[] = {
        { "11.0", olEditorWord, "Outlook uses Word as Email editor." },
        { "12.0", olEditorWord, "Outlook prevents Tellora" },
        { "11.0", olEditorHTML, "Outlook prevents Tellora" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.version);
        open(each.editor, each.version);
        dialogs->shown.clear();
        plan->fail("MailItem.HTMLBody", E_ACCESSDENIED);
        const ISoundTrackPtr sound = take("kept");
        factory.getStore()->save(sound);
        plan->clear();
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_TRUE(dialogs->shown[0].text.startsWith(QLatin1String(each.startsWith)))
            << dialogs->shown[0].text.toStdString();
        EXPECT_TRUE(sound->getClassification()->Exists());
        EXPECT_EQ(mail().attachments().size(), 1u);
    }
}

TEST_F(OutlookStoreTest, closingASoundDeletesItsWorkingCopy)
{
    const ISoundTrackPtr sound = take("gone");
    factory.getStore()->close(sound);
    EXPECT_FALSE(sound->getClassification()->Exists());
    factory.getStore()->close(sound); // already gone: nothing happens
}

// Sounds whose photos are packed as a movie travel as "movie.swf", built by the real recorder
// component's conversions on a worker of their own.
class OutlookFlashTest : public OutlookStoreTest {
protected:
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        OutlookStoreTest::SetUp();
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
    }

    // A draft of its own in Drafts, opened in an inspector in front of the others.
    platform::office::MailMessage& openDraft(const QString& name)
    {
        const QString path = dir.filePath(QStringLiteral("Mail/Drafts/") + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(office_testing::receivedMail({}, true));
        file.close();
        application->mail()->open(path);
        for (const auto& each : application->mail()->inspectors())
            if (each.object.get() == application->mail()->activeInspector())
                return *each.mail;
        throw std::runtime_error("the draft did not open in front");
    }
    // A one-second tone with one photo of w x h, packed as a movie.
    ISoundTrackPtr movieTake(const QString& name, int w, int h)
    {
        const IFileInfoPtr file = SystemInfo::getTemporaryFile(
            QStringLiteral("Tellora/Outlook"), QStringLiteral("message"), QStringLiteral(".wav"));
        testing_support::writePcmWav(file->FullName().toStdString(), 22050, 1,
            testing_support::sineSamples(440.0, 22050, 1.0, 9000.0));
        const QString photo = dir.filePath(name + QStringLiteral(".jpg"));
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(20, 30, 90));
        EXPECT_TRUE(image.save(photo));
        ISoundTrackPtr sound = factory.newSoundTrackForRecording(TGlob {}, file, nullptr);
        sound->setTitle(name);
        auto attachment = std::make_unique<SoundImageAttachment>();
        attachment->addImage(FileInfo::create(photo));
        attachment->setPackType(sptFlashMovie);
        sound->setAttachment(std::move(attachment));
        return sound;
    }
    // The stage of the one movie the saved mail carries, read by the strict reader; empty when
    // the mail carries none or the reader objects.
    QSize movieStage(platform::office::MailMessage& mail, const QString& file, const QString& into)
    {
        mail.save();
        const auto parts = ripped(file, dir.filePath(into));
        const auto movie = parts.find(QStringLiteral("movie.swf"));
        if (movie == parts.end())
            return {};
        const QByteArray& bytes = movie->second;
        const auto read = platform::swf::SwfReader::read(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())));
        EXPECT_TRUE(read.movie && read.problems.empty()) << read.error;
        if (!read.movie)
            return {};
        const auto& stage = read.movie->stage;
        return QSize((stage.xMax - stage.xMin) / 20, (stage.yMax - stage.yMin) / 20);
    }
};

// Two drafts saved into one after the other while the first movie is still being built: each
// gets its own movie (the stage follows its photo), the notice and the subject mark, and nothing
// is refused.
TEST_F(OutlookFlashTest, twoFlashSavesGiveEachMailItsOwnMovie)
{
    platform::office::MailMessage& first = openDraft(QStringLiteral("first.eml"));
    factory.getStore()->save(movieTake(QStringLiteral("Wide"), 1600, 1200));
    platform::office::MailMessage& second = openDraft(QStringLiteral("second.eml"));
    factory.getStore()->save(movieTake(QStringLiteral("Tall"), 1200, 1600));
    const auto movies = [](platform::office::MailMessage& mail) {
        int count = 0;
        for (const auto& each : mail.attachments())
            count += each.fileName == QLatin1String("movie.swf");
        return count;
    };
    EXPECT_TRUE(
        testing_support::processEventsUntil([&] { return movies(first) + movies(second) >= 2; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->shown.empty()) << dialogs->shown[0].text.toStdString();
    EXPECT_EQ(movies(first), 1);
    EXPECT_EQ(movies(second), 1);
    for (auto* mail : { &first, &second }) {
        EXPECT_TRUE(mail->subject().endsWith(QStringLiteral("(Audio message)")));
        EXPECT_EQ(mail->htmlBody().count(QLatin1String("This is a TELLORA audio message.")), 1);
    }
    EXPECT_EQ(
        movieStage(first, dir.filePath(QStringLiteral("Mail/Drafts/first.eml")), QStringLiteral("first")),
        QSize(800, 600));
    EXPECT_EQ(
        movieStage(second, dir.filePath(QStringLiteral("Mail/Drafts/second.eml")), QStringLiteral("second")),
        QSize(600, 800));
}

} // namespace
