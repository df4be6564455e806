// Mailing recordings: the real xdg-email hands each mail to a stand-in mail program that keeps
// the address it gets; the real recorder component converts to MP3, ffprobe and our strict movie
// reader judge what was attached.

#include "wizards/EmailMgr.h"
#include "wizards/EmailThread.h"
#include "wizards/tests/MailFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/ServiceAddresses.h"
#include "common/SystemInfo.h"
#include "common/UserDialogs.h"
#include "photos/FlashWorker.h"
#include "photos/tests/PhotoFixtures.h"
#include "platform/swf/SwfReader.h"
#include "shell/TFoDownloadProgress.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/StandInMailer.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tellora;
using namespace photo_fixtures;
using testing_support::StandInMailer;

using EmailMgrTest = MailTest;

// Follows one sound through every part of a mail: subject, body with transcript and skin link, the
// converted recording and the photos. The order of the attachments counts, as the recording is
// expected first and the photos after it.
TEST_F(EmailMgrTest, SoundWithPhotosGoesAsMp3WithShrunkPhotosInOneFolder)
{
    AppProps::setPreferredAudioFormat(QStringLiteral("email"), tafMp3);
    const ISoundTrackPtr sound
        = withPhotos(wmaSound(QStringLiteral("harbour.wma"), QStringLiteral("Harbour walk")),
            { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    // The time marks in braces must not reach the mail: the body is expected to hold just "see you
    // at the harbour", between two separator lines.
    sound->setTranscript(QStringLiteral("{0.5sec}see you {2.0sec}at the harbour"));
    // Given in upper case and with braces, while the link in the body is expected in lower case
    // without them.
    sound->setSkinId(QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")));

    EXPECT_TRUE(EmailMgr::sendSound(sound, QString()));
    // Read right after the call, before mailWhenDone waits, so the thread started for this mail is
    // still counted.
    EXPECT_EQ(AppProps::getInstance()->emailThreadCount(), 1);
    const auto mail = mailWhenDone();
    ASSERT_TRUE(mail);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    EXPECT_EQ(mail->subject, QStringLiteral("Harbour walk (Audio message)"));
    // The expected text goes through asHandedOver too, so both sides are compared in the form the
    // mail program receives.
    EXPECT_EQ(mail->body, asHandedOver(EmailMgr::getBodyText(sound, QString())));
    EXPECT_TRUE(mail->body.contains(QStringLiteral("\n") + EmailMgr::separatorLine()
        + QStringLiteral("\nsee you at the harbour\n") + EmailMgr::separatorLine() + QStringLiteral("\n")));
    EXPECT_TRUE(
        mail->body.contains(QStringLiteral("This message includes a picture which you can also view at: ")
            + ServiceAddresses::productPage(QStringLiteral("/show.php?")).toString()
            + QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")));

    // An ASSERT, since the lines below index up to attachments[2] and must not run on a shorter
    // list.
    ASSERT_EQ(mail->attachments.size(), 3);
    EXPECT_TRUE(mail->attachments[0].endsWith(QStringLiteral(".mp3"))) << mail->attachments[0].toStdString();
    const auto probe = testing_support::ffprobe(mail->attachments[0].toStdString());
    ASSERT_TRUE(probe && probe->stream("audio"));
    EXPECT_EQ(probe->stream("audio")->at("codec_name"), "mp3");
    // The folder of the first photo serves as the measure for the second; only the start of its
    // name is fixed, so the rest may differ from run to run.
    const QString pictures = QFileInfo(mail->attachments[1]).path();
    EXPECT_TRUE(QFileInfo(pictures).fileName().startsWith(QStringLiteral("pictures")));
    EXPECT_EQ(QFileInfo(mail->attachments[2]).path(), pictures) << "one folder for the photos of a mail";
    for (int i : { 1, 2 })
        EXPECT_EQ(pictureSize(mail->attachments[i]), QSize(800, 600));
}

// The mail thread shrinks JPEG photos only; a missing file is reported and the rest still goes.
TEST_F(EmailMgrTest, JpegsAreShrunkOtherPicturesGoAsTheyAreMissingOnesAreReported)
{
    const QString png = photo(dir + QStringLiteral("/plan.png"), 2000, 1500)->FullName();
    // Only a path, for which no file is made. It stands second in the list, so the two files
    // behind it show that sending goes on after the report.
    const IFileInfoPtr missing = FileInfo::create(dir + QStringLiteral("/gone.jpg"));
    EmailMgr::sendMultiFiles({ photo(dir + QStringLiteral("/x.jpg"), 2000, 1500), missing,
                                 photo(dir + QStringLiteral("/y.JPEG"), 1500, 2000), FileInfo::create(png) },
        QStringLiteral("Photos"), QStringLiteral("Look"));
    const auto mail = mailWhenDone();
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->attachments.size(), 3);
    // Both photos shrink by the factor 0.4: 2000 x 1500 to 800 x 600 and 1500 x 2000 to 600 x 800,
    // so the longer side ends at 800 either way. The second one's upper-case ".JPEG" shows that
    // the case of the extension does not matter.
    EXPECT_EQ(pictureSize(mail->attachments[0]), QSize(800, 600));
    EXPECT_EQ(pictureSize(mail->attachments[1]), QSize(600, 800));
    EXPECT_EQ(QFileInfo(mail->attachments[0]).path(), QFileInfo(mail->attachments[1]).path());
    EXPECT_EQ(mail->attachments[2], png) << "the PNG as it was handed over";
    // The path mailed is the user's own file, so its size is checked to see that it was not shrunk
    // in place.
    EXPECT_EQ(pictureSize(png), QSize(2000, 1500));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0],
        QStringLiteral("Unable to send email because file does not exist: \r\n") + missing->FullName()
            + QStringLiteral("\r\n"));
}

// A comma and a quote in the file name lead to a copy under a name without them, here "abc" plus
// whatever follows, in the Email folder. Names with a space or umlauts pass unchanged.
TEST_F(EmailMgrTest, FileNamesTheHandOverCannotCarryGoAsCleanCopies)
{
    // WMA is preferred and the recording is WMA, so no conversion is due and the copy can be
    // compared with the original byte by byte.
    AppProps::setPreferredAudioFormat(QStringLiteral("email"), tafWma);
    const ISoundTrackPtr sound = wmaSound(QStringLiteral("a,b'c.wma"), QStringLiteral("Quotes"));
    EXPECT_TRUE(EmailMgr::sendSound(sound, QStringLiteral("Listen to this")));
    const auto mail = mailWhenDone();
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->attachments.size(), 1);
    const QFileInfo copy(mail->attachments[0]);
    EXPECT_TRUE(copy.fileName().startsWith(QStringLiteral("abc"))) << copy.fileName().toStdString();
    EXPECT_EQ(copy.suffix(), QStringLiteral("wma"));
    EXPECT_EQ(copy.dir().dirName(), QStringLiteral("Email"));
    EXPECT_EQ(readBytes(copy.filePath()), readBytes(sound->getClassification()->FullName()));
    EXPECT_TRUE(mail->body.startsWith(QStringLiteral("Listen to this\n")));

    // mailSafePath is asked directly with paths alone; this loop makes no such files and sends no
    // mail.
    for (const char* name : { "plain name.wma", "Grüße.wma" })
        EXPECT_EQ(EmailThread::mailSafePath(dir + QLatin1Char('/') + QString::fromUtf8(name)),
            dir + QLatin1Char('/') + QString::fromUtf8(name))
            << "nothing narrowed: " << name;
}

// The folders of a path go through the hand-over as its name does: a quote or a comma in a folder
// would end or split the attachment, so the mail gets a clean copy; a clean path goes as it is.
TEST_F(EmailMgrTest, FoldersTheHandOverCannotCarryGoAsCleanCopies)
{
    AppProps::setPreferredAudioFormat(QStringLiteral("email"), tafWma);
    const struct {
        const char* folder;
        bool copied;
    } cases[] = {
        { "Bob's, files", true },
        { "say \"hi\"", true },
        { "back\\slash", true },
        { "Grüße und so", false },
    };
    // Handed to mailWhenDone as the number of mails to wait for, from 1 in the first round to 4 in
    // the last, because all rounds share one mailer.
    int mails = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = dir + QLatin1Char('/') + QString::fromUtf8(c.folder);
        QDir().mkpath(folder);
        const ISoundTrackPtr made = wmaSound(QStringLiteral("msg.wma"), QStringLiteral("Folder"));
        const QString original = folder + QStringLiteral("/msg.wma");
        // QFile::rename does not replace an existing file, so a leftover at the target has to go
        // first.
        QFile::remove(original);
        ASSERT_TRUE(QFile::rename(made->getClassification()->FullName(), original));
        // A new track is needed, as the one made above still refers to the path the file was moved
        // away from.
        const ISoundTrackPtr sound = SoundTrack::create(TGlob(), FileInfo::create(original), nullptr, true);
        sound->setTitle(QStringLiteral("Folder"));
        EXPECT_TRUE(EmailMgr::sendSound(sound, QString()));
        const auto mail = mailWhenDone(++mails);
        ASSERT_TRUE(mail);
        ASSERT_EQ(mail->attachments.size(), 1);
        const QString sent = mail->attachments[0];
        // A changed path means a copy was sent: expected for the first three folders, not for the
        // one with umlauts and spaces.
        EXPECT_EQ(sent != original, c.copied) << sent.toStdString();
        // The whole path is put through mailSafeName, so a character it would drop, in a folder or
        // in the name, makes the result differ.
        EXPECT_EQ(EmailThread::mailSafeName(sent), sent) << "nothing the hand-over cannot carry";
        EXPECT_EQ(QFileInfo(sent).suffix(), QStringLiteral("wma"));
        EXPECT_EQ(readBytes(sent), readBytes(original));
    }
}

