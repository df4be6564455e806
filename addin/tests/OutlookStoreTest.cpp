// The mail program's store over real mails of a mailbox: what a finished take does to the draft
// it goes into, read back with ripmime, and what the user hears when the mail program refuses.
#include "addin/OutlookStore.h"
#include "addin/BodyWriter.h"
#include "addin/ExplorerWrapper.h"
#include "addin/InspectorWrapper.h"
#include "addin/MailRefusal.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "photos/FlashWorker.h"
#include "platform/office/eml/MailMessage.h"
#include "platform/office/eml/tests/MailParts.h"
#include "platform/office/eml/tests/ReceivedMail.h"
#include "platform/office/eml/tests/SealedMails.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/om/WordApplication.h"
#include "platform/swf/SwfReader.h"
#include "shell/TFoDownloadProgress.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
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

    // What save threw, empty when it threw nothing.
    static QString refusalOf(const std::function<void()>& save)
    {
        try {
            save();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }
    // The take's file is in the voice-message folder with its bytes, the sound has it, and the
    // words name it.
    static void expectKeptInTheVoiceFolder(
        const ISoundTrackPtr& sound, const QByteArray& bytes, const QString& told)
    {
        const IFileInfoPtr kept = sound->getClassification();
        EXPECT_EQ(QFileInfo(kept->FullName()).absolutePath(),
            QFileInfo(AppProps::getMurmexNotesDirectory()->FullName()).absoluteFilePath());
        QFile file(kept->FullName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
        EXPECT_TRUE(told.contains(kept->FullName())) << told.toStdString();
    }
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

// A take the mail program refuses, or one that finds no mail open, leaves the working folder (which
// goes when the program ends) for the voice-message folder, and the store's error says why and where
// it is; the mail is as it was.
TEST_F(OutlookStoreTest, aTakeNoMailTookIsKeptInTheVoiceFolderAndTheUserToldWhy)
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
        const QString told = refusalOf([&] { factory.getStore()->save(sound); });
        plan->clear();
        EXPECT_TRUE(dialogs->shown.empty());
        EXPECT_TRUE(told.startsWith(QLatin1String(each.startsWith))) << told.toStdString();
        expectKeptInTheVoiceFolder(sound, "kept", told);
        EXPECT_EQ(mail().attachments().size(), 1u);
    }
    SCOPED_TRACE("no mail open");
    OutlookStore store([] { return ComPtr<IMailItem>(); });
    const ISoundTrackPtr sound = take("no mail");
    const QString told = refusalOf([&] { store.save(sound); });
    EXPECT_TRUE(told.startsWith(MailRefusal::noMailTakeText())) << told.toStdString();
    expectKeptInTheVoiceFolder(sound, "no mail", told);
}

TEST_F(OutlookStoreTest, closingASoundDeletesItsWorkingCopy)
{
    const ISoundTrackPtr sound = take("gone");
    factory.getStore()->close(sound);
    EXPECT_FALSE(sound->getClassification()->Exists());
    factory.getStore()->close(sound); // already gone: nothing happens
}

// Over the real recorder component: a recording converted to MP3 for the mail, and sounds whose
// photos are packed as a movie, which travel as "movie.swf" built on a worker of their own.
class OutlookConversionTest : public OutlookStoreTest {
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

