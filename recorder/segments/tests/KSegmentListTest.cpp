#include "segments/KSegmentList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using zavrec::KSegmentList;
using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

namespace {

Ranges contents(const KSegmentList& list)
{
    Ranges out;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(list.count()); ++i) {
        std::int64_t start = 0, stop = 0;
        list.get(i, start, stop);
        out.emplace_back(start, stop);
    }
    return out;
}

KSegmentList listOf(const Ranges& adds)
{
    KSegmentList list;
    for (const auto& [start, stop] : adds)
        list.add(start, stop);
    return list;
}

constexpr std::int64_t kNone = KSegmentList::kNone;

} // namespace

TEST(KSegmentList, AddingMergesOverlapsAndKeepsOrder)
{
    struct Case {
        Ranges adds;
        Ranges expected;
    };
    const Case cases[] = {
        // a range over several: starts inside a gap, swallows one, ends in a gap
        { { { 10, 20 }, { 25, 50 }, { 100, 110 }, { 200, 300 }, { 22, 190 } },
            { { 10, 20 }, { 22, 190 }, { 200, 300 } } },
        // starting inside a range keeps that range's start
        { { { 10, 20 }, { 25, 50 }, { 100, 110 }, { 200, 300 }, { 27, 190 } },
            { { 10, 20 }, { 25, 190 }, { 200, 300 } } },
        // added out of order, with overlaps at the front
        { { { 400, 420 }, { 30, 50 }, { 10, 44 }, { 200, 300 }, { 80, 190 } },
            { { 10, 50 }, { 80, 190 }, { 200, 300 }, { 400, 420 } } },
        // ending inside a range takes that range's stop
        { { { 10, 20 }, { 30, 40 }, { 50, 60 }, { 70, 80 }, { 90, 100 }, { 25, 75 } },
            { { 10, 20 }, { 25, 80 }, { 90, 100 } } },
        { { { 70, 80 }, { 10, 20 }, { 30, 40 }, { 90, 100 }, { 50, 60 } },
            { { 10, 20 }, { 30, 40 }, { 50, 60 }, { 70, 80 }, { 90, 100 } } },
        { { { 10, 20 }, { 15, 30 } }, { { 10, 30 } } },
        { { { 10, 20 }, { 25, 30 }, { 15, 40 } }, { { 10, 40 } } },
        // touching: ending where the next begins joins, beginning where one ends does not
        { { { 10, 20 }, { 20, 30 } }, { { 10, 20 }, { 20, 30 } } },
        { { { 20, 30 }, { 10, 20 } }, { { 10, 30 } } },
        // wholly inside an existing range changes nothing; covering it replaces it
        { { { 10, 40 }, { 15, 20 } }, { { 10, 40 } } },
        { { { 15, 20 }, { 10, 40 } }, { { 10, 40 } } },
        { {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.adds));
        const KSegmentList list = listOf(c.adds);
        EXPECT_EQ(contents(list), c.expected);
        EXPECT_EQ(list.count(), c.expected.size());
    }
}

TEST(KSegmentList, OutOfRangeAndClearedGiveNone)
{
    KSegmentList list = listOf({ { 10, 20 } });
    std::int64_t start = 0, stop = 0;
    for (std::int32_t index : { -1, 1, 1000 }) {
        list.get(index, start, stop);
        EXPECT_EQ(start, kNone);
        EXPECT_EQ(stop, kNone);
    }
    list.clear();
    EXPECT_EQ(list.count(), 0u);
    list.get(0, start, stop);
    EXPECT_EQ(start, kNone);
    EXPECT_EQ(stop, kNone);
}

TEST(KSegmentList, NextWalksTheRangesThenGivesNone)
{
    KSegmentList empty;
    std::int64_t start = 0, stop = 0;
    empty.next(start, stop);
    EXPECT_EQ(start, kNone);
    EXPECT_EQ(stop, kNone);

    KSegmentList list = listOf({ { 30, 40 }, { 10, 20 } });
    Ranges walked;
    for (int i = 0; i < 4; ++i) {
        list.next(start, stop);
        walked.emplace_back(start, stop);
    }
    EXPECT_EQ(walked, (Ranges { { 10, 20 }, { 30, 40 }, { kNone, kNone }, { kNone, kNone } }));
}

TEST(KSegmentList, LocateSkipsTheRangeAPositionFallsIn)
{
    struct Case {
        std::int64_t position;
        std::int64_t newPosition;
        std::int64_t nextStart;
        std::int32_t result;
    };
    const Case cases[] = {
        { 5, 5, 10, 0 }, // before the first range
        { 10, 20, 30, 1 }, // at a start: inside
        { 15, 20, 30, 1 }, // inside the first range: skip to its stop
        { 20, 20, 30, 1 }, // at a stop: already past it
        { 25, 25, 30, 1 }, // in the gap
        { 35, 40, kNone, -1 }, // inside the last range
        { 50, 50, kNone, -1 }, // after everything
    };
    const KSegmentList list = listOf({ { 10, 20 }, { 30, 40 } });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        std::int64_t position = c.position, nextStart = 0;
        EXPECT_EQ(list.locate(position, nextStart), c.result);
        EXPECT_EQ(position, c.newPosition);
        EXPECT_EQ(nextStart, c.nextStart);
    }
    KSegmentList empty;
    std::int64_t position = 7, nextStart = 0;
    EXPECT_EQ(empty.locate(position, nextStart), -1);
    EXPECT_EQ(position, 7);
    EXPECT_EQ(nextStart, kNone);
}
