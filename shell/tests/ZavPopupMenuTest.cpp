#include <gtest/gtest.h>

#include "shell/ZavMenuItem.h"
#include "shell/ZavPopupMenu.h"
#include "shell/controls/OzColorizeImageList.h"
#include "testing/EventLoopWait.h"
#include "testing/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTranslator>
#include <memory>
#include <utility>
#include <vector>

using namespace tellora;
using testing_support::saveGrab;

namespace {

// The system colours of button text and button face.
constexpr TColor kBtnText = 0xFF000012;
constexpr TColor kBtnFace = 0xFF00000F;

// A language in which a few menu titles read differently.
class GermanMenus : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (QByteArrayView(context) != "Tellora")
            return {};
        static const std::vector<std::pair<QByteArray, QString>> words = {
            { "Play", QStringLiteral("Abspielen") },
            { "Go to", QStringLiteral("Gehe zu") },
            { "Next", QStringLiteral("Weiter") },
        };
        for (const auto& [english, german] : words)
            if (english == sourceText)
                return german;
        return {};
    }
    bool isEmpty() const override { return false; }
};

// A menu as a window would build one: a submenu, a separator and plain items.
class TestMenu : public ZavPopupMenu {
public:
    using ZavPopupMenu::ZavPopupMenu;
    void build() override
    {
        QMenu* goTo = newSubmenu(this, "Go to");
        next = newMenuItem(goTo, 88, "Next");
        newMenuItem(goTo, 21, "Move voice comment to recycle bin");
        separator = newSeparator(this);
        play = newMenuItem(this, 80, "Play");
        play->setImageIndex(0);
        negative = newMenuItem(this, -21, "Remove");
        positive = newMenuItem(this, 21, "Move to recycle bin");
        ticked = newMenuItem(this, 7, "Options");
        ticked->setCheckable(true);
        ticked->setChecked(true);
        disabled = newMenuItem(this, 82, "Stop");
        disabled->setEnabled(false);
        submenu = goTo;
        // A head with its own click, which sets up its submenu's items as it opens.
        skins = newSubmenu(this, "Skins...", 40, [this] {
            ++skinsOpened;
            asDefault->setEnabled(skinsOpened % 2 == 1);
        });
        asDefault = newCheckMenuItem(skins, 42, true, "Display as default");
    }
    QMenu* skins = nullptr;
    ZavMenuItem* asDefault = nullptr;
    int skinsOpened = 0;
    QMenu* submenu = nullptr;
    QAction* separator = nullptr;
    ZavMenuItem* next = nullptr;
    ZavMenuItem* play = nullptr;
    ZavMenuItem* negative = nullptr;
    ZavMenuItem* positive = nullptr;
    ZavMenuItem* ticked = nullptr;
    ZavMenuItem* disabled = nullptr;
};

class ZavPopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menu = std::make_unique<TestMenu>(nullptr, [this](int action, bool async) {
            clicks.push_back({ action, async });
        });
        menu->build();
    }
    void TearDown() override
    {
        menu.reset();
        QApplication::removeTranslator(&german);
    }
    void open()
    {
        menu->popup(QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get(), 5000));
    }
    // A pixel of the item's row in the left margin, clear of icon and tick.
    static QColor marginPixel(const QImage& grab, QMenu& m, QAction* item)
    {
        const QRect r = m.actionGeometry(item);
        return grab.pixelColor(r.left() + 2, r.top() + 2);
    }

    std::unique_ptr<TestMenu> menu;
    std::vector<std::pair<int, bool>> clicks;
    GermanMenus german;
};

