/*
 * Checks the life of pooled samples: a pool gives out buffers only while committed, blocks when
 * they are all in use, and takes each back when its last SamplePtr goes. The blocking tests run
 * the getter on a second thread and wait until the pool reports it blocked before acting.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/media/SamplePool.h"

using namespace media;
using namespace std::chrono_literals;

TEST(SamplePool, UncommittedPoolHandsOutNothing)
{
    auto pool = SamplePool::create(2, 16);
    SamplePtr s;
    EXPECT_EQ(pool->getSample(s), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(s, nullptr);
}

TEST(SamplePool, GetBlocksUntilADownstreamHolderLetsGo)
{
    auto pool = SamplePool::create(2, 16);
    pool->commit();
    SamplePtr a;
    SamplePtr b;
    ASSERT_EQ(pool->getSample(a), S_OK);
    ASSERT_EQ(pool->getSample(b), S_OK);
    SamplePtr c;
    // Both buffers are held by `a` and `b`, so a limited wait runs out.
    EXPECT_EQ(pool->getSample(c, 20ms), VFW_E_TIMEOUT);

    auto waiter = std::async(std::launch::async, [&] {
        SamplePtr d;
        return pool->getSample(d);
    });
    ASSERT_TRUE(pool->waitForBlockedGetter(5s));
    EXPECT_EQ(waiter.wait_for(0ms), std::future_status::timeout);
    a.reset(); // the buffer returns to the pool
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), S_OK);
}

TEST(SamplePool, DecommitWakesABlockedGetter)
{
    auto pool = SamplePool::create(1, 16);
    pool->commit();
    SamplePtr held;
    ASSERT_EQ(pool->getSample(held), S_OK);
    auto waiter = std::async(std::launch::async, [&] {
        SamplePtr s;
        return pool->getSample(s);
    });
    ASSERT_TRUE(pool->waitForBlockedGetter(5s));
    // `held` still owns the only buffer, so the getter can be woken by the decommit alone.
    pool->decommit();
    ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), VFW_E_NOT_COMMITTED);
}

TEST(SamplePool, RecycledSamplesComeBackFreshAndOutliveTheirPool)
{
    auto pool = SamplePool::create(1, 16);
    pool->commit();
    SamplePtr s;
    ASSERT_EQ(pool->getSample(s), S_OK);
    s->setActualLength(16);
    s->setTime(1, 2);
    s.reset();
    // With a pool of one this has to be the buffer just returned, so old length and times would
    // show here.
    ASSERT_EQ(pool->getSample(s), S_OK);
    EXPECT_EQ(s->actualLength(), 0u);
    EXPECT_FALSE(s->hasTime());

    pool.reset(); // a sample still held downstream is freed on its own
    s.reset();
}
