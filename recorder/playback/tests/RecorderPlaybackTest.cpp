#include <gtest/gtest.h>

#include "component/KVoiceRecorder.h"
#include "platform/com/Com.h"
#include "platform/media/ffmpeg/FfmpegFilterResult.h"
#include "platform/media/ffmpeg/RenderFile.h"
#include "platform/media/ffmpeg/tests/FileFixtures.h"
#include "platform/media/testing/CollectingRenderer.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"
#include "testing/recorder/InProcessRecorderTest.h"
#include "testing/recorder/WithoutFfmpeg.h"
#include "zavrec/ZavRecErrors.h"

using namespace zavrec;
using file_fixtures::asSamples;
using file_fixtures::ramp;
using file_fixtures::slice;
using platform::com::ComBstr;
using platform::com::ComPtr;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSecond = 10'000'000;

// The recorder's players as a client reaches them, playing into collecting renderers.
class RecorderPlaybackTest : public testing_support::InProcessRecorderTest {
protected:
    void SetUp() override
    {
        testing_support::writePcmWav(fFile, 22050, 1, fPcm);
        media::setDefaultAudioRendererFactory([this] {
            auto r = std::make_shared<media_testing::CollectingRenderer>();
            r->setFollowsClock(fRealTime);
            std::lock_guard lock(fMutex);
            fRenderers.push_back(r);
            return r;
        });
        ASSERT_NO_FATAL_FAILURE(createRecorder());
    }

    void TearDown() override
    {
        fPoint->Unadvise(fCookie);
        fRecorder = nullptr;
        media::setDefaultAudioRendererFactory({});
    }

    std::vector<std::int16_t> played(std::size_t index)
    {
        std::lock_guard lock(fMutex);
        return index < fRenderers.size() ? asSamples(fRenderers[index]->allBytes())
                                         : std::vector<std::int16_t> {};
    }

    std::vector<DISPID> eventIds()
    {
        std::vector<DISPID> ids;
        for (const auto& e : fSink->events())
            ids.push_back(e.dispId);
        return ids;
    }

    fs::path fFile = testing_support::TestEnvironment::makeScratchDir("rec") / "seven.wav";
    std::vector<std::int16_t> fPcm = ramp(22050 * 7);
    bool fRealTime = false;
    std::mutex fMutex;
    std::vector<std::shared_ptr<media_testing::CollectingRenderer>> fRenderers;
};

// Without FFmpeg neither player can open a file: each says so at once with the component's own
// code, for which the client has a sentence, and no event follows.
TEST_F(RecorderPlaybackTest, WithoutFfmpegThePlayersSaySoWithTheComponentsOwnCode)
{
    if (!testing_support::runningWithoutFfmpeg())
        return;
    const std::pair<const char*, HRESULT (IVoiceRecorder::*)(BSTR, std::int32_t)> players[] = {
        { "main player", &IVoiceRecorder::initPlayback },
        { "clip player", &IVoiceRecorder::clipInitPlayback },
    };
    for (const auto& [name, init] : players) {
        SCOPED_TRACE(name);
        for (const std::int32_t autoPlay : { 0, 1 })
            EXPECT_EQ(((*fRecorder).*init)(ComBstr(fFile.string()).get(), autoPlay), ZAVREC_E_FFMPEG_LOAD);
    }
    EXPECT_TRUE(eventIds().empty());
}

} // namespace

// A generated 7 s recording with cuts [2 s, 3 s) and [5 s, 6 s): the main player plays
// exactly 0-2 s, 3-5 s and 6-7 s, the clip player all of it, each with one completion event.
TEST_F(RecorderPlaybackTest, MainPlayerSkipsTheCutsClipPlayerPlaysAll)
{
    ASSERT_EQ(fRecorder->addSegment(2 * kSecond, 3 * kSecond), S_OK);
    ASSERT_EQ(fRecorder->addSegment(5 * kSecond, 6 * kSecond), S_OK);
    const ComBstr file(fFile.string());

    ASSERT_EQ(fRecorder->initPlayback(file.get(), 1), S_OK);
    ASSERT_TRUE(fSink->waitForEvents(1));
    ASSERT_EQ(fRecorder->clipInitPlayback(file.get(), 1), S_OK);
    ASSERT_TRUE(fSink->waitForEvents(2));

    auto expected = slice(fPcm, 0, 44100);
    for (const auto& part : { slice(fPcm, 66150, 110250), slice(fPcm, 132300, 154350) })
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(played(0), expected);
    EXPECT_EQ(played(1), fPcm);

    // A second main playback, after the first ran to its end, skips the cuts again.
    ASSERT_EQ(fRecorder->initPlayback(file.get(), 1), S_OK);
    ASSERT_TRUE(fSink->waitForEvents(3));
    EXPECT_EQ(played(2), expected);
    EXPECT_EQ(eventIds(),
        (std::vector<DISPID> { _IAudioMixEvents::firePlaybackCompleted,
            _IAudioMixEvents::fireClipPlaybackCompleted, _IAudioMixEvents::firePlaybackCompleted }));
}

