/*
 * Tests capture from a server source fed through a FIFO, and the errors for devices the server
 * does not have. The capture test starts the graph, writes one second of tone into the FIFO,
 * collects at least that much, then checks the sound by its frequency content and the time stamps
 * by frame count. The missing-device test expects connecting to succeed and pausing to fail, for
 * capture and playback alike.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/media/FilterGraph.h"
#include "platform/media/pulse/PulseCaptureFilter.h"
#include "platform/media/pulse/PulseRenderer.h"
#include "platform/media/pulse/PulseResult.h"
#include "platform/media/pulse/tests/PulseTestSupport.h"
#include "platform/media/testing/BufferSource.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "testing/RiffBuilder.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
namespace ts = testing_support;

namespace {

// Writes bytes into the pipe source's FIFO without ever blocking for long.
bool feedMicrophone(const std::vector<std::uint8_t>& bytes)
{
    const char* fifo = std::getenv("PULSE_TEST_MIC_FIFO");
    if (!fifo)
        return false;
    // In non-blocking mode, opening a FIFO for writing fails at once when nobody has it open for
    // reading, instead of hanging the test.
    const int fd = ::open(fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A full pipe or an interrupted call is worth another try after the poll; other errors end
        // the feeding. The poll gives the reader up to 5 seconds to make room.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        pollfd p { fd, POLLOUT, 0 };
        if (::poll(&p, 1, 5000) <= 0)
            break;
    }
    ::close(fd);
    // Breaking out early leaves done short, so partial feeding reports false.
    return done == bytes.size();
}

} // namespace

TEST(PulseCapture, RecordsTheFedToneWithTimesFromTheFrameCount)
{
    SKIP_WITHOUT_PULSE_SERVER();
    FilterGraph graph;
    auto capture = std::make_shared<PulseCaptureFilter>("mic");
    auto collector = std::make_shared<CollectingRenderer>();
    collector->setFollowsClock(false);
    ASSERT_EQ(graph.addFilter(capture, "Audio Capture"), S_OK);
    ASSERT_EQ(graph.addFilter(collector, "Collector"), S_OK);
    const MediaType mode0 = MediaType::pcm(22050, 1, 16);
    ASSERT_EQ(graph.connect(capture->output(), collector->input(), &mode0), S_OK);
    ASSERT_EQ(graph.run(), S_OK);

    // The pipe source is not clocked: the second of tone arrives as fast as it is written.
    const auto tone = ts::sineSamples(440, 22050, 1.0, 10000.0);
    ASSERT_TRUE(feedMicrophone(ts::pcmBytes(tone)));
    // One second is 22050 frames of 2 bytes, 44100 bytes.
    const std::size_t second = 22050 * 2;
    bool enough = false;
    // The size of a captured sample is not assumed: the loop waits for one more sample at a time
    // until the bytes suffice, and gives up when 10 seconds pass without the next.
    for (std::size_t n = 1; !enough && collector->waitForSamples(n, 10s); ++n)
        enough = collector->allBytes().size() >= second;
    ASSERT_TRUE(enough) << "one second was not captured";
    ASSERT_EQ(graph.stop(), S_OK);

    const auto captured = pulse_test::toSamples(collector->allBytes());
    // The tone was made with amplitude 10000, so most of it must show at 440 Hz and next to
    // nothing at 1000 Hz; noise or a wrong sample rate would fail one of the two.
    const double atTone = pulse_test::toneAmplitude(captured, 440, 22050, 0, 22050);
    const double offTone = pulse_test::toneAmplitude(captured, 1000, 22050, 0, 22050);
    EXPECT_GT(atTone, 9000.0);
    EXPECT_LT(offTone, 500.0);

    const auto samples = collector->samples();
    REFERENCE_TIME next = 0;
    std::size_t frames = 0;
    for (const CollectedSample& s : samples) {
        ASSERT_TRUE(s.hasTime);
        EXPECT_EQ(s.start, next);
        frames += s.bytes.size() / 2;
        // Stop times come from the running total, so rounding does not add up. Three samples of
        // 100 frames end at 136054, whereas adding 45351 three times would give 136053.
        EXPECT_EQ(s.stop, static_cast<REFERENCE_TIME>(frames * UNITS / 22050));
        next = s.stop;
    }
    EXPECT_TRUE(samples.front().discontinuity);
}

TEST(PulseDevices, MissingDeviceFailsThePauseNotTheConnection)
{
    SKIP_WITHOUT_PULSE_SERVER();
    const MediaType type = MediaType::pcm(22050, 1, 16);
    {
        FilterGraph graph;
        // The name is not looked up when the filter is made or connected, so the error belongs to
        // the pause.
        auto capture = std::make_shared<PulseCaptureFilter>("no_such_source");
        auto collector = std::make_shared<CollectingRenderer>();
        graph.addFilter(capture, "Audio Capture");
        graph.addFilter(collector, "Collector");
        ASSERT_EQ(graph.connect(capture->output(), collector->input(), &type), S_OK);
        EXPECT_EQ(graph.pause(), PULSE_E_DEVICE_NOT_FOUND);
        EXPECT_EQ(graph.state(), FilterState::Stopped);
    }
    {
        FilterGraph graph;
        auto source
            = std::make_shared<BufferSource>(type, std::vector<std::vector<std::uint8_t>> { { 0, 0 } });
        auto renderer = std::make_shared<PulseRenderer>("no_such_sink");
        graph.addFilter(source, "Source");
        graph.addFilter(renderer, "Renderer");
        ASSERT_EQ(graph.connect(source->output(), renderer->input()), S_OK);
        EXPECT_EQ(graph.pause(), PULSE_E_DEVICE_NOT_FOUND);
        EXPECT_EQ(graph.state(), FilterState::Stopped);
    }
}
