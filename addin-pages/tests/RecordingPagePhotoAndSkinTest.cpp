/*
 * Exercises the page's photo and skin panels together with the data behind them. Selecting a tab
 * brings up its panel, which stays on the page when another tab is chosen; later photos, skins and
 * actions must reach that same panel. A skin choice travels from the thumbnail list to the window,
 * to the current sound and, when the take is written, into its file. Skins are built as small
 * archives on disk, and picture loading and painting need the event loop to run before an image is
 * saved.
 */
#include "addin-pages/tests/RecordingPageFixture.h"

#include "addin-pages/FotoPanel2.h"
#include "addin-pages/RecordingPageMgrMaxi.h"
#include "addin-pages/RecordingSoundPanel.h"
#include "addin-pages/SkinPanel.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/ZipReader.h"
#include "shell/FotoImageView.h"
#include "shell/ZavSkin.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundImageAttachment.h"
#include "testing/SkinFixtures.h"
#include "wizards/ZavBrowserRules.h"

#include <QStandardPaths>

using testing_support::processEventsUntil;

// The panel has two faces, a teaser and the photo view, and exactly one of them is visible at each
// point checked here. Adding the first photo switches from one to the other.
TEST_F(RecordingPageTest, ThePhotoTabShowsTheTeaserUntilTheSoundHasAPhoto)
{
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QString jpeg = dir + QStringLiteral("/one.jpg");
    ASSERT_TRUE(photo.save(jpeg));
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabPhoto);
    auto* panel = control<FotoPanel2>("FotoPanel2");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(shown("panGeneral"));
    // The photo panel fills the same area as the Title tab's panel: 402 + width - 447 leaves 45
    // free at the right, and 174 + height - 219 leaves 45 free below.
    EXPECT_EQ(panel->geometry(), QRect(402, 174, window->width() - 447, window->height() - 219));
    auto* teaserTitle = panel->findChild<QLabel*>("lblTitle");
    auto* view = panel->findChild<FotoImageView*>("imageView");
    ASSERT_NE(teaserTitle, nullptr);
    EXPECT_TRUE(teaserTitle->isVisible());
    EXPECT_FALSE(view->isVisible());
    saveGrab(*window, "RecordingPage-photo-teaser");

    panel->addFiles({ jpeg });
    const ISoundTrackPtr sound = window->getPlayList()->getSelectedItem();
    ASSERT_NE(sound, nullptr);
    // Photos are kept in the sound's attachment, not in the panel, so the count is read from the
    // selected sound in the play list.
    auto* photos = dynamic_cast<SoundImageAttachment*>(sound->getAttachment());
    ASSERT_NE(photos, nullptr);
    EXPECT_EQ(photos->getImageCount(), 1);
    EXPECT_FALSE(teaserTitle->isVisible());
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return view->hasPicture() && !view->isLoading(); }, 10000));
    saveGrab(*window, "RecordingPage-photo-one");

    // Another tab hides the panel; the Photo tab brings the same one back.
    control<OzBiColorTabControl>("tabs")->setTabIndex(0);
    EXPECT_FALSE(panel->isVisible());
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabPhoto);
    // Comparing the pointers shows that the panel was kept and not built again, which would lose
    // what it holds.
    EXPECT_EQ(control<FotoPanel2>("FotoPanel2"), panel);
    EXPECT_TRUE(panel->isVisible());
    stopTake();
}

// The page has to pass a new skin on to panels that are not on view as well, or they would appear
// in the old colours when their tab is selected next.
TEST_F(RecordingPageTest, ANewSkinReachesThePhotoAndSoundPanels)
{
    const QString archive = dir + QStringLiteral("/coloured.zip");
    skin_fixtures::SkinEntries("title=Coloured\r\nversion=2.0\r\ncolor.tray.background=102030\r\n"
                               "color.tray.foreground=A0B0C0\r\n")
        .write(archive);
    ZavSkin skin(QUuid::createUuid());
    skin.loadFromZip(ZipReader(archive));
    // The expected colour is taken from the loaded skin through the same conversion, so the test
    // does not depend on how the archive's colour text is read.
    const QColor background = colorToQColor(skin.TrayBackground());
    AppProps::setRecordingMode(rmWmaDubbing);
    AppProps::setRecordingOptions(0);
    openWindow();
    prepareTake();
    auto* tabs = control<OzBiColorTabControl>("tabs");
    // Each tab is selected once so that both panels exist. The loop ends on the Sound effect tab,
    // which leaves the photo panel hidden when the skin arrives.
    for (int tab : { recording_page_rules::tabPhoto, recording_page_rules::tabSoundEffect })
        tabs->setTabIndex(tab);
    // If the panel already had the new background, the checks below would pass without the skin
    // having been applied.
    ASSERT_NE(background, control("FotoPanel2")->palette().color(QPalette::Window));
    page()->skinChanged(skin);
    for (const char* name : { "FotoPanel2", "RecordingSoundPanel" })
        EXPECT_EQ(control(name)->palette().color(QPalette::Window), background) << name;
    stopTake();
}

