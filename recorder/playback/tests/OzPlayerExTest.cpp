#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <utility>

#include "platform/media/ffmpeg/FfmpegFilterResult.h"
#include "platform/media/ffmpeg/tests/FileFixtures.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "playback/OzPlayerEx.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;
using file_fixtures::asSamples;
using file_fixtures::ramp;
using file_fixtures::slice;
using zavrec::KSegmentList;
using zavrec::dshow::OzPlayerEx;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kRate = 22050;
constexpr REFERENCE_TIME kSecond = UNITS;

// What the players report, with bounded waits.
class Reports : public zavrec::IGraphCompletedEvent, public zavrec::IGraphErrorCallback {
public:
    void onGraphCompleted(std::uint8_t graphId) override
    {
        std::function<void()> then;
        {
            std::lock_guard lock(fMutex);
            fCompleted.push_back(graphId);
            then = std::exchange(fThen, nullptr);
        }
        fChanged.notify_all();
        if (then)
            then();
    }
    // Runs inside the next completion, on the reporting thread, as a client's handler would.
    void whenCompleted(std::function<void()> then)
    {
        std::lock_guard lock(fMutex);
        fThen = std::move(then);
    }
    void onGraphError(HRESULT hr, const std::string&) override
    {
        std::lock_guard lock(fMutex);
        fErrors.push_back(hr);
    }
    bool waitForCompletions(std::size_t count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, timeout, [&] { return fCompleted.size() >= count; });
    }
    std::vector<std::uint8_t> completed()
    {
        std::lock_guard lock(fMutex);
        return fCompleted;
    }
    std::vector<HRESULT> errors()
    {
        std::lock_guard lock(fMutex);
        return fErrors;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<std::uint8_t> fCompleted;
    std::vector<HRESULT> fErrors;
    std::function<void()> fThen;
};

std::vector<std::int16_t> join(std::initializer_list<std::vector<std::int16_t>> parts)
{
    std::vector<std::int16_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::size_t at(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate);
}

struct PlayerTest : ::testing::Test {
    fs::path dir = testing_support::TestEnvironment::makeScratchDir("player");
    fs::path file = dir / "seven.wav";
    std::vector<std::int16_t> pcm = ramp(at(7));
    Reports reports;
    KSegmentList segments;
    std::vector<std::shared_ptr<CollectingRenderer>> renderers;
    // Renderers that play as fast as they are fed, or in real time.
    bool realTime = false;

    void SetUp() override { testing_support::writePcmWav(file, kRate, 1, pcm); }

    std::unique_ptr<OzPlayerEx> makePlayer(std::uint8_t id, bool withCuts)
    {
        auto player = std::make_unique<OzPlayerEx>(id, &reports);
        player->setErrorCallback(&reports);
        if (withCuts)
            player->setSegments(&segments);
        player->setRendererFactory([this] {
            auto r = std::make_shared<CollectingRenderer>();
            r->setFollowsClock(realTime);
            renderers.push_back(r);
            return r;
        });
        return player;
    }

    std::vector<std::int16_t> played(std::size_t renderer = 0)
    {
        return renderer < renderers.size() ? asSamples(renderers[renderer]->allBytes())
                                           : std::vector<std::int16_t> {};
    }
};

} // namespace

// The main player skips the cuts, the clip player plays everything; each reports one
// completion with its identifier and releases the file. A second playback after one that ran
// to its end skips the cuts again.
TEST_F(PlayerTest, EachPlayerPlaysItsPartsAndCompletesOnce)
{
    segments.add(2 * kSecond, 3 * kSecond);
    segments.add(5 * kSecond, 6 * kSecond);
    const auto withoutCuts
        = join({ slice(pcm, 0, at(2)), slice(pcm, at(3), at(5)), slice(pcm, at(6), at(7)) });
    struct Case {
        const char* name;
        std::uint8_t id;
        bool cuts;
        std::vector<std::int16_t> expected;
    };
    const Case cases[] = {
        { "main", OzPlayerEx::kMainPlayer, true, withoutCuts },
        { "clip", OzPlayerEx::kClipPlayer, false, pcm },
    };
    std::size_t completions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = makePlayer(c.id, c.cuts);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const std::size_t renderer = renderers.size();
            ASSERT_EQ(player->initPlayback(file, round == 0), S_OK);
            if (round == 1) {
                ASSERT_EQ(player->startPlayback(0), S_OK);
            }
            ASSERT_TRUE(reports.waitForCompletions(++completions));
            EXPECT_EQ(played(renderer), c.expected);
            EXPECT_TRUE(player->graph().filters().empty()) << "the file was not released";
            EXPECT_EQ(reports.completed().back(), c.id);
        }
    }
    EXPECT_EQ(reports.completed(), (std::vector<std::uint8_t> { 0, 0, 1, 1 }));
    EXPECT_TRUE(reports.errors().empty());
}

