#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/DirectoryFileListPage.h"
#include "addin-pages/MenuPage.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/WindowMessageEvent.h"
#include "shell/UpdateCheck.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "testing/EventLoopWait.h"
#include "testing/SkinFixtures.h"

#include <QStandardPaths>

// The recorder window's menu page over the real sound manager and the fake recorder component,
// with the window's own factories.

namespace {

// Counts the actions posted to the window.
class PostedActions : public QObject {
public:
    explicit PostedActions(QWidget& window) { window.installEventFilter(this); }
    std::vector<int> actions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Type(WM_EXECUTE_ACTION))
            actions.push_back(int(static_cast<WindowMessageEvent*>(event)->WParam()));
        return false;
    }
};

class SoundDialogMenuTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        AbstractPageFactory::clearRegistry();
        createRecorderWindowPageFactories();
        useModule("mso-word");
    }
    void TearDown() override
    {
        SoundDialogWindowTest::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AbstractPageFactory::clearRegistry();
        ZavSkinProvider::freeInstance();
    }
    MenuPage* openMenuPage(TFoSoundDialog2& w)
    {
        w.move(0, 0);
        w.executeAction(12, false);
        return qobject_cast<MenuPage*>(w.getTrayManager().getActivePage());
    }
    template <class Control = QWidget> Control* control(const QString& name)
    {
        return window->findChild<Control*>(name);
    }
    QWidget* entry(int action) { return control(QStringLiteral("menuEntry%1").arg(action)); }
    QWidget* icon(int action) { return control(QStringLiteral("menuIcon%1").arg(action)); }
};

} // namespace

// Each column: a heading at top 134, then entries each 10 pixels below the control above (the
// icon on the left, the button on the right), sub-headings 35 below it; icons left of the button
// on the left and right of it on the right, hidden for entries without one.
TEST_F(SoundDialogMenuTest, EntriesStandTenPixelsApartAndSubHeadingsThirtyFive)
{
    TFoSoundDialog2& w = open();
    ASSERT_NE(openMenuPage(w), nullptr);
    saveGrab(w, "SoundDialogMenuTest-menu-page");

    struct Column {
        const char* heading;
        int left;
        bool iconOnLeft;
        // Actions in order; 0 stands for the column's sub-heading.
        std::vector<int> items;
        const char* subHeading;
        std::vector<int> withoutIcon;
    };
    const Column columns[] = {
        { "Current message", 402, true, { 6, 30, 13, 40, 3, 4, 0, 60 }, "More functions", { 40, 4, 60 } },
        { "Select module", 660, false, { 2, 0, 7, 70, 901, 71 }, "Administration", {} },
    };
    for (const Column& column : columns) {
        SCOPED_TRACE(column.heading);
        QLabel* heading = nullptr;
        QLabel* subHeading = nullptr;
        for (QLabel* label : w.findChildren<QLabel*>()) {
            if (label->text() == QLatin1String(column.heading))
                heading = label;
            if (label->text() == QLatin1String(column.subHeading))
                subHeading = label;
        }
        ASSERT_TRUE(heading && subHeading);
        EXPECT_EQ(heading->geometry(), QRect(column.left, 134, 220, 20));
        const QWidget* above = heading;
        for (int action : column.items) {
            SCOPED_TRACE(action);
            if (action == 0) {
                EXPECT_EQ(subHeading->x(), above->x());
                EXPECT_EQ(subHeading->y(), above->geometry().bottom() + 1 + 35);
                above = subHeading;
                continue;
            }
            QWidget* button = entry(action);
            QWidget* picture = icon(action);
            ASSERT_TRUE(button && picture);
            EXPECT_EQ(button->y(), above->geometry().bottom() + 1 + 10);
            EXPECT_EQ(picture->y(), button->y() + 5);
            EXPECT_EQ(picture->size(), QSize(23, 18));
            const bool hasIcon = std::find(column.withoutIcon.begin(), column.withoutIcon.end(), action)
                == column.withoutIcon.end();
            EXPECT_EQ(picture->isVisible(), hasIcon);
            if (column.iconOnLeft) {
                EXPECT_EQ(picture->x(), column.left);
                EXPECT_EQ(button->x(), column.left + 28);
                above = picture;
            } else {
                EXPECT_EQ(button->x(), column.left);
                EXPECT_EQ(picture->x(), button->geometry().right() + 1 + 8);
                above = button;
            }
        }
    }
    EXPECT_EQ(control("shapeVerticalLine")->geometry(), QRect(614, 134, 1, 355));
    // The build drew the teaser into the installation; it lies behind the entries.
    auto* teaser = control<QLabel>("imgTeaser");
    ASSERT_TRUE(teaser);
    EXPECT_TRUE(teaser->isVisible());
    EXPECT_EQ(teaser->geometry(), QRect(75, 472, 799, 136));
    EXPECT_FALSE(teaser->pixmap().isNull());
}