// Follows one chosen skin all the way: thumbnail, window, the take being prepared, the default
// setting and the written file. The skin reaches the file only when the take is recorded and
// stopped, so that check comes last.
TEST_F(RecordingPageTest, ASkinChosenOnTheSkinTabGoesOntoWindowAndTakeAndIntoTheTakesFile)
{
    const QUuid green("{2c3d4e5f-6071-8293-a4b5-c6d7e8f9a0b1}");
    const QString skins
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tellora/Skins";
    QDir().mkpath(skins);
    // The archive is named after the skin's id in braces and has to be in place before the Skin
    // tab is opened, so that the panel finds it for its thumbnails.
    skin_fixtures::SkinEntries("title=Green\r\nauthor=Tests\r\nversion=2.0\r\n"
                               "color.tray.background=306030\r\ncolor.tray.foreground=F0F0E0\r\n")
        .write(skins + "/" + green.toString(QUuid::WithBraces) + ".zip");
    AppProps::setRecordingOptions(0); // the take waits paused
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    for (int action : { 990, 991 })
        page()->executeAction(action, false); // no panel yet: nobody takes them
    EXPECT_TRUE(ZavSkinProvider::getDefaultSkinId().isNull()
        || ZavSkinProvider::getDefaultSkinId() == ZavSkin::defaultSkinId());

    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSkin);
    auto* panel = control<SkinPanel>("SkinPanel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->RecordingPageMode()) << "made while the take is prepared";
    EXPECT_FALSE(shown("panGeneral"));
    ASSERT_TRUE(clickSkinThumbnail(panel->findChild<QListWidget*>("thumbSkins"), green))
        << "Green has a thumbnail";
    EXPECT_EQ(w.skin().SkinId(), green);
    EXPECT_EQ(w.getSound()->getSkinId(), green) << "the take carries the skin";
    // The change of skin only schedules repainting; running the events first gets the new
    // background into the saved image.
    QCoreApplication::processEvents();
    const QImage grab = saveGrab(w, "RecordingPage-skin");
    // The colour 306030 reads the same from either end, so this pixel check holds whichever order
    // the channels are stored in.
    EXPECT_EQ(grab.pixelColor(panel->geometry().center()), QColor(0x30, 0x60, 0x30));

    // The panel's own actions now reach it through the page: Green becomes the default, and the
    // default cannot be deleted (a beep).
    page()->executeAction(991, false);
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), green);
    // The count is taken just before the action, so beeps from earlier steps do not matter. The
    // archive's presence afterwards shows that the refusal really kept the skin.
    const int beeps = dialogs->beeps;
    page()->executeAction(990, false);
    EXPECT_EQ(dialogs->beeps, beeps + 1);
    EXPECT_TRUE(QFile::exists(skins + "/" + green.toString(QUuid::WithBraces) + ".zip"));

    runTake();
    stopTake();
    EXPECT_FALSE(panel->RecordingPageMode()) << "the take has ended";
    EXPECT_EQ(skinInFile(), green) << "the take wrote the skin into its file";
    ZavSkinProvider::freeInstance();
}