    // A draft of its own in Drafts with these attachments, opened in an inspector in front of the
    // others.
    platform::office::MailMessage& openDraft(
        const QString& name, const std::vector<std::pair<QByteArray, QByteArray>>& attachments = {})
    {
        const QString path = dir.filePath(QStringLiteral("Mail/Drafts/") + name);
        office_testing::writeFile(path, office_testing::receivedMail(attachments, true));
        application->mail()->open(path);
        for (const auto& each : application->mail()->inspectors())
            if (each.object.get() == application->mail()->activeInspector())
                return *each.mail;
        throw std::runtime_error("the draft did not open in front");
    }
    static QByteArray bytesOf(const IFileInfoPtr& file)
    {
        QFile read(file->FullName());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }
    // A one-second tone as the component writes it into the working folder, under that name.
    IFileInfoPtr tone(const QString& extension, TAudioFormat format, double frequency = 440.0)
    {
        const QString pcm = dir.filePath(QStringLiteral("tone.wav"));
        testing_support::writePcmWav(
            pcm.toStdString(), 22050, 1, testing_support::sineSamples(frequency, 22050, 1.0, 9000.0));
        const IFileInfoPtr file = SystemInfo::getTemporaryFile(
            QStringLiteral("Tellora/Outlook"), QStringLiteral("message"), extension);
        if (format != tafWav) {
            EXPECT_TRUE(FormatMgr::getInstance()->convertWav(FileInfo::create(pcm), file, format));
            return file;
        }
        QFile::remove(file->FullName());
        EXPECT_TRUE(QFile::copy(pcm, file->FullName()));
        return file;
    }
    // A one-second tone with one photo of w x h, packed as a movie.
    ISoundTrackPtr movieTake(const QString& name, int w, int h)
    {
        const IFileInfoPtr file = tone(QStringLiteral(".wav"), tafWav);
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

// With "email" preferring MP3 and the build's encoder set up, a WMA take goes as its ".zav.mp3"
// conversion, which ffprobe reads as a second of MP3; the take itself stays a file.
TEST_F(OutlookConversionTest, aTakeGoesAsItsMp3WhenMailPrefersMp3)
{
    AppProps::setPreferredAudioFormat(QStringLiteral("email"), tafMp3);
    AppProps::setLameEncoderPath(nullptr); // the build's own encoder
    const IFileInfoPtr wma = tone(QStringLiteral(".zav.wma"), tafWma);
    ISoundTrackPtr sound = factory.newSoundTrackForRecording(TGlob {}, wma, nullptr);
    factory.getStore()->save(sound);
    EXPECT_TRUE(dialogs->shown.empty());
    const QString expected = wma->Name().chopped(int(strlen(".zav.wma"))) + QStringLiteral(".zav.mp3");
    ASSERT_EQ(mail().attachments().front().fileName, expected);
    mail().save();
    const auto parts = ripped(draft, dir.filePath(QStringLiteral("mp3")));
    ASSERT_TRUE(parts.count(expected));
    const auto probe
        = testing_support::ffprobe(dir.filePath(QStringLiteral("mp3/") + expected).toStdString());
    ASSERT_TRUE(probe && probe->exitCode == 0);
    const auto* audio = probe->stream("audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->at("codec_name"), "mp3");
    EXPECT_NEAR(std::stod(probe->formatValue("duration")), 1.0, 0.15);
    EXPECT_TRUE(wma->Exists());
}

// A take the encoder cannot convert goes as it is, not as a ".zav.mp3" that was never written (or
// was left half-written by the failed conversion).
TEST_F(OutlookConversionTest, aTakeThatCannotBeConvertedGoesAsItIs)
{
    AppProps::setPreferredAudioFormat(QStringLiteral("email"), tafMp3);
    AppProps::setLameEncoderPath(nullptr);
    const IFileInfoPtr take = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora/Outlook"), QStringLiteral("message"), QStringLiteral(".zav.wma"));
    QFile damaged(take->FullName());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, '\x5a'));
    damaged.close();
    ISoundTrackPtr sound = factory.newSoundTrackForRecording(TGlob {}, take, nullptr);
    factory.getStore()->save(sound);
    QStringList names;
    for (const auto& each : mail().attachments())
        names << each.fileName;
    EXPECT_EQ(names.front(), take->Name());
    EXPECT_TRUE(names.filter(QStringLiteral(".mp3")).isEmpty()) << names.join(QLatin1Char(' ')).toStdString();
}

// A draft read again carries "message.wma"; the recording's working copy got another name, for the
// copy of the first reading still lies in the working folder. Retitled, the recording replaces the
// attachment it came from, under that attachment's name: the mail holds one recording.
TEST_F(OutlookConversionTest, aRetitledRecordingOfAReopenedDraftReplacesItsOwnAttachment)
{
    const IFileInfoPtr recorded = tone(QStringLiteral(".wma"), tafWma);
    QFile take(recorded->FullName());
    ASSERT_TRUE(take.open(QIODevice::ReadOnly));
    platform::office::MailMessage& reply
        = openDraft(QStringLiteral("reply.eml"), { { "message.wma", take.readAll() } });
    ASSERT_TRUE(InspectorWrapper::getActiveInspectorWrapper(application.get(), &factory));
    const auto again = InspectorWrapper::getActiveInspectorWrapper(application.get(), &factory);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->Count(), 1);
    const ISoundTrackPtr sound = again->getItem(0);
    ASSERT_NE(sound->getClassification()->Name(), QStringLiteral("message.wma"));