// "Check for updates" asks for the check itself, at once, and posts nothing; the other entries
// post their action, which the window runs from its event loop.
TEST_F(SoundDialogMenuTest, CheckForUpdatesRunsTheCheckAndPostsNothing)
{
    TFoSoundDialog2& w = open();
    ASSERT_NE(openMenuPage(w), nullptr);
    PostedActions posted(w);
    ASSERT_FALSE(UpdateCheck::updateRequested());

    QTest::mouseClick(entry(901), Qt::LeftButton);
    EXPECT_TRUE(UpdateCheck::updateRequested());
    EXPECT_EQ(AppProps::getLastUpdateCheck(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(posted.actions.empty());
    EXPECT_EQ(w.getTrayManager().getActivePage()->pageClassName(), "MenuPage");

    // "Voice messages" by its icon: posted, and the folder page follows when it arrives.
    QTest::mouseClick(icon(2), Qt::LeftButton);
    EXPECT_EQ(w.getTrayManager().getActivePage()->pageClassName(), "MenuPage") << "ran before it arrived";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(posted.actions, std::vector<int> { 2 });
    EXPECT_NE(qobject_cast<DirectoryFileListPage*>(w.getTrayManager().getActivePage()), nullptr);
}

// After a skin change the titles, headings and buttons take the new tray colour; the icons keep
// the colour they had.
TEST_F(SoundDialogMenuTest, IconsKeepTheirColourWhenTheSkinChanges)
{
    const QUuid coloured("{5a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    const QString userSkins
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
    QDir().mkpath(userSkins);
    skin_fixtures::SkinEntries("title=Coloured\r\nversion=2.0\r\ncolor.tray.background=102030\r\n"
                               "color.tray.foreground=20C0E0\r\n")
        .write(userSkins + "/" + coloured.toString() + ".zip");
    AppProps::setStringProperty(AppProps::rootKey(), "DefaultSkin", coloured.toString());
    ZavSkinProvider::freeInstance();

    TFoSoundDialog2& w = open();
    ASSERT_EQ(w.skin().SkinId(), coloured);
    const QColor colouredTray = colorToQColor(w.skin().TrayForeground());
    ASSERT_NE(openMenuPage(w), nullptr);
    auto* lblPage = control<QLabel>("lblPage");
    auto* button = control<TOzSpeedButton>("menuEntry6");
    ASSERT_TRUE(lblPage && button);
    EXPECT_EQ(lblPage->palette().color(QPalette::WindowText), colouredTray);
    std::vector<OzBiColorTransButton*> icons;
    for (auto* found : w.findChildren<OzBiColorTransButton*>())
        if (found->objectName().startsWith("menuIcon") && !found->isHidden())
            icons.push_back(found);
    ASSERT_EQ(icons.size(), 9u);
    for (auto* found : icons)
        EXPECT_EQ(colorToQColor(found->ForegroundColor()), colouredTray) << found->objectName().toStdString();

    // Back to the built-in skin.
    w.executeAction(42, false);
    ASSERT_EQ(w.skin().SkinId(), ZavSkin::defaultSkinId());
    const QColor builtInTray = colorToQColor(w.skin().TrayForeground());
    ASSERT_NE(builtInTray, colouredTray);
    EXPECT_EQ(lblPage->palette().color(QPalette::WindowText), builtInTray);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), builtInTray);
    for (QLabel* heading : w.findChildren<QLabel*>()) {
        if (heading->text() == "Current message" || heading->text() == "Administration") {
            EXPECT_EQ(heading->palette().color(QPalette::WindowText), builtInTray);
        }
    }
    for (auto* found : icons)
        EXPECT_EQ(colorToQColor(found->ForegroundColor()), colouredTray) << found->objectName().toStdString();
    saveGrab(w, "SoundDialogMenuTest-after-skin-change");
}