// A track without a file is still mailed and counts as sent. The body is compared whole, so an
// added transcript, separator or skin sentence would fail the test.
TEST_F(EmailMgrTest, SoundWithoutFileOrPhotosGivesSubjectAndTextOnly)
{
    auto sound = SoundTrack::create(TGlob(), nullptr, nullptr, true);
    sound->setTitle(QStringLiteral("Just words"));
    EXPECT_TRUE(EmailMgr::sendSound(sound, QString()));
    const auto mail = mailWhenDone();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->subject, QStringLiteral("Just words (Audio message)"));
    EXPECT_TRUE(mail->attachments.isEmpty());
    EXPECT_EQ(mail->body,
        QStringLiteral(
            "This is a TELLORA audio message. New to TELLORA? Just click on the attachment and listen to "
            "the message.\n\nFor Free: with Tellora email becomes simply faster and more personal. More "
            "info, help and FREE download: ")
            + ServiceAddresses::productPage(QStringLiteral("/email.php")).toString());
    EXPECT_TRUE(reports.isEmpty());
}

// xdg-email's own encoding runs text through the shell's echo, which reads backslashes as escapes;
// a title and a text with them reach the mail program as typed.
TEST_F(EmailMgrTest, BackslashesInTitleAndTextArriveAsTyped)
{
    const QString typed = QStringLiteral("C:\\new \\c cut \\\\ both \\t\\0101 end\\");
    auto sound = SoundTrack::create(TGlob(), nullptr, nullptr, true);
    sound->setTitle(typed);
    EXPECT_TRUE(EmailMgr::sendSound(sound, typed));
    const auto mail = mailWhenDone();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->subject, typed + QStringLiteral(" (Audio message)"));
    EXPECT_TRUE(mail->body.startsWith(typed + QLatin1Char('\n'))) << mail->body.toStdString();
    EXPECT_EQ(mail->body, asHandedOver(EmailMgr::getBodyText(sound, typed)));
}