TEST_F(ZavPopupMenuTest, DisabledItemsTakeTheGreyBetweenBothColours)
{
    const auto brightness
        = [](const QColor& c) { return (c.red() * 30 + c.green() * 59 + c.blue() * 11) / 100; };
    const QPalette palette = QApplication::palette();
    const int buttonGrey
        = (brightness(palette.color(QPalette::ButtonText)) + brightness(palette.color(QPalette::Button))) / 2;
    struct Case {
        TColor foreground;
        TColor background;
        int grey;
    };
    const Case cases[] = {
        { 0xFFFFFF, 0x000000, 127 },
        { 0x000000, 0xFFFFFF, 127 },
        { kBtnText, kBtnFace, buttonGrey },
        { 1561577, 6777449, (brightness(QColor(233, 211, 23)) + brightness(QColor(105, 106, 103))) / 2 },
    };
    for (const Case& c : cases) {
        menu->setColors(c.foreground, c.background);
        EXPECT_EQ(menu->disabledColor(), QColor(c.grey, c.grey, c.grey))
            << std::hex << c.foreground << " on " << c.background;
    }
    // Button text on button face: a grey well away from both.
    menu->setColors(kBtnText, kBtnFace);
    EXPECT_GT(buttonGrey, 64);
    EXPECT_LT(buttonGrey, 192);
}

TEST_F(ZavPopupMenuTest, EnableActionTouchesOnlyTheFirstTopLevelMatch)
{
    // The submenu's 21 comes first in the tree, the top-level -21 first among the top level.
    QAction* nestedDelete = menu->submenu->actions().at(1);
    menu->enableAction(21, false);
    EXPECT_FALSE(menu->negative->isEnabled());
    EXPECT_TRUE(menu->positive->isEnabled());
    EXPECT_TRUE(nestedDelete->isEnabled());
    menu->enableAction(21, true);
    EXPECT_TRUE(menu->negative->isEnabled());
    // A number only a submenu holds is not found at all.
    menu->enableAction(88, false);
    EXPECT_TRUE(menu->next->isEnabled());
}

TEST_F(ZavPopupMenuTest, TranslatesEveryItemFromItsEnglishTitleAgain)
{
    QApplication::installTranslator(&german);
    // Installing a translator tells every window the language changed; the menu follows.
    QCoreApplication::processEvents();
    menu->translate();
    EXPECT_EQ(menu->play->text(), QStringLiteral("Abspielen"));
    EXPECT_EQ(menu->submenu->menuAction()->text(), QStringLiteral("Gehe zu"));
    EXPECT_EQ(menu->next->text(), QStringLiteral("Weiter"));
    EXPECT_EQ(menu->ticked->text(), QStringLiteral("Options"));
    QApplication::removeTranslator(&german);
    menu->translate();
    EXPECT_EQ(menu->play->text(), QStringLiteral("Play"));
    EXPECT_EQ(menu->next->text(), QStringLiteral("Next"));
    EXPECT_EQ(menu->next->englishTitle(), QByteArray("Next"));
}

TEST_F(ZavPopupMenuTest, ItemsAre21PixelsHighSeparators9AndWideEnoughForTheirCaption)
{
    open();
    EXPECT_EQ(menu->actionGeometry(menu->separator).height(), 9);
    const QFontMetrics metrics(menu->font());
    for (QAction* item : { static_cast<QAction*>(menu->play), static_cast<QAction*>(menu->positive),
             menu->submenu->menuAction() }) {
        const QRect r = menu->actionGeometry(item);
        EXPECT_EQ(r.height(), 21) << item->text().toStdString();
        EXPECT_GE(r.width(), 28 + metrics.horizontalAdvance(item->text())) << item->text().toStdString();
    }
}

TEST_F(ZavPopupMenuTest, AClickPassesTheItemsActionAsynchronouslyAndASubmenuHeadPassesZero)
{
    open();
    QTest::mouseClick(menu.get(), Qt::LeftButton, {}, menu->actionGeometry(menu->play).center());
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(80, true));
    open();
    QTest::mouseClick(
        menu.get(), Qt::LeftButton, {}, menu->actionGeometry(menu->submenu->menuAction()).center());
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return clicks.size() == 2; }, 5000));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1], std::make_pair(0, true));
    menu->hide();
}

