/*
 * Checks the menu of tiles on two levels. The TopMenuTables tests work on plain data:
 * topMenuTable() gives a style's groups and items, topMenuGeometry() places them and topMenuFit()
 * says which of them stand at a given width. The TopMenuTest tests open the main window through
 * the shared fixture, resize it or hand the menu a state, and then look at its tiles, style, focus
 * and pixels. Both levels rest on the same sums: the narrow menu ends at 716 and stands whole from
 * 716 + 16 = 732 pixels on, the wide one ends at 926 and stands whole from 942.
 */
#include "shell/tests/MainWindowFixture.h"

#include "common/Exception.h"
#include "common/FileInfo.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/TfrTopMenu.h"
#include "shell/TopMenuTables.h"
#include "sounds/SoundImageAttachment.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace tellora;

TEST(TopMenuTables, HeadersStandAboveTheirButtons)
{
    // The expected numbers follow from tiles 64 wide, 4 apart within a group and 10 between
    // groups, starting at 16. Three tiles make the first header 3 * 64 + 2 * 4 = 200 wide, so the
    // second group starts at 16 + 200 + 10 = 226.
    const TopMenuGeometry g = topMenuGeometry(topMenuTable(tvZavMain));
    std::vector<std::pair<int, int>> headers;
    for (const QRect& r : g.headers)
        headers.emplace_back(r.x(), r.width());
    EXPECT_EQ(headers,
        (std::vector<std::pair<int, int>> {
            { 16, 200 }, { 226, 132 }, { 368, 132 }, { 510, 132 }, { 652, 64 } }));
    std::vector<int> buttons;
    for (const QRect& r : g.buttons)
        buttons.push_back(r.x());
    EXPECT_EQ(buttons, (std::vector<int> { 16, 84, 152, 226, 294, 368, 436, 510, 578, 652 }));

    // Every variant: each header spans exactly its group's tiles.
    for (int style = tvDiary; style <= tvFoto; ++style) {
        SCOPED_TRACE(style);
        const TopMenuTable& t = topMenuTable(style);
        const TopMenuGeometry geo = topMenuGeometry(t);
        for (std::size_t gi = 0; gi < t.groups.size(); ++gi) {
            // left starts high and right at 0 so that the group's first tile replaces both. A
            // group without a tile would keep INT_MAX and fail the comparison below.
            int left = INT_MAX, right = 0;
            for (std::size_t i = 0; i < t.items.size(); ++i)
                if (t.items[i].group == static_cast<int>(gi)) {
                    left = std::min(left, geo.buttons[i].left());
                    // x() + 64 is the edge just past the tile, to match x() + width() of the
                    // header; QRect::right() would be one pixel less.
                    right = std::max(right, geo.buttons[i].x() + 64);
                }
            EXPECT_EQ(geo.headers[gi].x(), left);
            EXPECT_EQ(geo.headers[gi].x() + geo.headers[gi].width(), right);
        }
    }
    EXPECT_EQ(topMenuRightEdge(tvZavMain), 716);
    EXPECT_EQ(topMenuRightEdge(tvZavMainWide), 926);
}

