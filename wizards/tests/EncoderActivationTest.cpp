// The MP3 encoder set-up over the real recorder component and the distribution's libmp3lame:
// the interface library this build made, activated from the recording options, is the encoder
// the very next conversion uses, and ffprobe reads the MP3 it writes.

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/Translation.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/Ffprobe.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "wizards/LameEncoderCheck.h"
#include "wizards/TfoWizard.h"

#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tellora;

namespace {

const QString kDefault = QStringLiteral("default");

class EncoderActivation : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!libmp3lameLoads()) {
            GTEST_SKIP() << "the distribution's libmp3lame.so.0 does not load here (package libmp3lame0)";
        }
        setLanguage(QStringLiteral("en_US"));
        const auto registered = testing_support::registerRealRecorder();
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        dialogs = RecordingUserDialogs::install();
        ErrorHandler::instance().setErrorListener([this](const QString& msg, int) { errors << msg; });
        scratch = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("mp3").string());
        testing_support::writePcmWav((scratch + "/note.wav").toStdString(), 22050, 1,
            testing_support::sineSamples(440.0, 22050, 2.0, 9000.0));
        AppProps::setPreferredAudioFormat(kDefault, tafWma);
        // Recordings with review, where every format may be chosen.
        AppProps::setRecordingMode(rmWav);
    }
    void TearDown() override
    {
        setLibmp3lameProbe({});
        delete window.data();
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
        SoundTrackFactory::freeFactories();
        UserDialogs::setInstance(nullptr);
        ErrorHandler::instance().setErrorListener(nullptr);
    }
    void click(const char* name) { clickChild(window, name); }
    QString shownStep()
    {
        return window && window->Manager() && window->Manager()->Step()
            ? window->Manager()->Step()->className()
            : QString();
    }
    // The note converted into the format new sounds get; the codec ffprobe reads in the result.
    std::string convertNote(const QString& name)
    {
        const TAudioFormat format = FormatMgr::getInstance()->getDestinationFormat(kDefault);
        const IFileInfoPtr target = FileInfo::create(
            scratch + QLatin1Char('/') + name + FormatMgr::getInstance()->audioFormatToExtension(format));
        if (!FormatMgr::getInstance()->convertWav(FileInfo::create(scratch + "/note.wav"), target, format))
            return "<conversion failed>";
        const auto probe = testing_support::ffprobe(target->FullName().toStdString());
        if (!probe || probe->exitCode != 0 || !probe->stream("audio"))
            return "<unreadable>";
        seconds = std::stod(probe->formatValue("duration"));
        return probe->stream("audio")->at("codec_name");
    }

    QString scratch;
    double seconds = 0;
    QStringList errors;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    QPointer<TfoWizard> window;
};

} // namespace

TEST_F(EncoderActivation, TheActivatedLibraryIsTheEncoderOfTheNextConversion)
{
    const struct {
        const char* before;
        bool earlierEncoderFailed; // an encoder that is none was set and used before
    } rows[] = {
        { "no encoder yet", false },
        { "after an encoder that failed", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before);
        errors.clear();
        AppProps::setPreferredAudioFormat(kDefault, tafWma);
        if (row.earlierEncoderFailed) {
            // A file the user took for an encoder: the component fails the MP3 with it.
            QFile junk(scratch + "/lame_enc.so");
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write("not a library");
            junk.close();
            AppProps::setLameEncoderPath(FileInfo::create(junk.fileName()));
            AppProps::setPreferredAudioFormat(kDefault, tafMp3);
            EXPECT_EQ(convertNote("before"), "<conversion failed>");
            QCoreApplication::processEvents();
            errors.clear();
        }
        AppProps::setLameEncoderPath(FileInfo::create(scratch + "/none.so"));
        AppProps::setPreferredAudioFormat(kDefault, tafWma);
        // The user has not installed the distribution's libmp3lame yet: our own library, which
        // the settings fall back to, is no encoder, and MP3 leads to the set-up.
        setLibmp3lameProbe([] { return false; });

        window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), wpMenu));
        window->show();
        window->Manager()->startWith(QStringLiteral("TStepSelectOptions"));
        click("btnRecOptions");
        click("rbEncodingMp3");
        ASSERT_EQ(shownStep(), QStringLiteral("TStepEnableMp3"));
        click("checkAccept");
        // Now installed by hand, and our library chosen.
        setLibmp3lameProbe({});
        dialogs->openAnswers.push_back({ QStringLiteral(TELLORA_LAME_LIBRARY) });
        click("btnActivate");
        // The chosen file is checked beside the window first.
        ASSERT_TRUE(testing_support::processEventsUntil(
            [&] { return shownStep() != QStringLiteral("TStepEnableMp3"); }));
        ASSERT_EQ(shownStep(), QStringLiteral("TStepRecordOptions"));
        EXPECT_TRUE(childOf<QRadioButton>(window, "rbEncodingMp3")->isChecked());
        EXPECT_EQ(AppProps::getLameEncoderPath()->FullName(), QStringLiteral(TELLORA_LAME_LIBRARY));
        EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefault), tafMp3);
        click("btnOk");
        EXPECT_EQ(AppProps::getPreferredAudioFormat(kDefault), tafMp3) << "OK keeps MP3";
        delete window.data();

        EXPECT_EQ(convertNote("note"), "mp3");
        EXPECT_NEAR(seconds, 2.0, 0.15);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // The next row starts as a new session of the program.
        QCoreApplication::processEvents();
        SoundMgr::freeInstance();
    }
}