// Where playback begins, for starts and seeks into, before, between and after the cuts.
TEST_F(PlayerTest, StartsAndSeeksAreMovedOutOfCuts)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> cuts;
        bool seek; // setPlaybackPosition, then continuePlaying; else startPlayback
        double from;
        std::vector<std::pair<double, double>> expected;
    };
    const Case cases[] = {
        { "a cut at the start", { { 0, 1 }, { 5, 6 } }, false, 0, { { 1, 5 }, { 6, 7 } } },
        { "seek into the first cut", { { 2, 3 }, { 5, 6 } }, true, 2.5, { { 3, 5 }, { 6, 7 } } },
        { "seek after both cuts", { { 2, 3 }, { 5, 6 } }, true, 6.5, { { 6.5, 7 } } },
        { "seek to the end", { { 2, 3 }, { 5, 6 } }, true, 7, {} },
        { "start inside the second cut", { { 2, 3 }, { 5, 6 } }, false, 5.5, { { 6, 7 } } },
        { "start between the cuts", { { 2, 3 }, { 5, 6 } }, false, 4, { { 4, 5 }, { 6, 7 } } },
        { "a negative start", { { 2, 3 } }, false, -1, { { 0, 2 }, { 3, 7 } } },
        { "cuts that touch", { { 2, 3 }, { 3, 4 } }, false, 0, { { 0, 2 }, { 4, 7 } } },
        { "a reversed cut is refused", { { 2, 3 }, { 5, 4 } }, false, 0, { { 0, 2 }, { 3, 7 } } },
    };
    std::size_t completions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        segments.clear();
        for (const auto& [s, e] : c.cuts)
            segments.add(static_cast<REFERENCE_TIME>(s * kSecond), static_cast<REFERENCE_TIME>(e * kSecond));
        auto player = makePlayer(OzPlayerEx::kMainPlayer, true);
        const std::size_t renderer = renderers.size();
        ASSERT_EQ(player->initPlayback(file, false), S_OK);
        const auto from = static_cast<REFERENCE_TIME>(c.from * kSecond);
        if (c.seek) {
            ASSERT_EQ(player->setPlaybackPosition(from), S_OK);
            ASSERT_EQ(player->continuePlaying(), S_OK);
        } else {
            ASSERT_EQ(player->startPlayback(from), S_OK);
        }
        ASSERT_TRUE(reports.waitForCompletions(++completions));
        std::vector<std::int16_t> expected;
        for (const auto& [s, e] : c.expected) {
            const auto part = slice(pcm, at(s), at(e));
            expected.insert(expected.end(), part.begin(), part.end());
        }
        EXPECT_EQ(played(renderer), expected);
    }
    EXPECT_TRUE(reports.errors().empty());
}

TEST_F(PlayerTest, SeekIntoACutReportsThePositionAfterIt)
{
    segments.add(2 * kSecond, 3 * kSecond);
    auto player = makePlayer(OzPlayerEx::kMainPlayer, true);
    ASSERT_EQ(player->initPlayback(file, false), S_OK);
    ASSERT_EQ(player->setPlaybackPosition(kSecond * 5 / 2), S_OK);
    REFERENCE_TIME position = 0;
    ASSERT_EQ(player->getPlaybackPosition(position), S_OK);
    EXPECT_EQ(position, 3 * kSecond);
}

// A player that plays refuses a new file and goes on with the old one; stopping it releases
// the file without a completion.
TEST_F(PlayerTest, NewFileWhilePlayingIsRefusedAndStopReportsNothing)
{
    realTime = true;
    const fs::path other = dir / "other.wav";
    testing_support::writePcmWav(other, kRate, 1, ramp(at(1)));
    auto player = makePlayer(OzPlayerEx::kMainPlayer, true);
    ASSERT_EQ(player->initPlayback(file, true), S_OK);
    ASSERT_TRUE(renderers.at(0)->waitForSamples(1, 5s));

    EXPECT_EQ(player->initPlayback(other, true), S_FALSE);
    EXPECT_TRUE(player->graph().findFilter(file.string())) << "the old file is no longer loaded";
    EXPECT_TRUE(player->isRunning());
    EXPECT_EQ(renderers.size(), 1u);

    EXPECT_EQ(player->pausePlayback(), S_OK);
    EXPECT_EQ(player->initPlayback(other, true), S_FALSE) << "a paused player is not stopped either";
    EXPECT_EQ(player->stopPlayback(), S_OK);
    EXPECT_TRUE(player->graph().filters().empty());

    // The next playback's completion is the first one reported.
    realTime = false;
    ASSERT_EQ(player->initPlayback(other, true), S_OK);
    ASSERT_TRUE(reports.waitForCompletions(1));
    EXPECT_EQ(reports.completed(), std::vector<std::uint8_t> { 0 });
    EXPECT_EQ(played(1), ramp(at(1)));
}

