// The playback test over the real recorder component and the private PulseAudio server: the
// welcome recording of the interface language is what the speaker's monitor hears, start to end.

#include "common/ErrorHandler.h"
#include "common/Translation.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/pulse/PulseCaptureFilter.h"
#include "platform/media/pulse/tests/PulseTestSupport.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/EventLoopWait.h"
#include "testing/ExternalProgram.h"
#include "testing/RealRecorder.h"
#include "testing/RecordingUserDialogs.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "testing/TestEnvironment.h"
#include "wizards/TfoWizard.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace tellora;
using namespace std::chrono_literals;
using testing_support::processEventsUntil;
namespace fs = std::filesystem;

namespace {

// The one sample rate of this test: ffmpeg decodes to it, the monitor is captured at it and the
// spans are computed with it, so expected and heard lengths compare directly.
constexpr std::uint32_t kRate = 22050;
// Integer division drops the half sample: 22050 / 20 gives 1102, a hair under 50 ms.
constexpr std::size_t kWindow = kRate / 20; // 50 ms

// Seconds from the first to the last 50 ms stretch whose level stands clearly above silence.
double voicedSpan(const std::vector<std::int16_t>& samples)
{
    long first = -1;
    long last = -1;
    // Only whole windows are measured; a tail shorter than kWindow is ignored, and input shorter
    // than one window leaves first at -1.
    for (std::size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
        double sum = 0;
        for (std::size_t i = at; i < at + kWindow; ++i)
            sum += double(samples[i]) * samples[i];
        // The root mean square of the window, on the 16-bit scale where full level is 32767; 300
        // is about 41 dB below that.
        if (std::sqrt(sum / kWindow) > 300.0) {
            if (first < 0)
                first = long(at / kWindow);
            last = long(at / kWindow);
        }
    }
    // Both end windows count, hence the + 1: first 4 and last 23 make 20 windows, 20 * 1102 /
    // 22050, about 1.0 s. Pauses between them count too, while silence before and after does not.
    return first < 0 ? 0.0 : double(last - first + 1) * kWindow / kRate;
}

// The welcome recording as ffmpeg decodes it, mono at the monitor's rate.
std::vector<std::int16_t> decoded(const fs::path& file)
{
    const fs::path raw = testing_support::TestEnvironment::makeScratchDir("decoded") / "pcm.raw";
    // The output is headerless little-endian 16-bit PCM, so the file's bytes can go to toSamples
    // as they are.
    const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-y", "-i", file.string(), "-ac",
        "1", "-ar", std::to_string(kRate), "-f", "s16le", raw.string() });
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return one.
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return pulse_test::toSamples(testing_support::readFileBytes(raw));
}

fs::path welcomeFolder()
{
    return testing_support::installRoot() / "resources" / "welcome";
}

} // namespace

// Both recordings are first measured from their files. Then, for each language, a capture graph
// listens to the monitor while a fresh wizard plays its recording, and the length of the captured
// sound tells which recording was played and whether it was complete.
TEST(TestPlaybackOnPulse, TheSpeakerHearsTheWelcomeRecordingOfTheLanguage)
{
    SKIP_WITHOUT_PULSE_SERVER();
    const auto registered = testing_support::registerRealRecorder();
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    auto dialogs = RecordingUserDialogs::install();
    QStringList errors;
    ErrorHandler::instance().setErrorListener([&](const QString& msg, int) { errors << msg; });

    const double welcome = voicedSpan(decoded(welcomeFolder() / "Welcome.mp3"));
    const double willkommen = voicedSpan(decoded(welcomeFolder() / "Willkommen.mp3"));
    // The spans tell the two recordings apart only when they differ well beyond what is allowed.
    ASSERT_GT(std::abs(welcome - willkommen), 1.0) << welcome << " s and " << willkommen << " s";

    const struct {
        const char* language;
        double span;
        const char* hint; // the exclusive-mode hint the recording test then shows
    } rows[] = {
        { "en_US", welcome, "Some audio recording applications such as Skype" },
        { "de_DE", willkommen, "Manche Audio-Anwendungen wie z.B. Skype" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        // Set before the wizard is built, so that its captions and the recording it picks belong
        // to this row's language.
        setLanguage(QLatin1String(row.language));
        media::FilterGraph listen;
        auto monitor = std::make_shared<media::PulseCaptureFilter>("spk.monitor");
        auto collector = std::make_shared<media_testing::CollectingRenderer>();
        collector->setFollowsClock(false);
        ASSERT_EQ(listen.addFilter(monitor, "Monitor"), S_OK);
        ASSERT_EQ(listen.addFilter(collector, "Collector"), S_OK);
        const media::MediaType type = media::MediaType::pcm(kRate, 1, 16);
        ASSERT_EQ(listen.connect(monitor->output(), collector->input(), &type), S_OK);
        ASSERT_EQ(listen.run(), S_OK);
        // Playback may start only once the monitor has delivered something; otherwise the
        // beginning of the recording could be missed and the span come out short.
        ASSERT_TRUE(collector->waitForSamples(1, 5s)) << "the monitor delivers nothing";

        QPointer<TfoWizard> window = new TfoWizard(nullptr);
        window->setManager(std::make_unique<WizardManager>(window.data(), wpMenu));
        window->show();
        window->Manager()->startWith(QStringLiteral("TStepSelectOptions"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnTestPlayback")), Qt::LeftButton);
        auto* play = window->findChild<QPushButton*>(QStringLiteral("btnPlay"));
        ASSERT_TRUE(play);
        // The caption is remembered rather than spelled out, so the same check for start and end
        // works in both languages.
        const QString idleCaption = play->text();
        QTest::mouseClick(play, Qt::LeftButton);
        EXPECT_TRUE(SoundMgr::getInstance().EasyPlaybackBusy()) << errors.join('\n').toStdString();
        // This also gives the wait below its meaning: had the caption not changed on the click,
        // the wait would end at once.
        EXPECT_NE(play->text(), idleCaption);
        ASSERT_TRUE(processEventsUntil([&] { return play->text() == idleCaption; }, 30000))
            << "the playback never reported its end";
        // The monitor lags the sink a little.
        EXPECT_TRUE(collector->waitForSamples(collector->sampleCount() + 5, 5s));
        // Stopped before the bytes are read, so that the capture is complete when it is measured.
        listen.stop();
        const double heard = voicedSpan(pulse_test::toSamples(collector->allBytes()));
        // With the spans more than 1.0 s apart, the two tolerances cannot overlap: spans of 3.0
        // and 4.2 s would accept 2.5 to 3.5 and 3.7 to 4.7.
        EXPECT_NEAR(heard, row.span, 0.5) << "the speaker heard another recording, or part of it";

        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnTestRecord")), Qt::LeftButton);
        auto* hint = window->findChild<QLabel*>(QStringLiteral("lblExclusiveMode"));
        ASSERT_TRUE(hint);
        EXPECT_TRUE(hint->text().startsWith(QString::fromUtf8(row.hint))) << hint->text().toStdString();
        if (QLatin1String(row.language) == QLatin1String("de_DE"))
            testing_support::saveGrab(*window, QStringLiteral("TestRecording_german"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        // The window has no parent, so the test deletes it; the next row starts with a new one in
        // its own language.
        delete window.data();
    }
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    setLanguage(QStringLiteral("en_US"));
    QCoreApplication::processEvents();
    SoundMgr::freeInstance();
    SoundTrackFactory::freeFactories();
    UserDialogs::setInstance(nullptr);
    // The listener writes to the local errors list, so it is removed before that list goes out of
    // scope.
    ErrorHandler::instance().setErrorListener(nullptr);
}
