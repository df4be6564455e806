/*
 * Plays a movie with a generated tone through the Flash control and listens on the sound server's
 * monitor to prove that the tone comes out. The recording graph must be running and delivering
 * before the movie is loaded, and is stopped before its bytes are examined.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "platform/media/FilterGraph.h"
#include "platform/media/pulse/PulseCaptureFilter.h"
#include "platform/media/pulse/tests/PulseTestSupport.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "platform/swf/TShockwaveFlash.h"
#include "platform/swf/tests/SwfTestMovies.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;

namespace {
// A frequency no other test plays on the shared server.
constexpr double kToneHz = 987.0;
constexpr std::uint32_t kRate = 22050;
}

TEST(SwfPulseTest, FfmpegMoviesToneReachesTheSink)
{
    SKIP_WITHOUT_PULSE_SERVER();
    const QString path = QDir::temp().filePath("tone.swf");
    // The tone's frequency must equal kToneHz, which the search below looks for.
    ASSERT_NO_THROW(swf_test::ffmpegMovie(path, 987));

    FilterGraph record;
    auto monitor = std::make_shared<PulseCaptureFilter>("spk.monitor");
    auto collector = std::make_shared<CollectingRenderer>();
    collector->setFollowsClock(false);
    record.addFilter(monitor, "Monitor");
    record.addFilter(collector, "Collector");
    const MediaType type = MediaType::pcm(kRate, 1, 16);
    ASSERT_EQ(record.connect(monitor->output(), collector->input(), &type), S_OK);
    ASSERT_EQ(record.run(), S_OK);
    // Waiting for a first sample separates a dead monitor from a silent movie.
    ASSERT_TRUE(collector->waitForSamples(1, 5s)) << "the monitor delivers nothing";

    {
        // The control plays on the server's default sink, the private server's only one.
        platform::swf::TShockwaveFlash flash;
        flash.resize(320, 240);
        flash.LoadMovie(0, "file://" + path);
        ASSERT_TRUE(flash.player()) << flash.lastError().toStdString();
        // Runs the event loop while the movie plays; a plain sleep would hold up the control's
        // events.
        QTest::qWait(2500);
    }
    record.stop();
    const auto heard = pulse_test::toSamples(collector->allBytes());
    double loudest = 0;
    // Measures windows of a tenth of a second, 2,205 samples, and keeps the loudest, so silence
    // before or after the tone does not dilute the result. An incomplete last window is left out.
    for (std::size_t at = 0; at + kRate / 10 <= heard.size(); at += kRate / 10)
        loudest = std::max(loudest, pulse_test::toneAmplitude(heard, kToneHz, kRate, at, at + kRate / 10));
    // ffmpeg's sine has an eighth of full scale, about 4100.
    EXPECT_GT(loudest, 2000.0);
}