// Two different causes have to lead to the same single report: xdg-email not being found and a
// mail program that fails.
TEST_F(EmailMgrTest, FailedHandOverGivesTheThreeSentenceMessage)
{
    // With this empty folder as the whole PATH, no xdg-email can be found.
    const QString empty = dir + QStringLiteral("/empty-bin");
    QDir().mkpath(empty);
    StandInMailer failing(dir + QStringLiteral("/failing"), 1);
    const struct {
        const char* what;
        bool failingMailer;
        // The second row takes PATH as it is when the table is built, before the first round
        // replaces it.
        QByteArray path;
    } cases[] = {
        { "xdg-email missing", false, QFile::encodeName(empty) },
        { "mail program fails", true, qgetenv("PATH") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The wait below ends as soon as there is a report, so one left from the first round would
        // end it at once and be checked in place of the new one.
        reports.clear();
        if (c.failingMailer)
            failing.install();
        testing_support::ScopedPath path(c.path);
        EmailMgr::sendText(QStringLiteral("s"), QStringLiteral("t"));
        // The failure arrives while events are processed, not as a result of sendText.
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return !reports.isEmpty(); }, 30000));
        EXPECT_EQ(AppProps::getInstance()->emailThreadCount(), 0);
        EXPECT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.value(0),
            QStringLiteral(
                "Could not perform this operation because the default mail client is not properly installed. "
                "\r\n\r\nPlease make sure that an email client is configured and check your default mail "
                "settings in Control Panel .. Default Programs If you prefer webmail, please check the "
                "webmail "
                "checkbox in the Tellora options section. "));
    }
}