// The same skin change is sent twice, and only the waiting flag differs. Without the flag the
// window's new skin is none of the take's business; with it the take gets the skin's id and the
// attach box is ticked.
TEST_F(RecordingPageTest, WhileWaitingForASkinSelectTheNextSkinGoesOntoTheTakeAndTicksAttach)
{
    const QString archive = dir + QStringLiteral("/blue.zip");
    skin_fixtures::SkinEntries("title=Blue\r\nversion=2.0\r\ncolor.tray.background=203060\r\n")
        .write(archive);
    const QUuid blue = QUuid::createUuid();
    ZavSkin skin(blue);
    skin.loadFromZip(ZipReader(archive));
    AppProps::setRecordingOptions(0);
    TFoSoundDialog2& w = openWindow();
    prepareTake();
    control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSkin);
    auto* panel = control<SkinPanel>("SkinPanel");
    ASSERT_NE(panel, nullptr);
    auto* attach = panel->checkSkin;
    // Casting to a reference throws if the page has another kind of manager, so the test cannot go
    // on with a wrong one.
    auto& manager = dynamic_cast<RecordingPageMgrMaxi&>(page()->PageMgr());
    const struct {
        bool waiting;
        QUuid soundSkin;
        bool attached;
    } cases[] = { { false, QUuid(), false }, { true, blue, true } };
    for (const auto& c : cases) {
        // Box and sound are put back before each case, so what is read afterwards comes from this
        // skin change alone.
        attach->setChecked(false);
        w.getSound()->setSkinId(QUuid());
        manager.setWaitingForSkinSelect(c.waiting);
        page()->skinChanged(skin);
        EXPECT_EQ(w.getSound()->getSkinId(), c.soundSkin) << c.waiting;
        EXPECT_EQ(attach->isChecked(), c.attached) << c.waiting;
    }
    stopTake();
}

// The Skin tab's panel made while the take was prepared stays on the page once the take has
// ended, and works as the tray's panel from then on: a skin chosen there, or put on the window by
// the catalogue, goes onto the window and, chosen there, into the finished take's file.
TEST_F(RecordingPageTest, AfterTheTakeTheSkinTabsPanelTakesSkinsAsTheTraysDoes)
{
    const QUuid green("{2c3d4e5f-6071-8293-a4b5-c6d7e8f9a0b1}");
    writeLocalSkin(green, "title=Green\r\nversion=2.0\r\ncolor.tray.background=306030\r\n");
    AppProps::setRecordingOptions(0);
    TFoSoundDialog2& w = openWindow();
    fake()->setMaxAmplitude(20000);
    // The first round puts the skin on the window directly, the second clicks it in the panel.
    // Only the click is expected to write into the finished take's file.
    for (const bool onTheTab : { false, true }) {
        SCOPED_TRACE(onTheTab ? "the Skin tab" : "the catalogue");
        // The first round leaves Green on the window, so the default skin goes back on; otherwise
        // the second round would have no change to show.
        w.setSkin(ZavSkinProvider::getInstance().requestSkin(ZavSkin::defaultSkinId(), &w));
        prepareTake();
        control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSkin);
        auto* panel = control<SkinPanel>("SkinPanel");
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->RecordingPageMode());
        runTake();
        stopTake();
        // The pointer must be the one from the preparation: the point is that this panel changes
        // its role, not that a new one takes its place.
        ASSERT_EQ(control<SkinPanel>("SkinPanel"), panel) << "the page of the finished take";
        control<OzBiColorTabControl>("tabs")->setTabIndex(recording_page_rules::tabSkin);
        ASSERT_TRUE(panel->isVisible());
        if (onTheTab) {
            ASSERT_TRUE(clickSkinThumbnail(panel->findChild<QListWidget*>("thumbSkins"), green));
            EXPECT_EQ(skinInFile(), green) << "the finished take's file, as on the tray";
            EXPECT_TRUE(panel->checkSkin->isVisible()) << "the tray's panel shows it with a sound";
            EXPECT_TRUE(panel->checkSkin->isChecked()) << "the take carries the skin";
        } else
            w.setSkin(ZavSkinProvider::getInstance().requestSkin(green, &w));
        // Both routes have to end with the same skin on the window.
        EXPECT_EQ(w.skin().SkinId(), green);
        QCoreApplication::processEvents();
        saveGrab(w, onTheTab ? "RecordingPage-skin-after-take" : "RecordingPage-skin-after-take-catalogue");
    }
    for (const Report& report : reports)
        ADD_FAILURE() << report.text.toStdString();
    ZavSkinProvider::freeInstance();
}
