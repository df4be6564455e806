/*
 * Exercises the skin panel, both alone on the recorder window and inside the tray's skin page. A
 * click on a thumbnail or on the check box passes through the panel to the window's skin, the
 * sound object and the sound's file, and the tests read each of these separately because they do
 * not always change together. Setup leaves one user skin in the folder, so the thumbnails are
 * known in advance. Teardown has to dispose of the windows before the page registry and the skin
 * provider they use.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/SkinPanel.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/SoundTrack.h"
#include "testing/SkinFixtures.h"

#include <QCheckBox>
#include <QListWidget>
#include <QStandardPaths>

namespace {

// Names the archive in the skin folder as well as the thumbnail, so both are found by the same id.
const QUuid kGreen("{2c3d4e5f-6071-8293-a4b5-c6d7e8f9a0b1}");

// The skin panel on the recorder window over the voice folder's sounds, one skin of the user's
// besides the built-in one.
class SkinPanelTest : public SoundDialogWindowTest {
protected:
    void SetUp() override
    {
        SoundDialogWindowTest::SetUp();
        // The registry outlives a single test, so it is emptied before the recorder window's pages
        // are registered.
        AbstractPageFactory::clearRegistry();
        createRecorderWindowPageFactories();
        useModule("mso-word");
        skins = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
        // Skins left from earlier runs would change the number of thumbnails.
        QDir(skins).removeRecursively();
        QDir().mkpath(skins);
        skin_fixtures::SkinEntries(
            "title=Green\r\nauthor=Tests\r\nversion=2.0\r\ncolor.tray.background=306030\r\n"
            "color.tray.foreground=F0F0E0\r\n")
            .write(skins + "/" + kGreen.toString(QUuid::WithBraces) + ".zip");
    }
    void TearDown() override
    {
        SoundDialogWindowTest::TearDown();
        // Qt destroys an object given to deleteLater only once an event loop handles its deferred
        // delete, and no loop runs after the test. Sending these events now lets such objects go
        // while the registry and the provider still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AbstractPageFactory::clearRegistry();
        ZavSkinProvider::freeInstance();
    }
    // Clicks the thumbnail of skin id, as the user does.
    static void selectThumb(SkinPanel& panel, const QUuid& id)
    {
        // A missing thumbnail is recorded as a failure but does not stop the test, so the
        // expectations that follow it fail as well.
        if (!clickSkinThumbnail(panel.findChild<QListWidget*>("thumbSkins"), id)) {
            ADD_FAILURE() << "no thumbnail of " << id.toString().toStdString();
        }
    }

    QString skins;
};

} // namespace

TEST_F(SkinPanelTest, TheThumbnailColumnsFollowThePanelsWidth)
{
    TFoSoundDialog2& w = open();
    struct Case {
        int panelWidth;
        int columns;
    };
    // The third column appears somewhere above a width of 400 and is there at 432.
    for (const Case& c : { Case { 300, 2 }, Case { 400, 2 }, Case { 432, 3 }, Case { 150, 1 } }) {
        SCOPED_TRACE(c.panelWidth);
        SkinPanel panel(w, 10, 10, c.panelWidth, 400, false);
        panel.show();
        EXPECT_EQ(panel.columns(), c.columns);
        // The columns are counted again on a resize, whether the panel started with one, two or
        // three.
        panel.resize(432, 400);
        EXPECT_EQ(panel.columns(), 3);
    }
}

// Goes the user's way: opens the skin page, takes the green skin, makes it the default, then tries
// to delete it.
TEST_F(SkinPanelTest, TheSkinPageShowsTheSkinsAndATakenThumbnailGoesOntoWindowAndSound)
{
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    // The action brings up the skin page in the tray; the cast below fails if another page is
    // active.
    w.executeAction(40, false);
    QCoreApplication::processEvents();
    auto* page = dynamic_cast<SkinPage*>(w.getTrayManager().getActivePage());
    ASSERT_TRUE(page);
    SkinPanel& panel = *page->panel();
    auto* thumbs = panel.findChild<QListWidget*>("thumbSkins");
    ASSERT_EQ(thumbs->count(), 2) << "the built-in skin and Green";
    // Green's name sorts before the built-in skin's: the built-in one still comes first.
    EXPECT_TRUE(thumbs->item(0)
                    ->data(Qt::UserRole)
                    .toString()
                    .contains(ZavSkin::defaultSkinId().toString(QUuid::WithBraces), Qt::CaseInsensitive))
        << thumbs->item(0)->data(Qt::UserRole).toString().toStdString();
    // With a sound and the built-in default: no "Clear default skin".
    EXPECT_TRUE(panel.findChild<QCheckBox*>("checkSkin")->isVisible());
    EXPECT_FALSE(panel.findChild<TOzSpeedButton*>("btnRemoveDefaultSkin")->isVisible());
    EXPECT_TRUE(panel.findChild<TOzSpeedButton*>("btnSkinCreate")->isVisible());
    saveGrab(w, "SkinPanelTest-skin-page");

    selectThumb(panel, kGreen);
    EXPECT_EQ(w.skin().SkinId(), kGreen);
    EXPECT_EQ(skinInFile(), kGreen);
    EXPECT_TRUE(panel.findChild<QCheckBox*>("checkSkin")->isChecked());
    QCoreApplication::processEvents();
    const QImage grab = saveGrab(w, "SkinPanelTest-skin-page-green");
    // Looks at a point 4 pixels short of half the height below the centre, close to the bottom
    // edge and clear of the thumbnails. The colour expected there is the 306030 that setup gave
    // the skin as its tray background.
    EXPECT_EQ(grab.pixelColor(panel.geometry().center() + QPoint(0, panel.height() / 2 - 4)),
        QColor(0x30, 0x60, 0x30));

    // Made the default, it cannot be deleted, nor can the built-in skin.
    panel.executeAction(991, false);
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), kGreen);
    EXPECT_TRUE(panel.findChild<TOzSpeedButton*>("btnRemoveDefaultSkin")->isVisible());
    for (const QUuid& id : { kGreen, ZavSkin::defaultSkinId() }) {
        // A refusal is heard as one beep, so the count is taken before the thumbnail is clicked:
        // neither the click nor anything else may add a second.
        const int before = dialogs->beeps;
        selectThumb(panel, id);
        panel.executeAction(990, false);
        EXPECT_EQ(dialogs->beeps, before + 1);
    }
    EXPECT_TRUE(QFile::exists(skins + "/" + kGreen.toString(QUuid::WithBraces) + ".zip"));
}

// The check box attaches the window's skin to the sound. The sound object takes it in both modes,
// but only the tray page writes it to the file at once.
TEST_F(SkinPanelTest, AttachingSavesIntoTheFileOnlyOnTheTrayPage)
{
    TFoSoundDialog2& w = open();
    ASSERT_TRUE(w.getSound());
    // Puts the skin on the window alone, so that attaching it is left to the check box.
    w.setSkin(*ZavSkinProvider::getInstance().requestSkin(kGreen));
    struct Case {
        bool recordingMode;
        QUuid inFile;
    };
    // The recording page has to come first: after the tray page the file would already hold the
    // skin, and the empty id could not be expected.
    for (const Case& c : { Case { true, QUuid() }, Case { false, kGreen } }) {
        SCOPED_TRACE(c.recordingMode ? "recording page" : "tray page");
        SkinPanel panel(w, 402, 134, 400, 400, c.recordingMode);
        panel.show();
        auto* check = panel.findChild<QCheckBox*>("checkSkin");
        // The sound already carries the skin in the second case, so the box may start checked.
        // Clearing it makes the click below switch it on, and setChecked does not emit clicked as
        // a user's click does.
        check->setChecked(false);
        check->click();
        ASSERT_TRUE(check->isChecked());
        EXPECT_EQ(w.getSound()->getSkinId(), kGreen);
        EXPECT_EQ(skinInFile(), c.inFile);
    }
    // Detached on the tray page: the default skin on the window, none in the file.
    SkinPanel panel(w, 402, 134, 400, 400, false);
    panel.show();
    auto* check = panel.findChild<QCheckBox*>("checkSkin");
    // A new panel takes its check mark from the sound, which still has the skin from the loop
    // above, so the next click detaches it.
    ASSERT_TRUE(check->isChecked());
    check->click();
    EXPECT_TRUE(w.getSound()->getSkinId().isNull());
    EXPECT_TRUE(skinInFile().isNull());
    EXPECT_EQ(w.skin().SkinId(), ZavSkinProvider::getInstance().getDefaultSkin().SkinId());
}