// A head's click is the moment its submenu opens, however it is opened; a head with a click of its
// own passes nothing to the listener, and its submenu shows the items as that click left them.
TEST_F(ZavPopupMenuTest, AHeadsClickRunsAsItsSubmenuOpens)
{
    open();
    QTest::mouseClick(
        menu.get(), Qt::LeftButton, {}, menu->actionGeometry(menu->skins->menuAction()).center());
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return menu->skins->isVisible(); }, 5000));
    EXPECT_EQ(menu->skinsOpened, 1);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(menu->asDefault->isEnabled());
    menu->hide();

    // Opened from the keyboard: the click runs again, before the items show.
    open();
    menu->setActiveAction(menu->skins->menuAction());
    QTest::keyClick(menu.get(), Qt::Key_Right);
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return menu->skins->isVisible(); }, 5000));
    EXPECT_EQ(menu->skinsOpened, 2);
    EXPECT_FALSE(menu->asDefault->isEnabled());
    EXPECT_TRUE(clicks.empty());
    menu->hide();
}

// The tick turns over with every click; the listener hears the action, then its negation.
TEST_F(ZavPopupMenuTest, ACheckItemClickedTwiceSendsItsActionThenItsNegation)
{
    EXPECT_FALSE(menu->asDefault->isChecked()) << "the item starts without its tick";
    menu->asDefault->setEnabled(true);
    menu->asDefault->trigger();
    EXPECT_TRUE(menu->asDefault->isChecked());
    menu->asDefault->trigger();
    EXPECT_FALSE(menu->asDefault->isChecked());
    EXPECT_EQ(clicks, (std::vector<std::pair<int, bool>> { { 42, true }, { -42, true } }));
}

TEST_F(ZavPopupMenuTest, DrawsTheSelectedItemInTheForegroundAndTheRestInTheBackground)
{
    OzColorizeImageList masks(16, 16);
    masks.setForegroundColor(0x0000FF); // red: the mask of an unselected item
    masks.setSelectedColor(0xFF0000); // blue
    masks.setDisabledColor(0x808080);
    QImage disc(16, 16, QImage::Format_RGB32);
    disc.fill(Qt::white);
    {
        QPainter p(&disc);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(3, 3, 10, 10);
    }
    masks.add(disc);
    menu->setColorizeImageList(&masks);
    open();
    menu->setActiveAction(menu->positive);
    QCoreApplication::processEvents();
    const QImage grab = saveGrab(*menu, QStringLiteral("ZavPopupMenu_selected"));

    EXPECT_EQ(marginPixel(grab, *menu, menu->positive), QColor(233, 211, 23));
    EXPECT_EQ(marginPixel(grab, *menu, menu->negative), QColor(105, 106, 103));
    // The mask sits centred in the 28 px margin in the item's state colour.
    const QRect playRow = menu->actionGeometry(menu->play);
    EXPECT_EQ(grab.pixelColor(playRow.left() + 14, playRow.center().y()), QColor(255, 0, 0));
    // The tick goes through the middle of its 9..19 px strokes.
    const QRect tickRow = menu->actionGeometry(menu->ticked);
    const int mid = tickRow.top() + tickRow.height() / 2;
    EXPECT_EQ(grab.pixelColor(tickRow.left() + 13, mid + 3), QColor(233, 211, 23));
    // A disabled caption is drawn in the grey between both colours (some pixels of it fully).
    const QRect stopText = menu->actionGeometry(menu->disabled).adjusted(28, 0, 0, 0);
    const QColor grey = menu->disabledColor();
    int greyPixels = 0;
    for (int y = stopText.top(); y <= stopText.bottom(); ++y)
        for (int x = stopText.left(); x <= stopText.right(); ++x)
            greyPixels += grab.pixelColor(x, y) == grey;
    EXPECT_GT(greyPixels, 3);
    menu->hide();
}

} // namespace
