/*
 * Checks that EventQueue hands out events in posting order and that a blocked reader can be woken
 * by a post, a cancel or a stop request.
 */
#include <gtest/gtest.h>

#include <future>

#include "platform/media/EventQueue.h"

using namespace media;
using namespace std::chrono_literals;

TEST(EventQueue, KeepsOrderAndTimesOut)
{
    EventQueue q;
    q.post({ EC_COMPLETE, 1, 0 });
    q.post({ EC_ERRORABORT, 2, 0 });
    MediaEvent e;
    ASSERT_EQ(q.get(e, 0ms), S_OK);
    EXPECT_EQ(e.code, EC_COMPLETE);
    ASSERT_EQ(q.get(e, 0ms), S_OK);
    EXPECT_EQ(e.code, EC_ERRORABORT);
    EXPECT_EQ(e.param1, 2);
    // The queue is empty by now, so the 10 ms run out, and a timeout is reported as E_ABORT.
    EXPECT_EQ(q.get(e, 10ms), E_ABORT);
}

TEST(EventQueue, BlockedReaderWakesForAnEventACancelOrAStop)
{
    enum class Wake { Post, Cancel, Stop };
    for (Wake how : { Wake::Post, Wake::Cancel, Wake::Stop }) {
        // Each way of waking gets a fresh queue and stop source, because a stop request cannot be
        // taken back.
        EventQueue q;
        std::stop_source stop;
        std::promise<void> waiting;
        auto reader = std::async(std::launch::async, [&] {
            MediaEvent e;
            waiting.set_value();
            // The negative timeout sets no deadline, so only one of the three wake-ups can end
            // this call.
            return q.get(e, -1ms, stop.get_token());
        });
        waiting.get_future().wait();
        // The reader may not be inside the wait yet; post and stop are sticky, and a cancel
        // is repeated until the reader has seen one.
        if (how == Wake::Post)
            q.post({ EC_COMPLETE, 0, 0 });
        else if (how == Wake::Stop)
            stop.request_stop();
        else
            for (int i = 0; i < 5000 && reader.wait_for(1ms) != std::future_status::ready; ++i)
                q.cancelWaits();
        ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(reader.get(), how == Wake::Post ? S_OK : E_ABORT);
    }
}
