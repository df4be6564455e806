#include <gtest/gtest.h>

#include "addin-pages/controls/OzBiColorTabControl.h"
#include "testing/Screenshots.h"

#include <QFontInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace tellora;
using Edges = OzBiColorTabControl::TabEdges;
using Range = OzBiColorTabControl::HitRange;

namespace {

const QColor kForeground(0x20, 0x40, 0x90);
const QColor kBackground(0xf4, 0xee, 0xd8);

// Three captions as the strip lays them out: each label 15 pixels after the previous tab's end.
const std::vector<OzBiColorTabControl::TabSpan> kThree = { { 0, 15, 20 }, { 1, 65, 30 }, { 2, 125, 25 } };

struct StripFixture {
    StripFixture()
    {
        parent.resize(400, 80);
        tabs.setGeometry(10, 10, 360, 28);
        tabs.setTabs({ "General", "Audio", "Formats", "Paths" });
        parent.show();
    }
    QWidget parent;
    OzBiColorTabControl tabs { &parent, kForeground, kBackground };
};

} // namespace

TEST(OzBiColorTabControlTest, OutlinesPutTheSelectedTabOverItsNeighbours)
{
    const struct {
        int selected;
        std::vector<Edges> edges;
    } cases[] = {
        // The middle tab reaches 6 pixels over each neighbour and is drawn last.
        { 1, { { 0, 0, 10, 50, 28 }, { 2, 110, 10, 165, 28 }, { 1, 44, 0, 116, 28 } } },
        // The first tab has nothing on its left to reach over.
        { 0, { { 1, 50, 10, 110, 28 }, { 2, 110, 10, 165, 28 }, { 0, 0, 0, 56, 28 } } },
        { 2, { { 0, 0, 10, 50, 28 }, { 1, 50, 10, 110, 28 }, { 2, 104, 0, 171, 28 } } },
        // No selection: all tabs stand low.
        { -1, { { 0, 0, 10, 50, 28 }, { 1, 50, 10, 110, 28 }, { 2, 110, 10, 165, 28 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        EXPECT_EQ(OzBiColorTabControl::tabEdges(kThree, c.selected, 28), c.edges);
    }
    // A hidden selected tab is not drawn; a tab after a hidden one keeps its own place.
    const std::vector<OzBiColorTabControl::TabSpan> gap = { { 0, 15, 20 }, { 2, 65, 30 } };
    EXPECT_EQ(OzBiColorTabControl::tabEdges(gap, 1, 28),
        (std::vector<Edges> { { 0, 0, 10, 50, 28 }, { 2, 50, 10, 110, 28 } }));
}

TEST(OzBiColorTabControlTest, ClicksOnTheStripLeaveTheOverlapToTheSelectedTab)
{
    // Around the selected middle tab (44..116 drawn): its left neighbour ends 6 pixels early,
    // its right neighbour starts 6 pixels late.
    EXPECT_EQ(
        OzBiColorTabControl::hitRanges(kThree, 1), (std::vector<Range> { { 0, 0, 44 }, { 2, 116, 165 } }));
    const struct {
        int x;
        int tab;
    } clicks[] = { { -1, -1 }, { 0, 0 }, { 44, 0 }, { 45, -1 }, { 80, -1 }, { 115, -1 }, { 116, 2 },
        { 165, 2 }, { 166, -1 } };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(OzBiColorTabControl::tabAt(kThree, 1, c.x), c.tab);
    }
    // With the first tab selected, the third tab's full range and the second's shortened left.
    EXPECT_EQ(
        OzBiColorTabControl::hitRanges(kThree, 0), (std::vector<Range> { { 1, 56, 110 }, { 2, 110, 165 } }));
    // Where two ranges meet, the earlier tab wins.
    EXPECT_EQ(OzBiColorTabControl::tabAt(kThree, 0, 110), 1);
}

TEST(OzBiColorTabControlTest, LabelsFollowTheCaptionsAndSelectTheirTab)
{
    StripFixture f;
    QSignalSpy changes(&f.tabs, &OzBiColorTabControl::OnChange);
    ASSERT_EQ(f.tabs.TabIndex(), 0);
    // Each label 15 pixels after the previous tab's end, as wide as its bold caption.
    const QFontMetrics metrics(f.tabs.font());
    ASSERT_TRUE(f.tabs.font().bold());
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QLabel* label = f.tabs.tabLabel(i);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry(),
            QRect(x + 15, i == 0 ? 0 : 10, metrics.horizontalAdvance(label->text()), i == 0 ? 28 : 18));
        x = label->geometry().right() + 1 + 15;
    }

    // A click on a caption selects its tab and raises it.
    QLabel* formats = f.tabs.tabLabel(2);
    QTest::mouseClick(formats, Qt::LeftButton, {}, QPoint(2, 5));
    EXPECT_EQ(f.tabs.TabIndex(), 2);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(formats->geometry().top(), 0);
    EXPECT_EQ(f.tabs.tabLabel(0)->geometry().top(), 10);
    // A click on the strip between captions: just left of the "Paths" caption.
    QTest::mouseClick(&f.tabs, Qt::LeftButton, {}, QPoint(f.tabs.tabLabel(3)->x() - 2, 20));
    EXPECT_EQ(f.tabs.TabIndex(), 3);
    // The right button selects nothing.
    QTest::mouseClick(&f.tabs, Qt::RightButton, {}, QPoint(f.tabs.tabLabel(0)->x() + 2, 20));
    EXPECT_EQ(f.tabs.TabIndex(), 3);
    EXPECT_EQ(changes.count(), 2);
    // Selecting the selected tab again changes nothing.
    f.tabs.setTabIndex(3);
    EXPECT_EQ(changes.count(), 2);
}