    sound->setTitle(QStringLiteral("Retitled"));
    factory.getStore()->saveHeader(sound, false);
    QStringList names;
    for (const auto& each : reply.attachments())
        names << each.fileName;
    EXPECT_EQ(names, QStringList { QStringLiteral("message.wma") });
    QFile retitled(sound->getClassification()->FullName());
    ASSERT_TRUE(retitled.open(QIODevice::ReadOnly));
    EXPECT_EQ(reply.attachmentContent(1), retitled.readAll());
    EXPECT_TRUE(dialogs->shown.empty());
}

// A draft read again carries two "voice.wma" of different recordings. Retitled, the first replaces
// exactly its own attachment, where it stood, and the second stays. Saved, the draft read by GMime
// on its own holds every part it held, the bodies and the second recording with their bytes, and the
// first recording with its new title, all under their names.
TEST_F(OutlookConversionTest, aRetitledRecordingReplacesOnlyItsOwnAttachmentOfItsName)
{
    const QByteArray low = bytesOf(tone(QStringLiteral(".wma"), tafWma, 330.0));
    const QByteArray high = bytesOf(tone(QStringLiteral(".wma"), tafWma, 880.0));
    ASSERT_NE(low, high);
    platform::office::MailMessage& voices
        = openDraft(QStringLiteral("voices.eml"), { { "voice.wma", low }, { "voice.wma", high } });
    const auto playlist = InspectorWrapper::getActiveInspectorWrapper(application.get(), &factory);
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->Count(), 2);

    const std::vector<office_testing::MailPart> before = office_testing::mailParts(voices.path());
    ASSERT_EQ(before.size(), 4u);
    const ISoundTrackPtr first = playlist->getItem(0);
    first->setTitle(QStringLiteral("Retitled"));
    factory.getStore()->saveHeader(first, false);
    EXPECT_TRUE(dialogs->shown.empty());
    const QByteArray retitled = bytesOf(first->getClassification());
    ASSERT_NE(retitled, low);
    application->mail()->save(voices);

    // Read by GMime on its own: the bodies as they were, then both recordings.
    const std::vector<office_testing::MailPart> parts = office_testing::mailParts(voices.path());
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_TRUE(parts[0] == before[0] && parts[1] == before[1]);
    EXPECT_EQ(parts[2].fileName, QStringLiteral("voice.wma"));
    EXPECT_TRUE(parts[2].content == retitled) << "the first recording, retitled";
    EXPECT_TRUE(parts[3] == before[3]) << "the second recording, as it was";
    EXPECT_TRUE(parts[3].content == high);
}

