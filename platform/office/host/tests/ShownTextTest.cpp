// The main story as the office program's text field shows it, and the positions of the two.
#include "platform/office/host/ShownText.h"

#include <gtest/gtest.h>

namespace {

using platform::office::ShownText;

constexpr int kBlock = ShownText::kLongestBlock;

// A paragraph of two blocks and five characters more, a line break, and a short paragraph: the
// field breaks the long one in front of its characters kBlock and 2 * kBlock.
TEST(ShownTextTest, aLongParagraphShowsInBlocksWhosePositionsConvertBothWays)
{
    const QString story = QString(2 * kBlock + 5, QLatin1Char('a')) + QStringLiteral("\vb\rc\r");
    const ShownText shown(story);
    EXPECT_EQ(shown.text(),
        QString(kBlock, QLatin1Char('a')) + QChar::ParagraphSeparator + QString(kBlock, QLatin1Char('a'))
            + QChar::ParagraphSeparator + QStringLiteral("aaaaa") + QChar::LineSeparator + QStringLiteral("b")
            + QChar::ParagraphSeparator + QStringLiteral("c"));
    const struct {
        int story;
        int shown;
    } positions[] = {
        { 0, 0 }, { kBlock - 1, kBlock - 1 }, { kBlock, kBlock + 1 }, // after the field's own break
        { 2 * kBlock, 2 * kBlock + 2 }, { 2 * kBlock + 5, 2 * kBlock + 7 }, // the line break
        { 2 * kBlock + 8, 2 * kBlock + 10 }, // "c"
        { 2 * kBlock + 9, 2 * kBlock + 11 }, // the end
    };
    for (const auto& each : positions) {
        SCOPED_TRACE(each.story);
        EXPECT_EQ(shown.shownPosition(each.story), each.shown);
        EXPECT_EQ(shown.storyPosition(each.shown), each.story);
    }
    // The field's own breaks name the character after them.
    EXPECT_EQ(shown.storyPosition(kBlock), kBlock);
    EXPECT_EQ(shown.storyPosition(2 * kBlock + 1), 2 * kBlock);
}

// Paragraphs of up to a block, and breaks of the story itself, show as they are: the field's
// positions are the story's.
TEST(ShownTextTest, paragraphsOfABlockOrLessShowPositionForPosition)
{
    const QString story = QString(kBlock, QLatin1Char('a')) + QStringLiteral("\rb\fb\r")
        + QString(kBlock, QLatin1Char('c')) + QStringLiteral("\r");
    const ShownText shown(story);
    ASSERT_EQ(shown.text().size(), story.size() - 1);
    EXPECT_EQ(shown.text().count(QChar::ParagraphSeparator), 2);
    EXPECT_EQ(shown.text().count(QChar::LineSeparator), 1);
    for (const int position : { 0, kBlock, kBlock + 2, kBlock + 4, 2 * kBlock + 4, int(story.size()) - 1 }) {
        EXPECT_EQ(shown.shownPosition(position), position);
        EXPECT_EQ(shown.storyPosition(position), position);
    }
    EXPECT_TRUE(ShownText(QStringLiteral("\r")).text().isEmpty());
}

} // namespace