TEST_F(RecorderPlaybackTest, ANewFileWhilePlayingIsRefused)
{
    fRealTime = true;
    const ComBstr file(fFile.string());
    ASSERT_EQ(fRecorder->initPlayback(file.get(), 1), S_OK);
    EXPECT_EQ(fRecorder->initPlayback(file.get(), 1), S_FALSE);
    EXPECT_EQ(fRecorder->setPlaybackVolume(-1000), S_OK);
    long volume = 0;
    ASSERT_EQ(fRenderers.at(0)->getVolume(volume), S_OK);
    EXPECT_EQ(volume, -1000);
    EXPECT_EQ(fRecorder->stopPlaybackAndReleaseFile(), S_OK);
    EXPECT_EQ(fRecorder->clipStopPlayback(), S_OK);
    EXPECT_TRUE(fSink->events().empty()) << "a stopped playback reports no completion";
}

// A missing file is an error at once; a file that breaks while it plays is reported as an
// audio error, and the playback still ends with its completion.
TEST_F(RecorderPlaybackTest, ErrorsAreReportedAndEndThePlayback)
{
    const fs::path dir = fFile.parent_path();
    EXPECT_EQ(
        fRecorder->initPlayback(ComBstr((dir / "missing.wav").string()).get(), 1), HRESULT_FROM_WIN32(2));

    const fs::path breaking = dir / "breaking.wma";
    file_fixtures::writeWma(breaking, 22050, 1, ramp(22050 * 2));
    ASSERT_EQ(fRecorder->initPlayback(ComBstr(breaking.string()).get(), 0), S_OK);
    fs::resize_file(breaking, fs::file_size(breaking) / 2);
    ASSERT_EQ(fRecorder->startPlayback(0), S_OK);
    ASSERT_TRUE(fSink->waitForEvents(2));
    const auto events = fSink->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].dispId, _IAudioMixEvents::fireAudioError);
    EXPECT_EQ(
        events[0].arguments.at(0).toInt64(), std::optional<std::int64_t>(media::VFW_E_INVALID_FILE_FORMAT));
    EXPECT_EQ(events[1].dispId, _IAudioMixEvents::firePlaybackCompleted);
}

// A WMA file whose header states no packet size, or whose packets are noise, cannot be played:
// both players refuse it at once, as the conversions do, instead of starting and failing
// later by an event. Nothing is reported for the refused files, and the good file still plays.
TEST_F(RecorderPlaybackTest, DamagedWmaFilesAreRefusedAtOnce)
{
    const fs::path dir = fFile.parent_path();
    const fs::path whole = dir / "whole.wma";
    file_fixtures::writeWma(whole, 22050, 1, ramp(22050 * 2));
    const testing_support::Bytes bytes = testing_support::readFileBytes(whole);
    struct Case {
        const char* name;
        testing_support::Bytes file;
        HRESULT expected;
    } cases[] = {
        { "packet size 0", file_fixtures::withAsfPacketSize(bytes, 0), media::VFW_E_UNKNOWN_FILE_TYPE },
        { "packets of noise", file_fixtures::withNoisePackets(bytes), media::VFW_E_INVALID_FILE_FORMAT },
    };
    const std::pair<const char*, HRESULT (IVoiceRecorder::*)(BSTR, std::int32_t)> players[] = {
        { "main player", &IVoiceRecorder::initPlayback },
        { "clip player", &IVoiceRecorder::clipInitPlayback },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bad = dir / "bad.wma";
        testing_support::writeFileBytes(bad, c.file);
        for (const auto& [name, init] : players) {
            SCOPED_TRACE(name);
            for (const std::int32_t autoPlay : { 0, 1 })
                EXPECT_EQ(((*fRecorder).*init)(ComBstr(bad.string()).get(), autoPlay), c.expected);
        }
    }
    for (const auto& [name, init] : players)
        ASSERT_EQ(((*fRecorder).*init)(ComBstr(whole.string()).get(), 1), S_OK) << name;
    ASSERT_TRUE(fSink->waitForEvents(2));
    std::vector<DISPID> ids = eventIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids,
        (std::vector<DISPID> {
            _IAudioMixEvents::firePlaybackCompleted, _IAudioMixEvents::fireClipPlaybackCompleted }));
}