// A draft read again carries a recording and notes; the recording is retitled after the user
// changed the mail in the mail program, or while the mail program refuses new attachments. The
// mail keeps what the user left and never loses the recording: an attachment the user replaced or
// removed is not put back (a beep says the title did not reach the mail), and a refused one leaves
// the old recording where it stood, alone (the refusal is explained), whether the mail program
// refuses the new attachment or keeps the old one. Read back by GMime on its own.
TEST_F(OutlookConversionTest, aRetitledRecordingNeverPutsBackNorLosesAnAttachment)
{
    const QByteArray recorded = bytesOf(tone(QStringLiteral(".wma"), tafWma, 330.0));
    const QByteArray users = bytesOf(tone(QStringLiteral(".wma"), tafWma, 880.0));
    const QByteArray retitled; // stands for the retitled recording's bytes
    const struct {
        const char* name;
        bool userReplaces;
        bool userRemoves;
        bool addFails;
        std::vector<std::pair<QString, QByteArray>> after;
        int beeps;
        bool refusal;
        int deleteRefusals = 0; // -1: every one
    } cases[] = {
        { "nothing in the way", false, false, false,
            { { QStringLiteral("voice.wma"), retitled }, { QStringLiteral("notes.txt"), "notes" } }, 0,
            false },
        { "the user replaced the recording", true, false, false,
            { { QStringLiteral("voice.wma"), users }, { QStringLiteral("notes.txt"), "notes" } }, 1, false },
        { "the user removed the recording", false, true, false, { { QStringLiteral("notes.txt"), "notes" } },
            1, false },
        { "the mail program refuses the new attachment", false, false, true,
            { { QStringLiteral("voice.wma"), recorded }, { QStringLiteral("notes.txt"), "notes" } }, 0,
            true },
        { "the mail program keeps the old attachment", false, false, false,
            { { QStringLiteral("voice.wma"), recorded }, { QStringLiteral("notes.txt"), "notes" } }, 0, true,
            1 },
        { "the mail program keeps the old and the new attachment", false, false, false,
            { { QStringLiteral("voice.wma"), retitled }, { QStringLiteral("voice.wma"), recorded },
                { QStringLiteral("notes.txt"), "notes" } },
            0, true, -1 },
    };
    int draft = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        dialogs->shown.clear();
        dialogs->beeps = 0;
        platform::office::MailMessage& mail = openDraft(QStringLiteral("retitled%1.eml").arg(++draft),
            { { "voice.wma", recorded }, { "notes.txt", "notes" } });
        const auto playlist = InspectorWrapper::getActiveInspectorWrapper(application.get(), &factory);
        ASSERT_TRUE(playlist);
        ASSERT_EQ(playlist->Count(), 1);
        ComPtr<IMailAttachments> attachments;
        ASSERT_EQ(playlist->getActiveMailItem()->get_Attachments(attachments.put()), S_OK);
        if (each.userReplaces || each.userRemoves) {
            ComPtr<IMailAttachment> voice;
            ASSERT_EQ(attachments->Item(1, voice.put()), S_OK);
            ASSERT_EQ(voice->Delete(), S_OK);
        }
        if (each.userReplaces) {
            const QString theirs = dir.filePath(QStringLiteral("theirs.wma"));
            office_testing::writeFile(theirs, users);
            ComPtr<IMailAttachment> added;
            ASSERT_EQ(attachments->Add(platform::com::ComBstr(theirs.toStdString()).get(), olByValue, 1,
                          platform::com::ComBstr("voice.wma").get(), added.put()),
                S_OK);
        }
        if (each.addFails)
            plan->fail("Attachments.Add", E_FAIL);
        if (each.deleteRefusals != 0)
            plan->fail("Attachment.Delete", E_ACCESSDENIED, each.deleteRefusals);
        const ISoundTrackPtr sound = playlist->getItem(0);
        sound->setTitle(QStringLiteral("Retitled"));
        factory.getStore()->saveHeader(sound, false);
        plan->clear();
        EXPECT_EQ(dialogs->beeps, each.beeps);
        ASSERT_EQ(dialogs->shown.size(), each.refusal ? 1u : 0u);
        // Both kept: the user reads that the mail holds both, and where the new one stands.
        if (each.deleteRefusals < 0)
            EXPECT_EQ(dialogs->shown[0].text,
                MailRefusal::bothKeptText(
                    { EmailWrapper::Outcome::BothKept, QStringLiteral("voice.wma"), 1, 2 }));
        else if (each.refusal)
            EXPECT_EQ(dialogs->shown[0].text, BodyWriter::refusalMessage(16, olEditorHTML));
        const QByteArray title = bytesOf(sound->getClassification());
        ASSERT_NE(title, recorded);

        application->mail()->save(mail);
        std::vector<std::pair<QString, QByteArray>> after;
        for (const office_testing::MailPart& part : office_testing::mailParts(mail.path()))
            if (!part.fileName.isEmpty())
                after.emplace_back(part.fileName, part.content);
        std::vector<std::pair<QString, QByteArray>> expected = each.after;
        for (auto& [name, content] : expected)
            if (content.isNull())
                content = title;
        EXPECT_TRUE(after == expected) << after.size() << " attachments";
    }
}