// A band too narrow for the whole menu keeps the tiles that stand whole before a More tile at
// its right edge, 16 pixels in as the first tile is on the left; each header shrinks to its
// tiles that stand or is left out. The photo viewer at its size on a 1024-wide screen and at
// its smallest, and the main window at its smallest.
TEST(TopMenuTables, ABandTooNarrowKeepsTheTilesThatStandWholeBeforeAMoreTile)
{
    struct Case {
        const char* what;
        int style;
        int width;
        std::size_t shown; // tiles that stand; all of them when there is no More tile
        std::vector<bool> headers; // which headers stand
    };
    // Worked for the main window at 664: the More tile takes 584 to 648, so tiles must end by 574.
    // The eighth, at 510, ends right there and stays; the ninth, at 578, goes, and the fourth
    // header shrinks to one tile. At 1213 the viewer lacks one pixel and gives up two tiles at
    // once, since the More tile needs room too.
    const Case cases[] = {
        { "viewer, whole menu", tvFoto, 1214, 17, { true, true, true, true, true, true } },
        { "viewer, one pixel short", tvFoto, 1213, 15, { true, true, true, true, false, false } },
        { "viewer on a 1024-wide screen", tvFoto, 1024, 13, { true, true, true, false, false, false } },
        { "viewer at its smallest", tvFoto, 800, 10, { true, true, false, false, false, false } },
        { "main window, narrow menu whole", tvZavMain, 732, 10, { true, true, true, true, true } },
        { "main window at its smallest", tvZavMain, 664, 8, { true, true, true, true, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TopMenuTable& table = topMenuTable(c.style);
        const TopMenuGeometry g = topMenuGeometry(table);
        const TopMenuFit fit = topMenuFit(table, g, c.width);
        EXPECT_EQ(fit.shownTiles, c.shown);
        const bool whole = c.shown == table.items.size();
        EXPECT_EQ(fit.moreButton.isEmpty(), whole);
        int rightmost = 0;
        // The tiles that stand are the first ones in the table's order, so a count is enough to
        // name them.
        for (std::size_t i = 0; i < fit.shownTiles; ++i)
            rightmost = std::max(rightmost, g.buttons[i].right() + 1);
        if (whole) {
            EXPECT_LE(rightmost + 16, c.width);
        } else {
            EXPECT_EQ(fit.moreButton.right() + 1 + 16, c.width) << "16 pixels in from the right";
            EXPECT_EQ(fit.moreButton.size(), g.buttons.front().size());
            EXPECT_EQ(fit.moreIcon.x(), fit.moreButton.x());
            EXPECT_EQ(fit.moreCaption.x(), fit.moreButton.x());
            EXPECT_LE(rightmost + 10, fit.moreButton.x()) << "a group's gap before the More tile";
        }
        std::vector<bool> headers;
        for (std::size_t h = 0; h < fit.headers.size(); ++h) {
            headers.push_back(!fit.headers[h].isEmpty());
            if (!fit.headers[h].isEmpty()) {
                EXPECT_EQ(fit.headers[h].x(), g.headers[h].x());
                EXPECT_LE(fit.headers[h].right() + 1, rightmost) << "header " << h << " over its tiles only";
            }
        }
        EXPECT_EQ(headers, c.headers);
    }
}

TEST(TopMenuTables, AnUnknownStyleIsRefused)
{
    // FAIL() leaves the test at once, so the message is compared only when topMenuTable() has
    // thrown an Exception.
    try {
        topMenuTable(6);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("unknown menu style: 6 (540697)."));
    }
}

// Helpers for tests that have called open(): one gives the selected sound a photo, the other reads
// which tiles are enabled.
class TopMenuTest : public MainWindowTest {
protected:
    // The selected sound with one photo attached.
    ISoundTrackPtr withPhoto()
    {
        // The picture has to be on disk before addImage(), which is given a file and not the image
        // in memory. The attachment takes the place of the one the sound had.
        QImage photo(40, 30, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        photo.save(dir + "/photo.jpg");
        ISoundTrackPtr sound = window->getSound();
        auto attachment = std::make_unique<SoundImageAttachment>();
        attachment->addImage(FileInfo::create(dir + "/photo.jpg"));
        sound->setAttachment(std::move(attachment));
        return sound;
    }
    std::map<int, bool> enabling(TfrTopMenu& menu)
    {
        // Keyed by the tile's Tag, so a comparison with an expected map also fails when a tile is
        // missing or one too many is there.
        std::map<int, bool> result;
        for (QToolButton* b : menu.buttons())
            result[b->property("Tag").toInt()] = b->isEnabled();
        return result;
    }
};

TEST_F(TopMenuTest, ButtonsFollowTheStateAndTheSelectedSound)
{
    open();
    window->resize(960, 366); // the wide variant has every button of the main window
    QCoreApplication::processEvents();
    TfrTopMenu& menu = *window->topMenu();
    ASSERT_EQ(menu.Style(), tvZavMainWide);
    const ISoundTrackPtr plain = window->getSound();
    ASSERT_TRUE(plain);
    struct Case {
        const char* what;
        SoundMgrState* state;
        bool photos;
        std::map<int, bool> expected;
    };
    // 960 Photos, 962 eCard, 961 Screenshot, 50 Edit, 21 Delete, 950/959/958 image, 6 Email,
    // 957 Cloud, 1 View & Rec, 17 Diary, 7 Options.
    const Case cases[] = {
        { "idle", SoundMgrIdle::instance(), false,
            { { 960, true }, { 962, true }, { 961, true }, { 50, true }, { 21, true }, { 950, false },
                { 959, false }, { 958, false }, { 6, true }, { 957, true }, { 1, true }, { 17, true },
                { 7, true } } },
        { "idle with a photo", SoundMgrIdle::instance(), true,
            { { 960, true }, { 962, true }, { 961, true }, { 50, true }, { 21, true }, { 950, true },
                { 959, true }, { 958, true }, { 6, true }, { 957, true }, { 1, true }, { 17, true },
                { 7, true } } },
        { "recording with a photo", SoundMgrRecording::instance(), true,
            { { 960, true }, { 962, true }, { 961, true }, { 50, false }, { 21, false }, { 950, true },
                { 959, true }, { 958, true }, { 6, false }, { 957, false }, { 1, false }, { 17, false },
                { 7, false } } },
        { "playing", SoundMgrPlaying::instance(), false,
            { { 960, true }, { 962, true }, { 961, true }, { 50, false }, { 21, false }, { 950, false },
                { 959, false }, { 958, false }, { 6, false }, { 957, false }, { 1, false }, { 17, false },
                { 7, false } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases work on the window's selected sound, so a photo from an earlier case has to be
        // taken off again: "playing" comes after two cases that attach one.
        const ISoundTrackPtr sound = c.photos ? withPhoto() : plain;
        if (!c.photos)
            sound->setAttachment(nullptr);
        menu.onStateChanged(c.state, sound);
        EXPECT_EQ(enabling(menu), c.expected);
    }
    menu.onStateChanged(SoundMgrIdle::instance(), nullptr);
    EXPECT_FALSE(menu.trackedButton(50)->isEnabled()) << "nothing to edit without a sound";
    saveGrab(menu, QStringLiteral("TopMenu_wide_no_sound"));
}

// The tiles the keyboard reaches show it: Tab walks the enabled tiles in their order, and the
// focused tile is drawn with a white frame over its blue, which no other tile shows.
TEST_F(TopMenuTest, TabWalksTheTilesAndTheFocusedTileShowsAFrame)
{
    open();
    // A widget has the keyboard focus only in the active window, so hasFocus() and focusWidget()
    // below need the window activated first.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return window->isActiveWindow(); }));
    for (int width : { 732, 960 }) {
        window->resize(width, 400);
        QCoreApplication::processEvents();
        TfrTopMenu& menu = *window->topMenu();
        SCOPED_TRACE(menu.Style() == tvZavMainWide ? "wide menu" : "narrow menu");
        std::vector<QToolButton*> reachable;
        for (QToolButton* b : menu.buttons())
            if (b->isVisible() && b->isEnabled())
                reachable.push_back(b);
        ASSERT_GE(reachable.size(), 2u);
        const auto tileShot = [&](QToolButton* tile) { return menu.grab(tile->geometry()).toImage(); };
        // Taken before the test gives the first tile the focus; it is the picture this tile has to
        // return to at the end.
        const QImage unfocused = tileShot(reachable[0]);
        reachable[0]->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(reachable[0]->hasFocus());
        // The loop stops one short of the last tile, which has no next tile to compare with. The
        // last tile therefore keeps the focus for the screenshot.
        for (std::size_t i = 0; i + 1 < reachable.size(); ++i) {
            QToolButton* tile = reachable[i];
            const QImage focused = tileShot(tile);
            EXPECT_NE(focused, unfocused) << "tile " << tile->property("Tag").toInt();
            EXPECT_EQ(focused.pixelColor(0, focused.height() / 2), QColor(Qt::white))
                << "tile " << tile->property("Tag").toInt() << ": its frame's left edge";
            EXPECT_EQ(focused.pixelColor(focused.width() / 2, 1), QColor(Qt::white))
                << "its top edge, on the tile";
            // The key goes to whatever holds the focus now, so the walk carries on from tile to
            // tile by Tab alone, with no further setFocus().
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), reachable[i + 1])
                << "after tile " << tile->property("Tag").toInt();
        }
        EXPECT_EQ(tileShot(reachable[0]), unfocused) << "the frame goes with the focus";
        saveGrab(*window, QStringLiteral("TopMenu_focused_last_tile_%1").arg(width));
    }
}

TEST_F(TopMenuTest, TheMainWindowSwitchesToTheWideMenuOnceEverythingFits)
{
    open();
    TfrTopMenu& menu = *window->topMenu();
    EXPECT_EQ(menu.Style(), tvZavMain);
    saveGrab(*window, QStringLiteral("MainWindow_start"));
    // 925 is one pixel short of the wide menu's right edge, 941 one short of that edge plus the
    // margin: 926 + 16 = 942.
    for (int width : { 800, 925, 941 }) {
        window->resize(width, 400);
        QCoreApplication::processEvents();
        EXPECT_EQ(menu.Style(), tvZavMain) << "at " << width << " the wide menu would not stand whole";
    }
    window->resize(942, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(menu.Style(), tvZavMainWide);
    QToolButton* options = menu.trackedButton(ACTION_OPTIONS);
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->isVisible()) << "the wide menu stands whole, with no More tile";
    EXPECT_LE(options->geometry().right() + 1, window->width());
    saveGrab(*window, QStringLiteral("MainWindow_wide"));
}

// Every tile and header of the menu shown lies inside the window.
void expectMenuInside(TfrTopMenu& menu, int windowWidth)
{
    for (const QWidget* shown : menu.findChildren<QWidget*>()) {
        if (!shown->isVisible())
            continue;
        EXPECT_LE(shown->geometry().right() + 1, windowWidth)
            << shown->objectName().toStdString() << " " << shown->property("Tag").toInt() << " is cut";
    }
}

// Maximised and restored under a window manager: DesktopX11Test.
TEST_F(TopMenuTest, TheNarrowMenuComesBackWhenTheWideOneNoLongerFits)
{
    struct Road {
        const char* name;
        std::function<void(QWidget&)> widen;
        std::function<void(QWidget&)> giveBack;
        int width; // after the give-back
    };
    // Both roads end between 732 and 942, where the narrow menu stands whole and the wide one does
    // not.
    const Road roads[] = {
        { "widened by the user, then narrowed", [](QWidget& w) { w.resize(1200, 500); },
            [](QWidget& w) { w.resize(800, 500); }, 800 },
        { "the screen snip's give-back", [](QWidget& w) { w.resize(1100, 700); },
            [](QWidget& w) { w.resize(870, 625); }, 870 },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        open();
        window->resize(732, 366);
        TfrTopMenu& menu = *window->topMenu();
        road.widen(*window);
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return window->width() >= 942; }))
            << window->width();
        EXPECT_EQ(menu.Style(), tvZavMainWide);
        road.giveBack(*window);
        ASSERT_TRUE(testing_support::processEventsUntil([&] { return window->width() == road.width; }))
            << window->width();
        EXPECT_EQ(menu.Style(), tvZavMain);
        expectMenuInside(menu, window->width());
        // Both variants name the group of Edit and Delete alike.
        EXPECT_EQ(menu.headers().at(1)->text(), QStringLiteral("Audio"));
        saveGrab(*window, QStringLiteral("MainWindow_narrow_again"));
        // Back and forth, the menu keeps one set of tiles.
        window->resize(1000, 500);
        window->resize(870, 625);
        // Objects given to deleteLater() live on until their DeferredDelete event is handled.
        // Sending those events now keeps such leftovers out of the count; otherwise findChildren()
        // could still see them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(menu.findChildren<QToolButton*>().size(), menu.buttons().size());
        window.reset();
    }
}

