/*
 * Checks the playlist by driving it as a reader does: take a file, begin its pause, drain the
 * pause, take the next. One test covers the length of the pause at several formats, the other the
 * order of files, the end of the list and rewinding.
 */
#include "segments/KDubPlaylist.h"

#include <gtest/gtest.h>

using zavrec::KDubPlaylist;

// The pause is real time: 500 ms at the reader's format, not a fixed sample count.
TEST(KDubPlaylist, PauseIsCountedAtTheReadersFormat)
{
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels;
        std::size_t values;
    };
    // Half a second each: 16000 / 2 = 8000, 22050 / 2 = 11025, and 44100 / 2 frames of two
    // channels = 44100 values.
    for (const Case& c : { Case { 16000, 1, 8000 }, Case { 22050, 1, 11025 }, Case { 44100, 2, 44100 } }) {
        KDubPlaylist list;
        list.add("a.wma", 500);
        ASSERT_EQ(list.nextFile(), std::filesystem::path("a.wma"));
        ASSERT_TRUE(list.beginPause(c.rate, c.channels));
        std::size_t total = 0;
        // 11025 is no multiple of 1000, so the last portion there is a short one of 25.
        while (list.pauseDue())
            total += list.takePause(1000);
        EXPECT_EQ(total, c.values);
        EXPECT_TRUE(list.wantsNextFile());
    }
}

TEST(KDubPlaylist, HandsOutFilesInOrderThenNothing)
{
    KDubPlaylist list;
    list.add("a.wma", 0);
    list.add("b.wma", 250);
    EXPECT_TRUE(list.wantsNextFile());
    EXPECT_EQ(list.nextFile(), std::filesystem::path("a.wma"));
    EXPECT_FALSE(list.wantsNextFile());
    EXPECT_FALSE(list.beginPause(22050, 1)); // no pause after a: straight on
    EXPECT_TRUE(list.wantsNextFile());
    EXPECT_EQ(list.nextFile(), std::filesystem::path("b.wma"));
    EXPECT_TRUE(list.beginPause(22050, 1));
    // Asking for more than is due gives only the rest: 22050 * 250 / 1000 = 5512.5, rounded down.
    EXPECT_EQ(list.takePause(100000), 5512u);
    EXPECT_EQ(list.nextFile(), std::nullopt);
    list.rewind();
    EXPECT_EQ(list.nextFile(), std::filesystem::path("a.wma"));
}