// A title typed in the explorer's recorder window over a received mail's recording (the mail not
// opened): no window asks about that mail before the program ends, so the retitled recording is in
// the mail's file at once, in place of the old one, the other parts as they were.
TEST_F(OutlookConversionTest, aTitleGivenInTheExplorerIsInTheMailsFileAtOnce)
{
    const QByteArray recorded = bytesOf(tone(QStringLiteral(".wma"), tafWma, 330.0));
    const QString path = dir.filePath(QStringLiteral("Mail/Inbox/received.eml"));
    office_testing::writeFile(
        path, office_testing::receivedMail({ { "voice.wma", recorded }, { "notes.txt", "notes" } }, false));
    application->mail()->selectMail(path);
    const auto playlist = ExplorerWrapper::getActiveExplorerWrapper(application.get(), &factory);
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->Count(), 1);
    const ISoundTrackPtr sound = playlist->getItem(0);
    sound->setTitle(QStringLiteral("Retitled"));
    factory.getStore()->saveHeader(sound, false);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->beeps, 0);
    const QByteArray titled = bytesOf(sound->getClassification());
    ASSERT_NE(titled, recorded);

    std::vector<std::pair<QString, QByteArray>> onDisk;
    for (const office_testing::MailPart& part : office_testing::mailParts(path))
        if (!part.fileName.isEmpty())
            onDisk.emplace_back(part.fileName, part.content);
    EXPECT_TRUE(onDisk
        == (std::vector<std::pair<QString, QByteArray>> {
            { QStringLiteral("voice.wma"), titled }, { QStringLiteral("notes.txt"), "notes" } }))
        << onDisk.size() << " attachments";
}

// Draft A and its forward B carry the same recording. The recording's title, written in the
// playlist of A (the recorder window over A) while B's inspector is in front, replaces A's
// recording and leaves B's as it was; written after A was closed, it reaches no mail (a beep).
TEST_F(OutlookConversionTest, aTitleGoesIntoTheMailOfItsPlaylistWhateverMailIsInFront)
{
    const QByteArray recorded = bytesOf(tone(QStringLiteral(".wma"), tafWma, 330.0));
    for (const bool closedFirst : { false, true }) {
        SCOPED_TRACE(closedFirst ? "A closed first" : "B in front");
        dialogs->beeps = 0;
        const QString suffix = closedFirst ? QStringLiteral("-closed") : QString();
        openDraft(QStringLiteral("a%1.eml").arg(suffix), { { "voice.wma", recorded } });
        IMailInspector* inspectorA = application->mail()->activeInspector();
        // Held here: A's inspector may close.
        const std::shared_ptr<platform::office::MailMessage> a = application->mail()->find(inspectorA)->mail;
        const auto playlist = InspectorWrapper::getActiveInspectorWrapper(application.get(), &factory);
        ASSERT_TRUE(playlist);
        ASSERT_EQ(playlist->Count(), 1);
        platform::office::MailMessage& b
            = openDraft(QStringLiteral("b%1.eml").arg(suffix), { { "voice.wma", recorded } });
        ASSERT_NE(application->mail()->activeInspector(), inspectorA);
        if (closedFirst)
            application->mail()->close(inspectorA);

        const ISoundTrackPtr sound = playlist->getItem(0);
        sound->setTitle(QStringLiteral("Retitled"));
        factory.getStore()->saveHeader(sound, false);
        const QByteArray titled = bytesOf(sound->getClassification());
        ASSERT_NE(titled, recorded);
        EXPECT_EQ(b.attachmentContent(1), recorded);
        EXPECT_EQ(b.attachments().size(), 1u);
        EXPECT_EQ(a->attachmentContent(1), closedFirst ? recorded : titled);
        EXPECT_EQ(a->attachments().size(), 1u);
        EXPECT_EQ(dialogs->beeps, closedFirst ? 1 : 0);
        EXPECT_TRUE(dialogs->shown.empty());
    }
}