TEST_F(TopMenuTest, TheWindowShowsTheSharedColours)
{
    open();
    const QImage shot = saveGrab(*window, QStringLiteral("MainWindow_colours"));
    TfrTopMenu& menu = *window->topMenu();
    // These rectangles are in the menu's coordinates but are used as points of the window's
    // picture, which works while the menu sits in the window's top left corner.
    const QRect header = menu.headers().front()->geometry();
    const QRect tile = menu.buttons().front()->geometry();
    struct Sample {
        const char* what;
        QPoint at;
        QColor colour;
    };
    const QWidget* strip = window->strip();
    const Sample samples[] = {
        { "window background", QPoint(5, 150), QColor(238, 243, 250) },
        { "group header", header.topLeft() + QPoint(2, 2), QColor(0, 51, 152) },
        { "menu tile", QPoint(tile.x() + 2, 60), QColor(47, 98, 203) },
        { "closed Files header", QPoint(window->filesHeader()->width() - 3, strip->y() + 2),
            QColor(47, 98, 203) },
        { "closed Transcribe header", QPoint(window->width() - 3, strip->y() + 2), QColor(47, 98, 203) },
        { "transport frame", QPoint(5, window->transportFrame()->y() + 5), QColor(238, 243, 250) },
    };
    // name() gives the plain #rrggbb text, so the way a colour is stored does not matter and a
    // failure prints readable values.
    for (const Sample& s : samples)
        EXPECT_EQ(shot.pixelColor(s.at).name(), s.colour.name()) << s.what;
}