// The movie is built before the mail can go, so sendSound returns false although nothing failed,
// and the mail follows later with the movie as its one attachment.
TEST_F(EmailMgrTest, PhotosPackedAsMovieGoAsTheMovie)
{
    const ISoundTrackPtr sound = withPhotos(
        SoundTrack::create(TGlob(), nullptr, nullptr, true), { QStringLiteral("m.jpg") }, sptFlashMovie);
    sound->setTitle(QStringLiteral("Moving"));
    EXPECT_FALSE(EmailMgr::sendSound(sound, QStringLiteral("Up front")));
    // Waits for the first mail with a longer limit of 120000 ms, since the build of the movie
    // falls into this time.
    const auto mail = mailWhenDone(1, 120000);
    ASSERT_TRUE(mail);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    EXPECT_EQ(mail->subject, QStringLiteral("Moving (Audio message)"));
    EXPECT_TRUE(mail->body.startsWith(QStringLiteral("Up front\n")));
    ASSERT_EQ(mail->attachments.size(), 1);
    EXPECT_EQ(QFileInfo(mail->attachments[0]).suffix(), QStringLiteral("swf"));
    const QByteArray movie = readBytes(mail->attachments[0]);
    // The span only points into movie, which therefore has to stay alive and unchanged while the
    // reader works.
    const auto read = platform::swf::SwfReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(movie.data()), std::size_t(movie.size())));
    // A movie that was read but with problems noted fails as well; both conditions must hold.
    EXPECT_TRUE(read.movie && read.problems.empty()) << read.error;
}

