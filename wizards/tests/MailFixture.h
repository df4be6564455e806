#pragma once

// Mails handed to a stand-in mail program through the real xdg-email, with sounds the real
// recorder component reads.

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/UserDialogs.h"
#include "photos/tests/PhotoFixtures.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/StandInMailer.h"

#include <QImageReader>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace tellora;
using namespace photo_fixtures;
using testing_support::StandInMailer;

// A mail text as the mail program gets it: xdg-email gives each line break as one CR LF and
// drops the line breaks at the end.
inline QString asHandedOver(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

inline QSize pictureSize(const QString& path)
{
    return QImageReader(path).size();
}

// The real recorder component registered, the main program's settings object, reports kept and
// a stand-in mail program behind the real xdg-email.
class MailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        AppProps::createInstance(QLatin1String(AppProps::kMainModule));
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { reports << msg; });
        dir = scratch("email");
        mailer = std::make_unique<StandInMailer>(dir + QStringLiteral("/mailer"));
        mailer->install();
    }
    void TearDown() override
    {
        StandInMailer::uninstall();
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        ErrorHandler::instance().setErrorListener({});
        UserDialogs::setInstance(nullptr);
    }

    // A WMA recording of a tone made by ffmpeg, on a sound titled title.
    ISoundTrackPtr wmaSound(const QString& name, const QString& title)
    {
        const QString wav = dir + QStringLiteral("/tone.wav");
        testing_support::writePcmWav(
            wav.toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 1.5, 9000.0));
        const QString wma = dir + QLatin1Char('/') + name;
        const auto out = testing_support::runProgram({ "ffmpeg", "-v", "error", "-y", "-i", wav.toStdString(),
            "-c:a", "wmav2", "-b:a", "32k", wma.toStdString() });
        EXPECT_EQ(out.exitCode, 0) << out.err;
        auto sound = SoundTrack::create(TGlob(), FileInfo::create(wma), nullptr, true);
        sound->setTitle(title);
        sound->setDuration(1.5);
        return sound;
    }
    ISoundTrackPtr withPhotos(
        const ISoundTrackPtr& sound, const QStringList& names, ZavPackType pack = sptPictures)
    {
        auto attachment = std::make_unique<SoundImageAttachment>();
        for (const QString& name : names)
            attachment->addImage(photo(dir + QStringLiteral("/photos/") + name, 2000, 1500));
        attachment->setPackType(pack);
        sound->setAttachment(std::move(attachment));
        return sound;
    }
    // Waits until every mail thread has ended; the mail the mail program got last.
    std::optional<StandInMailer::Mail> mailWhenDone(int mails = 1, int timeoutMs = 60000)
    {
        EXPECT_TRUE(testing_support::processEventsUntil(
            [&] {
                return AppProps::getInstance()->emailThreadCount() == 0
                    && mailer->addresses().size() >= mails;
            },
            timeoutMs))
            << "mail threads still running: " << AppProps::getInstance()->emailThreadCount();
        // The thread's end runs queued after the count went down.
        QCoreApplication::processEvents();
        return mailer->lastMail();
    }

    QString dir;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    std::unique_ptr<StandInMailer> mailer;
    QStringList reports;
};