// A larger font (a skin with larger texts) widens the captions at once; the labels stay the
// same and so does the selection.
TEST(OzBiColorTabControlTest, ALargerFontWidensTheCaptionsInPlace)
{
    StripFixture f;
    f.tabs.setTabIndex(2);
    std::vector<QLabel*> labels;
    for (int i = 0; i < 4; ++i)
        labels.push_back(f.tabs.tabLabel(i));
    const int before = labels[3]->geometry().right();
    QSignalSpy changes(&f.tabs, &OzBiColorTabControl::OnChange);
    QFont larger = f.tabs.font();
    larger.setPixelSize(QFontInfo(larger).pixelSize() * 5 / 4 + 1);
    f.tabs.setFont(larger);

    const QFontMetrics metrics(f.tabs.font());
    ASSERT_TRUE(f.tabs.font().bold());
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(f.tabs.tabLabel(i), labels[i]);
        EXPECT_EQ(labels[i]->geometry(),
            QRect(x + 15, i == 2 ? 0 : 10, metrics.horizontalAdvance(labels[i]->text()), i == 2 ? 28 : 18));
        x = labels[i]->geometry().right() + 1 + 15;
    }
    EXPECT_GT(labels[3]->geometry().right(), before);
    EXPECT_EQ(f.tabs.TabIndex(), 2);
    EXPECT_EQ(changes.count(), 0);
}

TEST(OzBiColorTabControlTest, HidingAndShowingTabs)
{
    StripFixture f;
    QSignalSpy changes(&f.tabs, &OzBiColorTabControl::OnChange);
    f.tabs.setTabIndex(1);
    changes.clear();

    // Hiding the selected tab hands the selection to the first visible one, quietly.
    f.tabs.hideTab(1);
    EXPECT_EQ(f.tabs.TabIndex(), 0);
    EXPECT_EQ(f.tabs.tabLabel(1), nullptr);
    EXPECT_FALSE(f.tabs.isTabVisible(1));
    EXPECT_EQ(changes.count(), 0);
    // The later captions close up.
    EXPECT_EQ(f.tabs.tabLabel(2)->x(), f.tabs.tabLabel(0)->geometry().right() + 1 + 30);
    f.tabs.showTab(1);
    ASSERT_NE(f.tabs.tabLabel(1), nullptr);
    EXPECT_EQ(f.tabs.findChildren<QLabel*>().size(), 4);

    // Flags hiding the selection and the first tab: the first visible one is selected.
    f.tabs.setVisibleFlags(0b1100);
    EXPECT_EQ(f.tabs.TabIndex(), 2);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(f.tabs.findChildren<QLabel*>().size(), 2);
    // Bit i counts for tab i + 32 too.
    EXPECT_TRUE(f.tabs.isTabVisible(34));
    EXPECT_FALSE(f.tabs.isTabVisible(33));

    // No tabs: no selection, no labels.
    f.tabs.setTabs({});
    EXPECT_EQ(f.tabs.TabIndex(), -1);
    EXPECT_TRUE(f.tabs.findChildren<QLabel*>().isEmpty());
}

TEST(OzBiColorTabControlTest, TheSelectedTabOpensIntoTheFrameBelow)
{
    QWidget page;
    page.resize(420, 90);
    QPalette colours = page.palette();
    colours.setColor(QPalette::Window, kBackground);
    page.setPalette(colours);
    page.setAutoFillBackground(true);
    OzBiColorRoundedTopFrame frame(&page, kForeground, kBackground);
    frame.setGeometry(5, 37, 400, 40);
    frame.setRadiusX(10);
    frame.setRadiusY(10);
    OzBiColorTabControl tabs(&page, kForeground, kBackground);
    tabs.setGeometry(40, 10, 340, 28);
    tabs.setTabs({ "General", "Audio", "Formats", "Paths" });
    tabs.setTabIndex(1);
    page.show();

    const QImage grab = testing_support::saveGrab(page, "OzBiColorTabControl_selected_tab_open");
    const int bottom = 10 + 27;
    const QLabel* audio = tabs.tabLabel(1);
    const QLabel* formats = tabs.tabLabel(2);
    // Under the selected caption the strip's bottom line is cleared into the frame; under the
    // others it runs on, and the frame's top edge lies on it.
    EXPECT_EQ(grab.pixelColor(40 + audio->x() + audio->width() / 2, bottom), kBackground);
    EXPECT_EQ(grab.pixelColor(40 + formats->x() + formats->width() / 2, bottom), kForeground);
    // Above the low tabs, the selected tab stands taller: its outline crosses row 12 at its middle.
    bool selectedTop = false;
    for (int y = 10; y < 13; ++y)
        selectedTop |= grab.pixelColor(40 + audio->x() + audio->width() / 2, y) == kForeground;
    EXPECT_TRUE(selectedTop);
    EXPECT_EQ(grab.pixelColor(40 + formats->x() + formats->width() / 2, 15), kBackground);
    // The frame's sides run down below the strip.
    EXPECT_EQ(grab.pixelColor(5, 70), kForeground);
    EXPECT_EQ(grab.pixelColor(404, 70), kForeground);
}
