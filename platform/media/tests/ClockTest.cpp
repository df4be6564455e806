/*
 * Checks the waiting contract of both clocks: waitUntil returns true once the time is reached and
 * false when its stop token is triggered. The waits run on a second thread, and limits on the
 * futures turn a missed wake-up into a failed assertion.
 */
#include <gtest/gtest.h>

#include <future>

#include "platform/media/ManualClock.h"
#include "platform/media/RealClock.h"

using namespace media;
using namespace std::chrono_literals;

TEST(ManualClock, WaiterWakesOnlyWhenTheTimeComes)
{
    ManualClock clock;
    std::stop_source never;
    auto waiter = std::async(
        std::launch::async, [&] { return clock.waitUntil(10 * MILLISECONDS, never.get_token()); });
    // Time may move only once the waiter is really waiting; otherwise it could start late and the
    // early-wake check would prove nothing.
    ASSERT_TRUE(clock.waitForWaiters(1, 5s));
    clock.advance(9 * MILLISECONDS);
    EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout) << "woke before its time";
    // 9 + 1 reaches exactly 10 ms, so a time equal to the target must already wake the waiter.
    clock.advance(1 * MILLISECONDS);
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(clock.waiterCount(), 0);
}

TEST(ClockWaits, CancellationEndsTheWait)
{
    ManualClock manual;
    RealClock real;
    for (ReferenceClock* clock :
        { static_cast<ReferenceClock*>(&manual), static_cast<ReferenceClock*>(&real) }) {
        std::stop_source cancel;
        // An hour away, so only the cancellation can end the wait within the limit.
        auto waiter = std::async(
            std::launch::async, [&] { return clock->waitUntil(3600 * UNITS, cancel.get_token()); });
        if (clock == &manual) {
            ASSERT_TRUE(manual.waitForWaiters(1, 5s));
        }
        cancel.request_stop();
        ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
        EXPECT_FALSE(waiter.get());
    }
}

TEST(RealClock, IsMonotonicAndAPastTimeDoesNotWait)
{
    RealClock clock;
    const REFERENCE_TIME a = clock.now();
    const REFERENCE_TIME b = clock.now();
    EXPECT_LE(a, b);
    std::stop_source never;
    EXPECT_TRUE(clock.waitUntil(b, never.get_token()));
}