// Two drafts saved into one after the other while the first movie is still being built: each
// gets its own movie (the stage follows its photo), the notice and the subject mark, and nothing
// is refused.
TEST_F(OutlookConversionTest, twoFlashSavesGiveEachMailItsOwnMovie)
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

// A movie that cannot be built reaches no mail: the user hears why, and the mail keeps only the
// notice and mark it got when the build began.
TEST_F(OutlookConversionTest, aMovieThatFailsReachesNoMail)
{
    QStringList reports;
    ErrorHandler::instance().setErrorListener([&reports](const QString& text, int) { reports << text; });
    FlashWorker::setAttemptHook([](int) { throw Exception(QStringLiteral("disk is full")); });
    struct PutBack {
        ~PutBack()
        {
            FlashWorker::setAttemptHook({});
            ErrorHandler::instance().setErrorListener({});
        }
    } putBack;
    platform::office::MailMessage& draft = openDraft(QStringLiteral("failing.eml"));
    factory.getStore()->save(movieTake(QStringLiteral("Wide"), 1600, 1200));
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return !reports.isEmpty(); }, 60000));
    EXPECT_TRUE(reports.front().contains(QLatin1String("disk is full"))) << reports.front().toStdString();
    EXPECT_TRUE(draft.attachments().empty());
}

// Signed and encrypted mails made by openssl and gpg, on every road the add-in changes a mail by:
// nothing inside what is signed or encrypted changes, the user is told why in words, a take is
// kept as a file, and the tools still verify or decrypt the mail after the user's Save.
class SealedMailRoadsTest : public OutlookConversionTest {
protected:
    std::unique_ptr<office_testing::SealTools> tools;
    QByteArray recorded;
    QByteArray entity;

    void SetUp() override
    {
        OutlookConversionTest::SetUp();
        tools = std::make_unique<office_testing::SealTools>(dir.filePath(QStringLiteral("keys")));
        recorded = bytesOf(tone(QStringLiteral(".wma"), tafWma, 330.0));
        entity = office_testing::contentWithRecording(recorded);
    }
    // The mail, sealed, as the file path (a draft in Drafts, else a received mail in the Inbox).
    QByteArray writeSealed(office_testing::Seal seal, const QString& path, bool draft)
    {
        const QByteArray mail = tools->mail(seal,
            QByteArray("From: Anna Berg <anna@example.org>\r\nTo: Ben Cole <ben@example.org>\r\n"
                       "Subject: Holiday plans\r\nMessage-ID: <")
                + QFileInfo(path).baseName().toUtf8() + "@example.org>\r\n"
                + (draft ? "X-Unsent: 1\r\n" : ""),
            entity);
        office_testing::writeFile(path, mail);
        return mail;
    }
    static QByteArray afterHeaders(const QByteArray& mail) { return mail.mid(mail.indexOf("\r\n\r\n")); }
};

