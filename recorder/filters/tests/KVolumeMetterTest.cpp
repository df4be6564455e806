/*
 * Drives a KVolumeMetter inside a filter harness and checks the levels, peak, volume and position
 * it gives for known 16-bit samples. Each MeterRig ties a meter, its harness and a LevelSink
 * together. Samples pushed into a running harness pass through to its output, while the meter
 * reports one mean level per 100 ms of audio to the sink from a thread of its own. Tests therefore
 * wait on the sink before they read levels. With a manual clock they also wait until the level
 * thread is blocked on it before moving time.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "filters/KVolumeMetter.h"
#include "platform/media/testing/FilterHarness.h"
#include "testing/RiffBuilder.h"

using namespace zavrec;
using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;

namespace {

// REFERENCE_TIME counts units of 100 ns, so this is 100 ms: the time between two levels, or 2205
// samples at 22050 Hz mono.
constexpr REFERENCE_TIME kWindow = 1'000'000;

// Keeps the levels it is sent; tests wait for a count with a limit.
class LevelSink : public IVolumeEvent {
public:
    HRESULT onVolumeChanged(double level) override
    {
        {
            // The inner scope releases the mutex before the notify, so a woken test does not block
            // on it at once.
            std::lock_guard lock(fMutex);
            fLevels.push_back(level);
        }
        fChanged.notify_all();
        return S_OK;
    }

    // Returns false on timeout. It is satisfied by more than count levels, so a test that needs an
    // exact number has to compare the size as well.
    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, timeout, [&] { return fLevels.size() >= count; });
    }

    // Returns a copy made under the lock, because the level thread may still be appending.
    std::vector<double> levels()
    {
        std::lock_guard lock(fMutex);
        return fLevels;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<double> fLevels;
};

// The sign flips but the magnitude stays the same, so the mean magnitude of any stretch equals the
// amplitude, wherever the windows are cut.
std::vector<std::int16_t> alternating(std::size_t count, std::int16_t amplitude)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(i % 2 ? -amplitude : amplitude);
    return samples;
}

struct MeterRig {
    explicit MeterRig(HarnessClock clock = HarnessClock::None, MediaType type = MediaType::pcm(22050, 1, 16))
        : harness(clock)
        , meter(std::make_shared<KVolumeMetter>())
    {
        meter->setVolumeEvent(&sink);
        // Kept rather than asserted: a constructor cannot use ASSERT_EQ, and the format test
        // expects some attachments to fail.
        attached = harness.attach(meter, type, { 4, 1 << 16 });
    }

    // The sink outlives the meter and its level thread, as the recorder does.
    LevelSink sink;
    // Members are destroyed in reverse order, so the meter reference goes first, then the harness,
    // and the sink last; keep the sink declared above both.
    FilterHarness harness;
    std::shared_ptr<KVolumeMetter> meter;
    HRESULT attached = E_FAIL;
};

TEST(VolumeMetterTest, GivesOneLevelPerHundredMillisecondsOfAudio)
{
    struct Case {
        const char* name;
        MediaType type;
        std::vector<std::size_t> pieces; // samples per push, all channels counted
        std::size_t levels;
    };
    // In the second case 3000 + 1410 = 4410 samples, exactly two windows. In stereo a window is
    // 8820 samples over both channels, so 8819 more leave the second window one short and only one
    // level comes.
    const Case cases[] = {
        // 3000 samples give one window of 2205 and carry 795 into the next.
        { "22050 mono, carried over", MediaType::pcm(22050, 1, 16), { 3000 }, 1 },
        { "22050 mono, carry completed", MediaType::pcm(22050, 1, 16), { 3000, 1410 }, 2 },
        { "44100 mono", MediaType::pcm(44100, 1, 16), { 4410 * 3 }, 3 },
        { "44100 stereo", MediaType::pcm(44100, 2, 16), { 8820, 8819 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterRig rig(HarnessClock::None, c.type);
        ASSERT_EQ(rig.attached, S_OK);
        ASSERT_EQ(rig.harness.run(), S_OK);
        std::vector<std::int16_t> all;
        for (std::size_t n : c.pieces) {
            const auto piece = alternating(n, 1000);
            all.insert(all.end(), piece.begin(), piece.end());
            ASSERT_EQ(rig.harness.pushPcm16(piece), S_OK);
        }
        ASSERT_TRUE(rig.sink.waitForCount(c.levels));
        // The wait lets surplus levels through; pausing first makes the exact comparison below
        // able to catch them.
        ASSERT_EQ(rig.harness.pause(), S_OK); // nothing more can come once paused
        EXPECT_EQ(rig.sink.levels(), std::vector<double>(c.levels, 1000.0));
        double peak = 0;
        EXPECT_EQ(rig.meter->getPeakLevel(&peak), S_OK);
        EXPECT_EQ(peak, 1000.0);
        // The audio passes unchanged.
        EXPECT_EQ(rig.harness.output().allBytes(), testing_support::pcmBytes(all));
    }
}

TEST(VolumeMetterTest, LevelIsTheMeanOfTheWindowAndThePeakTheLargestMagnitude)
{
    MeterRig rig;
    ASSERT_EQ(rig.harness.run(), S_OK);
    // Two full-scale samples among 2205 give a mean of 65535 / 2205, about 29.72. The magnitude of
    // -32768 does not fit in 16 bits, so the expected peak of 32768 needs a wider type.
    std::vector<std::int16_t> window(2205, 0);
    window[0] = -32768;
    window[1] = 32767;
    ASSERT_EQ(rig.harness.pushPcm16(window), S_OK);
    ASSERT_TRUE(rig.sink.waitForCount(1));
    EXPECT_DOUBLE_EQ(rig.sink.levels()[0], (32768.0 + 32767.0) / 2205.0);
    double peak = 0;
    rig.meter->getPeakLevel(&peak);
    EXPECT_EQ(peak, 32768.0);

    // The volume is the running sum of the window in progress.
    ASSERT_EQ(rig.harness.pushPcm16(std::vector<std::int16_t>(10, -300)), S_OK);
    // The first push filled its window exactly, so the sum starts again from zero: 10 samples of
    // magnitude 300 give 3000, not divided by any count.
    double volume = 0;
    EXPECT_EQ(rig.meter->getVolume(&volume), S_OK);
    EXPECT_EQ(volume, 3000.0);
}

TEST(VolumeMetterTest, EachMeterKeepsItsOwnPeak)
{
    MeterRig first;
    ASSERT_EQ(first.harness.run(), S_OK);
    // 100 samples are far less than a window, so the peak has to be up to date before any level is
    // due.
    ASSERT_EQ(first.harness.pushPcm16(alternating(100, 5000)), S_OK);

    // Built after the first meter has its peak: a peak shared between meters would read 5000 here
    // instead of 0.
    MeterRig second;
    double peak = -1;
    second.meter->getPeakLevel(&peak);
    EXPECT_EQ(peak, 0.0);
    ASSERT_EQ(second.harness.run(), S_OK);
    ASSERT_EQ(second.harness.pushPcm16(alternating(100, 700)), S_OK);
    second.meter->getPeakLevel(&peak);
    EXPECT_EQ(peak, 700.0);
    first.meter->getPeakLevel(&peak);
    EXPECT_EQ(peak, 5000.0);
}

TEST(VolumeMetterTest, LevelsArePacedByTheGraphClock)
{
    MeterRig rig(HarnessClock::Manual);
    ASSERT_EQ(rig.harness.run(), S_OK);
    ASSERT_EQ(rig.harness.pushPcm16(alternating(2205 * 3, 1000)), S_OK);

    // The first window is due at once; the second only when the clock reaches 100 ms.
    ASSERT_TRUE(rig.sink.waitForCount(1));
    // A waiter on the clock shows that the level thread has gone on to the second window and is
    // held there, so the count of one is not just read too early.
    ASSERT_TRUE(rig.harness.clock()->waitForWaiters(1, 5s));
    EXPECT_EQ(rig.sink.levels().size(), 1u);

    // Leaves the clock 100 ns short of the second window's time; the advance by 1 below reaches
    // it.
    rig.harness.advanceClock(kWindow - 1);
    ASSERT_TRUE(rig.harness.clock()->waitForWaiters(1, 5s));
    rig.harness.advanceClock(1);
    ASSERT_TRUE(rig.sink.waitForCount(2));
    ASSERT_TRUE(rig.harness.clock()->waitForWaiters(1, 5s));
    EXPECT_EQ(rig.sink.levels().size(), 2u);

    rig.harness.advanceClock(kWindow);
    ASSERT_TRUE(rig.sink.waitForCount(3));
}

TEST(VolumeMetterTest, LevelsWaitWhilePausedAndFollowWhenRunningAgain)
{
    MeterRig rig(HarnessClock::Manual);
    ASSERT_EQ(rig.harness.run(), S_OK);
    ASSERT_EQ(rig.harness.pushPcm16(alternating(2205 * 2, 1000)), S_OK);
    ASSERT_TRUE(rig.sink.waitForCount(1));
    // The pause must interrupt a level thread that is already waiting for its time, so the test
    // first makes sure that it is.
    ASSERT_TRUE(rig.harness.clock()->waitForWaiters(1, 5s));

    ASSERT_EQ(rig.harness.pause(), S_OK);
    // Once pause returns the level thread has let go of the clock and reports nothing.
    EXPECT_EQ(rig.harness.clock()->waiterCount(), 0);
    // Five seconds, far beyond the second window's time, so a level still tied to the clock would
    // show up.
    rig.harness.advanceClock(50 * kWindow);
    EXPECT_EQ(rig.sink.levels().size(), 1u);

    // Running again continues the stream time where the pause left it: the second window is
    // due 100 ms later.
    ASSERT_EQ(rig.harness.run(), S_OK);
    ASSERT_TRUE(rig.harness.clock()->waitForWaiters(1, 5s));
    EXPECT_EQ(rig.sink.levels().size(), 1u);
    rig.harness.advanceClock(kWindow);
    ASSERT_TRUE(rig.sink.waitForCount(2));
}

TEST(VolumeMetterTest, PositionFollowsTheSampleTimesPlusTheOffsets)
{
    MeterRig rig;
    double position = 0;
    EXPECT_EQ(rig.meter->getPosition(&position), S_OK);
    EXPECT_EQ(position, -1.0);

    ASSERT_EQ(rig.harness.run(), S_OK);
    ASSERT_EQ(rig.harness.pushPcm16(alternating(2205, 10)), S_OK); // 0 .. 100 ms
    rig.meter->getPosition(&position);
    EXPECT_DOUBLE_EQ(position, 0.0);
    rig.meter->addPositionOffset(500.0);
    rig.meter->addPositionOffset(250.0);
    // The position is the start of the latest buffer, not its end, and the offsets add up: 100 +
    // 500 + 250 = 850 ms.
    ASSERT_EQ(rig.harness.pushPcm16(alternating(2205, 10)), S_OK); // starts at 100 ms
    rig.meter->getPosition(&position);
    EXPECT_DOUBLE_EQ(position, 850.0);

    EXPECT_EQ(rig.meter->getPosition(nullptr), E_POINTER);
    EXPECT_EQ(rig.meter->getVolume(nullptr), E_POINTER);
    EXPECT_EQ(rig.meter->setVolumeEvent(nullptr), E_POINTER);
}

TEST(VolumeMetterTest, AcceptsOnly16BitPcmAtTheCaptureRates)
{
    struct Case {
        MediaType type;
        bool accepted;
    };
    // Each refused type departs from an accepted one in a single property: the rate in one, the
    // sample size in the other.
    const Case cases[] = {
        { MediaType::pcm(22050, 1, 16), true },
        { MediaType::pcm(44100, 2, 16), true },
        { MediaType::pcm(16000, 1, 16), false },
        { MediaType::pcm(22050, 1, 8), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.describe());
        MeterRig rig(HarnessClock::None, c.type);
        EXPECT_EQ(succeeded(rig.attached), c.accepted);
    }
}

} // namespace