TEST_F(PlayerTest, VolumeSetBeforeAFileAppliesToIt)
{
    auto player = makePlayer(OzPlayerEx::kClipPlayer, false);
    EXPECT_EQ(player->setPlaybackVolume(-2000), S_OK);
    ASSERT_EQ(player->initPlayback(file, false), S_OK);
    long volume = 0;
    ASSERT_EQ(renderers.at(0)->getVolume(volume), S_OK);
    EXPECT_EQ(volume, -2000);
    EXPECT_EQ(player->setPlaybackVolume(-20000), E_INVALIDARG);
    EXPECT_EQ(player->setPlaybackVolume(-500), S_OK);
    ASSERT_EQ(renderers.at(0)->getVolume(volume), S_OK);
    EXPECT_EQ(volume, -500);
}

// A file that cannot be played is an error at once; one that breaks while it plays is
// reported and still ends the playback, so nobody waits for a completion for ever.
TEST_F(PlayerTest, BadFilesGiveErrorsNotHangs)
{
    const fs::path cut = dir / "cut.wma";
    file_fixtures::writeWma(cut, kRate, 1, ramp(at(3)));
    fs::resize_file(cut, fs::file_size(cut) / 2);
    testing_support::writeFileBytes(dir / "text.wav", { 'h', 'e', 'l', 'l', 'o' });
    struct Case {
        const char* name;
        fs::path file;
        HRESULT expected;
    };
    const Case cases[] = {
        { "missing", dir / "missing.wav", HRESULT_FROM_WIN32(2) },
        { "not a sound file", dir / "text.wav", VFW_E_UNKNOWN_FILE_TYPE },
        { "cut off", cut, VFW_E_INVALID_FILE_FORMAT },
    };
    auto player = makePlayer(OzPlayerEx::kMainPlayer, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player->initPlayback(c.file, true), c.expected);
        EXPECT_TRUE(player->graph().filters().empty());
    }
    EXPECT_TRUE(reports.completed().empty());

    const fs::path breaking = dir / "breaking.wma";
    file_fixtures::writeWma(breaking, kRate, 1, ramp(at(3)));
    ASSERT_EQ(player->initPlayback(breaking, false), S_OK);
    fs::resize_file(breaking, fs::file_size(breaking) * 2 / 3);
    ASSERT_EQ(player->startPlayback(0), S_OK);
    ASSERT_TRUE(reports.waitForCompletions(1));
    EXPECT_EQ(reports.errors(), std::vector<HRESULT> { VFW_E_INVALID_FILE_FORMAT });
    EXPECT_EQ(reports.completed(), std::vector<std::uint8_t> { 0 });
    EXPECT_TRUE(player->graph().filters().empty()) << "the broken file is still held";
}

// A client may start the next playback from inside the completion that ends a failed one
// (an auto-player does); the new playback is not stopped by the failure's clean-up.
TEST_F(PlayerTest, NextPlaybackStartedInsideAnErrorsCompletionPlaysOn)
{
    const fs::path breaking = dir / "breaking.wma";
    file_fixtures::writeWma(breaking, kRate, 1, ramp(at(3)));
    auto player = makePlayer(OzPlayerEx::kMainPlayer, true);
    ASSERT_EQ(player->initPlayback(breaking, false), S_OK);
    fs::resize_file(breaking, fs::file_size(breaking) * 2 / 3);
    std::promise<HRESULT> next;
    reports.whenCompleted([&] {
        realTime = true; // the next file plays on while the test looks
        next.set_value(player->initPlayback(file, true));
    });
    ASSERT_EQ(player->startPlayback(0), S_OK);
    auto started = next.get_future();
    ASSERT_EQ(started.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(started.get(), S_OK);
    ASSERT_EQ(renderers.size(), 2u);
    EXPECT_TRUE(renderers[1]->waitForSamples(2, 5s)) << "the next playback was stopped";
    EXPECT_TRUE(player->isRunning());
    EXPECT_EQ(reports.errors(), std::vector<HRESULT> { VFW_E_INVALID_FILE_FORMAT });
    EXPECT_EQ(player->stopPlayback(), S_OK);
}