TEST_F(SealedMailRoadsTest, aTakeIntoASignedOrEncryptedDraftLeavesItAsItIsAndIsKept)
{
    using office_testing::Seal;
    for (const Seal seal : { Seal::SmimeSigned, Seal::PgpSigned, Seal::SmimeEncrypted, Seal::PgpEncrypted }) {
        SCOPED_TRACE(office_testing::sealName(seal));
        const QString path = dir.filePath(QStringLiteral("Mail/Drafts/take-%1.eml").arg(int(seal)));
        const QByteArray written = writeSealed(seal, path, true);
        application->mail()->open(path);
        platform::office::MailMessage& mail
            = *application->mail()->find(application->mail()->activeInspector())->mail;

        const ISoundTrackPtr sound = take("spoken");
        QString told;
        try {
            factory.getStore()->save(sound);
        } catch (const Exception& error) {
            told = error.message();
        }
        const EmailWrapper::Outcome expected = office_testing::isSigned(seal)
            ? EmailWrapper::Outcome::Signed
            : EmailWrapper::Outcome::Encrypted;
        EXPECT_TRUE(told.startsWith(MailRefusal::sealedTakeText(expected))) << told.toStdString();
        EXPECT_TRUE(told.contains(sound->getClassification()->FullName())) << told.toStdString();
        EXPECT_TRUE(sound->getClassification()->Exists());
        EXPECT_TRUE(mail.saved());
        EXPECT_EQ(mail.subject(), QStringLiteral("Holiday plans"));

        application->mail()->save(mail);
        EXPECT_EQ(tools->check(seal, path, entity), "");
        EXPECT_EQ(afterHeaders(office_testing::SealTools::readFile(path)), afterHeaders(written));
    }
}

// The recording of a signed mail: retitled in the explorer over a received mail (written at once),
// retitled or deleted in an inspector over a draft and saved.
TEST_F(SealedMailRoadsTest, aSignedMailsRecordingIsNeitherRetitledNorDeleted)
{
    using office_testing::Seal;
    enum class Road { ExplorerTitle, InspectorTitle, InspectorDelete };
    for (const Seal seal : { Seal::SmimeSigned, Seal::PgpSigned })
        for (const Road road : { Road::ExplorerTitle, Road::InspectorTitle, Road::InspectorDelete }) {
            SCOPED_TRACE(office_testing::sealName(seal));
            SCOPED_TRACE(int(road));
            dialogs->shown.clear();
            const bool explorer = road == Road::ExplorerTitle;
            const QString path
                = dir.filePath(QStringLiteral("Mail/%1/signed-%2-%3.eml")
                                   .arg(explorer ? QStringLiteral("Inbox") : QStringLiteral("Drafts"))
                                   .arg(int(seal))
                                   .arg(int(road)));
            const QByteArray written = writeSealed(seal, path, !explorer);
            std::shared_ptr<OutlookPlaylist> playlist;
            if (explorer) {
                application->mail()->selectMail(path);
                playlist = ExplorerWrapper::getActiveExplorerWrapper(application.get(), &factory);
            } else {
                application->mail()->open(path);
                playlist = InspectorWrapper::getActiveInspectorWrapper(application.get(), &factory);
            }
            ASSERT_TRUE(playlist);
            ASSERT_EQ(playlist->Count(), 1);
            const ISoundTrackPtr sound = playlist->getItem(0);
            if (road == Road::InspectorDelete) {
                playlist->setSelectedIndex(0);
                std::static_pointer_cast<InspectorWrapper>(playlist)->deleteSelected();
                EXPECT_EQ(playlist->Count(), 1);
            } else {
                sound->setTitle(QStringLiteral("Retitled"));
                factory.getStore()->saveHeader(sound, false);
            }
            ASSERT_EQ(dialogs->shown.size(), 1u);
            EXPECT_EQ(dialogs->shown[0].text,
                MailRefusal::sealedText(EmailWrapper::Outcome::Signed, MailRefusal::Subject::Recording));
            EXPECT_EQ(office_testing::SealTools::readFile(path), written);

            const auto mail = application->mail()->mailAt(path);
            EXPECT_TRUE(mail->saved());
            application->mail()->save(*mail);
            EXPECT_EQ(tools->check(seal, path, entity), "");
            EXPECT_EQ(afterHeaders(office_testing::SealTools::readFile(path)), afterHeaders(written));
        }
}

