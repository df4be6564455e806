/*
 * Drives the stub renderer through a harness that pushes small PCM buffers in on one side while
 * readFrom takes converted bytes out on the other. Both sides meet in the stub's bounded queue, so
 * the tests check order, blocking, end of stream and what a stop does to waiting threads. Where
 * one side may block, it runs in std::async and the test waits at most five seconds for its
 * result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <vector>

#include "dub/KStubFilter.h"
#include "platform/media/MediaEvent.h"
#include "platform/media/testing/FilterHarness.h"

using namespace zavrec;
using namespace media;
using namespace media_testing;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes words(std::initializer_list<std::int16_t> samples)
{
    Bytes out(samples.size() * 2);
    std::memcpy(out.data(), std::data(samples), out.size());
    return out;
}

struct Read {
    HRESULT hr = E_FAIL;
    Bytes bytes;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
};

Read readFrom(KStubFilter& stub, std::size_t room, std::stop_token token = {})
{
    Read r;
    Bytes buffer(room);
    // Starts nonzero so that a readBuffer that left the length unset would show up as 99 stray
    // bytes.
    std::size_t length = 99;
    r.hr = stub.readBuffer(buffer, length, r.start, r.stop, token);
    buffer.resize(length);
    r.bytes = buffer;
    return r;
}

// A stub renderer fed from the test's own thread with 22050 Hz mono 16-bit buffers.
class StubFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub = std::make_shared<KStubFilter>();
        ASSERT_EQ(harness.attach(stub, MediaType::pcm(22050, 1, 16), { 4, 4096 }), S_OK);
        // Comes after attach, which settles the input format, and before run, after which the
        // tests push buffers.
        stub->prepareResampler();
        ASSERT_EQ(harness.run(), S_OK);
    }

    bool hasComplete()
    {
        for (const MediaEvent& e : harness.takeEvents())
            if (e.code == EC_COMPLETE)
                return true;
        return false;
    }

    FilterHarness harness;
    std::shared_ptr<KStubFilter> stub;
};

} // namespace

TEST_F(StubFixture, QueuesConvertedBuffersAndHandsThemOutInOrder)
{
    ASSERT_EQ(harness.push(words({ 1, 2 }), 0, 100), S_OK);
    ASSERT_EQ(harness.push(words({ 3 }), 100, 200), S_OK);
    EXPECT_EQ(stub->queuedCount(), 2u);

    const Read first = readFrom(*stub, 1000);
    EXPECT_EQ(first.hr, S_OK);
    // Each input sample comes out as four equal 16-bit values, so these two samples (4 bytes)
    // become 16 bytes.
    EXPECT_EQ(first.bytes, words({ 1, 1, 1, 1, 2, 2, 2, 2 }));
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.stop, 100);

    // A buffer larger than the room offered goes out in pieces; nothing is lost or refused.
    const Read head = readFrom(*stub, 6);
    EXPECT_EQ(head.hr, S_OK);
    // Sample 3 converts to 8 bytes; room for 6 takes three values and leaves one for the next
    // read.
    EXPECT_EQ(head.bytes, words({ 3, 3, 3 }));
    const Read tail = readFrom(*stub, 6);
    EXPECT_EQ(tail.bytes, words({ 3 }));
    // The remainder still carries the start time of the buffer it was cut from.
    EXPECT_EQ(tail.start, 100);
    EXPECT_EQ(stub->queuedCount(), 0u);
}

TEST_F(StubFixture, AFullQueueHoldsTheDecoderUntilABufferIsRead)
{
    // The sample value is the buffer's index, so the read below can tell that the oldest buffer
    // left first.
    for (std::size_t i = 0; i < KStubFilter::kQueueLimit; ++i)
        ASSERT_EQ(harness.push(words({ static_cast<std::int16_t>(i) })), S_OK);
    EXPECT_EQ(stub->queuedCount(), KStubFilter::kQueueLimit);

    auto blocked = std::async(std::launch::async, [&] { return harness.push(words({ 500 })); });
    // Without this wait the timeout check below could pass merely because the other thread had not
    // reached its push yet.
    ASSERT_TRUE(stub->waitForBlockedWriter(5s));
    EXPECT_EQ(blocked.wait_for(0s), std::future_status::timeout);

    EXPECT_EQ(readFrom(*stub, 100).bytes, words({ 0, 0, 0, 0 }));
    ASSERT_EQ(blocked.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(blocked.get(), S_OK);
    // The read freed one place and the blocked push took it, so the queue is full again.
    EXPECT_EQ(stub->queuedCount(), KStubFilter::kQueueLimit);

    // Emptying the queue makes room at once.
    stub->clearQueue();
    EXPECT_EQ(stub->queuedCount(), 0u);
    EXPECT_EQ(harness.push(words({ 9 })), S_OK);
    EXPECT_EQ(readFrom(*stub, 100).bytes, words({ 9, 9, 9, 9 }));
}

TEST_F(StubFixture, ReportsCompletionOnlyOnceTheQueueIsReadEmpty)
{
    ASSERT_EQ(harness.push(words({ 1 })), S_OK);
    ASSERT_EQ(harness.push(words({ 2 })), S_OK);
    ASSERT_EQ(harness.endOfStream(), S_OK);
    EXPECT_EQ(readFrom(*stub, 100).bytes, words({ 1, 1, 1, 1 }));
    // One buffer is still queued, so the end of stream received above must stay pending.
    EXPECT_FALSE(hasComplete());

    EXPECT_EQ(readFrom(*stub, 100).bytes, words({ 2, 2, 2, 2 }));
    EXPECT_TRUE(harness.waitForEvent(EC_COMPLETE, 5s));
}

TEST_F(StubFixture, AnEndOfStreamLeftOverFromAStoppedStreamDoesNotDropTheNext)
{
    ASSERT_EQ(harness.push(words({ 1 })), S_OK);
    ASSERT_EQ(harness.endOfStream(), S_OK);
    ASSERT_EQ(harness.stop(), S_OK);
    // The stop discards the unread buffer, and the completion that was waiting for it must not
    // carry over into the next run.
    EXPECT_EQ(stub->queuedCount(), 0u);

    ASSERT_EQ(harness.run(), S_OK);
    ASSERT_EQ(harness.push(words({ 4 })), S_OK);
    EXPECT_EQ(readFrom(*stub, 100).bytes, words({ 4, 4, 4, 4 }));
    ASSERT_EQ(harness.endOfStream(), S_OK);
    EXPECT_TRUE(harness.waitForEvent(EC_COMPLETE, 5s));
}

TEST_F(StubFixture, AfterAStopBuffersAreTakenAgainFromPausedOn)
{
    ASSERT_EQ(harness.stop(), S_OK);
    ASSERT_EQ(harness.pause(), S_OK);
    // The decoder upstream starts sending as the graph pauses, before Run reaches the stub.
    ASSERT_EQ(harness.source().push(words({ 6 }), -1, -1), S_OK);
    // The earlier stop must not leave the stub refusing buffers until it runs again.
    EXPECT_EQ(stub->queuedCount(), 1u);
}

TEST_F(StubFixture, GivesNothingWhileStoppedAndWakesWaitersOnStop)
{
    auto reader = std::async(std::launch::async, [&] { return readFrom(*stub, 100); });
    // Holds whether the reader is already waiting or has not started yet; in both cases it must
    // come back empty after the stop.
    EXPECT_EQ(reader.wait_for(0s), std::future_status::timeout);
    ASSERT_EQ(harness.stop(), S_OK);
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    const Read woken = reader.get();
    EXPECT_EQ(woken.hr, S_OK);
    EXPECT_TRUE(woken.bytes.empty());

    const Read stopped = readFrom(*stub, 100);
    EXPECT_EQ(stopped.hr, S_OK);
    EXPECT_TRUE(stopped.bytes.empty());
}

TEST_F(StubFixture, AReaderWaitingForDataWakesOnItsStopToken)
{
    std::stop_source source;
    // The source is declared before the future, whose destructor waits for the thread, so the
    // token's source outlives the reader.
    auto reader = std::async(std::launch::async, [&] { return readFrom(*stub, 100, source.get_token()); });
    source.request_stop();
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(reader.get().bytes.empty());
}

TEST(KStubFilterTest, AnUnconnectedStubGivesNoBytesAndNoTimes)
{
    KStubFilter stub;
    const Read r = readFrom(stub, 100);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_TRUE(r.bytes.empty());
    // Read starts its times at 0, so the -1 values can only have been set by readBuffer.
    EXPECT_EQ(r.start, -1);
    EXPECT_EQ(r.stop, -1);
}

TEST(KStubFilterTest, TakesAnyPcmAndNothingElse)
{
    KStubFilter stub;
    EXPECT_EQ(stub.input().checkMediaType(MediaType::pcm(8000, 1, 8)), S_OK);
    EXPECT_EQ(stub.input().checkMediaType(MediaType::pcm(48000, 2, 16)), S_OK);
    EXPECT_NE(stub.input().checkMediaType(MediaType::stream(STREAM_SUBTYPE_WAVE)), S_OK);
    MediaType adpcm = MediaType::pcm(22050, 1, 16);
    // Only the subtype differs from the type the fixture connects with, so the refusal must come
    // from the subtype check.
    adpcm.subtype = WAVE_FORMAT_ADPCM;
    EXPECT_NE(stub.input().checkMediaType(adpcm), S_OK);
}