// The movie's file is made before the build; a build that fails leaves it empty or partial, and
// that is not mailed.
TEST_F(EmailMgrTest, AMovieThatWasNotBuiltIsNotMailed)
{
    // The hook is shared by the whole process and makes the build throw. It has to be taken out
    // again, or later tests that build movies would fail too.
    FlashWorker::setAttemptHook([](int) { throw Exception(QStringLiteral("the build failed")); });
    const ISoundTrackPtr sound = withPhotos(
        SoundTrack::create(TGlob(), nullptr, nullptr, true), { QStringLiteral("f.jpg") }, sptFlashMovie);
    EXPECT_FALSE(EmailMgr::sendSound(sound, QString()));
    // An EXPECT and not an ASSERT, so that after a timeout the line that takes the hook out is
    // still reached.
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return !reports.isEmpty(); }, 60000));
    FlashWorker::setAttemptHook({});
    // Time for a mail thread, had one been started.
    testing_support::processEventsUntil([] { return false; }, 1000);
    EXPECT_TRUE(mailer->addresses().isEmpty());
    EXPECT_EQ(AppProps::getInstance()->emailThreadCount(), 0);
    // Exactly one report: the failure is told once, and its text carries the message of the
    // exception.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("the build failed"))) << reports[0].toStdString();
}

// A recording the component cannot turn into MP3 (a damaged file, with or without photos) is not
// mailed: no empty MP3 reaches the mail program, and the working file it would have been is gone.
TEST_F(EmailMgrTest, ARecordingThatCannotBeConvertedIsNotMailed)
{
    AppProps::setPreferredAudioFormat(QStringLiteral("email"), tafMp3);
    // Both ways to a mail are tried, the recording alone and the one with a photo, as each has to
    // stop at the failed conversion.
    for (const bool photos : { false, true }) {
        SCOPED_TRACE(photos ? "with photos" : "alone");
        const QString damaged = dir + QStringLiteral("/broken.wma");
        // 4096 times the letter x under a .wma name: the file exists and is not empty, so it is
        // the conversion that fails and not the search for the file.
        writeBytes(damaged, QByteArray(4096, 'x'));
        ISoundTrackPtr sound = SoundTrack::create(TGlob(), FileInfo::create(damaged), nullptr, true);
        sound->setTitle(QStringLiteral("Broken"));
        if (photos)
            sound = withPhotos(sound, { QStringLiteral("p.jpg") });
        EXPECT_FALSE(EmailMgr::sendSound(sound, QString()));
        // Time for a mail thread, had one been started.
        testing_support::processEventsUntil([] { return false; }, 1000);
        EXPECT_EQ(AppProps::getInstance()->emailThreadCount(), 0);
        EXPECT_TRUE(mailer->addresses().isEmpty()) << mailer->addresses().join('\n').toStdString();
        // The working file is named after the recording, "broken.wma" giving "broken.zav.mp3", and
        // must be gone from the mail working folder in both rounds.
        EXPECT_FALSE(QFileInfo::exists(SystemInfo::getWorkingDir(EmailThread::workingDir())->FullName()
            + QStringLiteral("/broken.zav.mp3")));
    }
}

// A null id gives no sentence in either form. With true the address is wrapped in an HTML link and
// so appears twice, as target and as text.
TEST_F(EmailMgrTest, SkinSentenceAndSeparator)
{
    EXPECT_TRUE(EmailMgr::getViewSkinSentence(QUuid(), false).isEmpty());
    EXPECT_TRUE(EmailMgr::getViewSkinSentence(QUuid(), true).isEmpty());
    const QUuid id = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    const QString address = ServiceAddresses::productPage(QStringLiteral("/show.php?")).toString()
        + QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(EmailMgr::getViewSkinSentence(id, true),
        QStringLiteral("This message includes a picture which you can also view at: <a href=\"") + address
            + QStringLiteral("\">") + address + QStringLiteral("</a>"));
    const QString separator = EmailMgr::separatorLine();
    // 49 dashes in 97 characters with one at each end, as a row of dashes with a single other
    // character between neighbours has: 49 + 48 = 97.
    EXPECT_EQ(separator.size(), 97);
    EXPECT_EQ(separator.count(QLatin1Char('-')), 49);
    EXPECT_TRUE(separator.startsWith('-') && separator.endsWith('-'));
}