// A title typed in the explorer over a received mail whose file a sync changed after it was
// selected (it added synced.txt): the mail program asks before it writes over the sync's change,
// and does as the user answers; where nobody can be asked, nothing is written and the user hears
// why. What the sync wrote stays byte for byte unless the user chose to replace it.
TEST_F(OutlookConversionTest, aTitleInTheExplorerNeverWritesOverAnotherProgramsChangeUnasked)
{
    using platform::office::ChangedFileAnswer;
    const QByteArray recorded = bytesOf(tone(QStringLiteral(".wma"), tafWma, 330.0));
    const std::optional<ChangedFileAnswer> answers[] = { std::nullopt, ChangedFileAnswer::Cancel,
        ChangedFileAnswer::Replace, ChangedFileAnswer::SaveBeside };
    int round = 0;
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer ? int(*answer) : -1);
        dialogs->shown.clear();
        const QString path = dir.filePath(QStringLiteral("Mail/Inbox/synced-%1.eml").arg(++round));
        office_testing::writeFile(path, office_testing::receivedMail({ { "voice.wma", recorded } }, false));
        application->mail()->selectMail(path);
        // Held as the explorer's preview holds the selected mail.
        auto previewed = application->mail()->mailAt(path);
        const auto playlist = ExplorerWrapper::getActiveExplorerWrapper(application.get(), &factory);
        ASSERT_TRUE(playlist);
        ASSERT_EQ(playlist->Count(), 1);
        // The sync writes the mail anew, as such programs do: a new file renamed over it.
        const QByteArray synced
            = office_testing::receivedMail({ { "voice.wma", recorded }, { "synced.txt", "sync" } }, false);
        office_testing::writeFile(path + QStringLiteral(".sync"), synced);
        ASSERT_TRUE(QFile::remove(path) && QFile::rename(path + QStringLiteral(".sync"), path));

        std::vector<QString> asked;
        application->askAboutChange = {};
        if (answer)
            application->askAboutChange = [&](const QString& file, const QString& beside) {
                asked.push_back(file);
                asked.push_back(beside);
                return *answer;
            };
        const ISoundTrackPtr sound = playlist->getItem(0);
        sound->setTitle(QStringLiteral("Retitled"));
        factory.getStore()->saveHeader(sound, false);
        const QByteArray titled = bytesOf(sound->getClassification());
        previewed.reset();

        const auto attachmentsOf = [](const QString& file) {
            std::vector<std::pair<QString, QByteArray>> found;
            for (const office_testing::MailPart& part : office_testing::mailParts(file))
                if (!part.fileName.isEmpty())
                    found.emplace_back(part.fileName, part.content);
            return found;
        };
        if (!answer) {
            ASSERT_EQ(dialogs->shown.size(), 1u);
            EXPECT_EQ(dialogs->shown[0].text, MailRefusal::changedElsewhereText());
        } else {
            EXPECT_TRUE(dialogs->shown.empty());
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[0], path);
        }
        if (!answer || *answer == ChangedFileAnswer::Cancel) {
            EXPECT_EQ(office_testing::SealTools::readFile(path), synced);
            // What the explorer shows is the file again.
            EXPECT_EQ(application->mail()->mailAt(path)->attachmentCount(), 2);
        } else if (*answer == ChangedFileAnswer::Replace) {
            EXPECT_TRUE(attachmentsOf(path)
                == (std::vector<std::pair<QString, QByteArray>> { { QStringLiteral("voice.wma"), titled } }));
        } else {
            EXPECT_EQ(office_testing::SealTools::readFile(path), synced);
            EXPECT_TRUE(attachmentsOf(asked[1])
                == (std::vector<std::pair<QString, QByteArray>> { { QStringLiteral("voice.wma"), titled } }));
        }
        const auto parts = office_testing::ripped(path, dir.filePath(QStringLiteral("ripped-%1").arg(round)));
        if (!answer || *answer != ChangedFileAnswer::Replace) {
            EXPECT_EQ(parts.at(QStringLiteral("synced.txt")), "sync");
            EXPECT_EQ(parts.at(QStringLiteral("voice.wma")), recorded);
        }
    }
}

} // namespace
