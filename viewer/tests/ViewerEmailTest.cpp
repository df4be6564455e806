// The viewer's Email over the real recorder component and photo worker: the show is packed into
// a .zav and handed to a stand-in mail program through the real xdg-email; unzip checks it.

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "sounds/FormatMgr.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/StandInMailer.h"
#include "testing/TestEnvironment.h"
#include "viewer/TfoFotoShow2.h"
#include "wizards/WindowWizardLauncher.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

using namespace tellora;
using testing_support::StandInMailer;

TEST(ViewerEmailTest, EmailMailsTheShowAsAZav)
{
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    auto dialogs = RecordingUserDialogs::install();
    QStringList reports;
    // The listener holds a reference to the local list, so it must be cleared before this function
    // returns.
    ErrorHandler::instance().setErrorListener([&](const QString& msg, int) { reports << msg; });
    AppProps* props = AppProps::createInstance(QStringLiteral("zavviewer"));
    AppProps::setEmailModeSelected(true);
    AppProps::setUseWebmail(false);
    AppProps::setPreferredAudioFormat(QStringLiteral("foto"), tafMp3);
    const QString dir
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("viewermail").string());
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(dir + "/harbour.jpg"));
    const auto tone = std::filesystem::path(dir.toStdString()) / "tone.wav";
    testing_support::writePcmWav(tone, 22050, 1, testing_support::sineSamples(440.0, 22050, 1.5, 9000.0));
    ASSERT_TRUE(FormatMgr::getInstance()->convertWav(FileInfo::create(QString::fromStdString(tone.string())),
        FileInfo::create(dir + "/harbour.mp3"), tafMp3));
    QFile::remove(QString::fromStdString(tone.string()));
    // The mailer and the wizard launcher are in place before the window exists, so the Email
    // action finds both.
    StandInMailer mailer(dir + "/mailer");
    mailer.install();
    WindowWizardLauncher::install();
    {
        // The inner block ends the window's life before the launcher and the mailer are taken
        // away.
        TfoFotoShow2 window(QStringList { dir + "/harbour.jpg" });
        window.show();
        QCoreApplication::processEvents();
        window.executeAction(ACTION_EMAIL, false);
        // Waits up to two minutes for two things: the mail has arrived and the count of email
        // threads is back to 0. The mail alone would not do, as a thread might still be at work
        // when the window closes.
        EXPECT_TRUE(testing_support::processEventsUntil(
            [&] { return !mailer.addresses().isEmpty() && props->emailThreadCount() == 0; }, 120000));
        QCoreApplication::processEvents();
    }
    WizardLauncher::setInstance(nullptr);
    StandInMailer::uninstall();
    const auto mail = mailer.lastMail();
    ASSERT_TRUE(mail);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
    ASSERT_EQ(mail->attachments.size(), 1);
    EXPECT_EQ(QFileInfo(mail->attachments[0]).suffix(), QStringLiteral("zav"));
    // unzip -t reads each entry and checks its CRC, so exit code 0 means the archive is whole, not
    // just present.
    const auto test = testing_support::runProgram({ "unzip", "-t", mail->attachments[0].toStdString() });
    EXPECT_EQ(test.exitCode, 0) << test.out;
    // -Z1 prints the bare entry names, one to a line. They are searched as substrings, so an entry
    // inside a folder would match too.
    const auto listed = testing_support::runProgram({ "unzip", "-Z1", mail->attachments[0].toStdString() });
    EXPECT_NE(listed.out.find("harbour.jpg"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("harbour.mp3"), std::string::npos) << listed.out;

    // Events left over from the window are handled while the sound manager and the factories still
    // exist.
    QCoreApplication::processEvents();
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();
    ErrorHandler::instance().setErrorListener(nullptr);
    UserDialogs::setInstance(nullptr);
}
