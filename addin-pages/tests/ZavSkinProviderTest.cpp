/*
 * Checks how skins are found, chosen as default and put onto the window. The provider tests write
 * archives, ask the provider for skins and compare titles, identity and the count of fatal
 * reports; freeing the provider between stages makes the next request read the folders and the
 * stored default again. The window tests store a default first, then make a window, grab its
 * picture and compare pixels with the skin's colours. Those windows need the AppProps instance
 * made before them. The last test checks the alert address alone, without the fixture.
 */
#include <gtest/gtest.h>

#include "addin-pages/SkinApplication.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzCurvedSlider.h"
#include "addin-pages/controls/OzSkinnedImage.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/ProgramFolders.h"
#include "common/SystemInfo.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/Screenshots.h"
#include "testing/SkinFixtures.h"
#include "testing/StandInBrowser.h"
#include "testing/TestEnvironment.h"

#include "addin-pages/tests/ZavSkinProviderFixture.h"

#include "common/SystemUtils.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace tellora;

TEST_F(ZavSkinProviderTest, FindsEachSkinWhereItMayLie)
{
    struct Case {
        const char* name;
        QString file; // where the archive of kOther is written; empty: nowhere
        bool found;
    };
    const Case cases[] = {
        { "user's skin folder, upper case", userSkins + "/" + braced(kOther, false) + ".zip", true },
        { "user's skin folder, lower case as downloads write it",
            userSkins + "/" + braced(kOther, true) + ".zip", true },
        { "only in the cache", cache + "/" + braced(kOther, true) + ".zip", true },
        { "nowhere", QString(), false },
    };
    // The built-in skin is there in each case, so the provider has no fatal error of its own to
    // report and the count at the end speaks only for the search for the other skin.
    writeSkin(builtInPath(), "Built in");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.isEmpty())
            writeSkin(c.file, "Other");
        ZavSkinProvider& provider = ZavSkinProvider::getInstance();
        ZavSkin* skin = provider.requestSkin(kOther);
        EXPECT_EQ(skin != nullptr, c.found);
        if (skin) {
            EXPECT_EQ(skin->getTitle(), "Other");
            // Asked again: the same skin, not a second load.
            EXPECT_EQ(provider.requestSkin(kOther), skin);
        }
        // The null GUID is the default skin.
        EXPECT_EQ(provider.requestSkin(QUuid()), &provider.getDefaultSkin());
        // A loaded skin stays with the provider, so without a new provider and the removal of the
        // file the next case would be answered by the last one's skin. "Nowhere" depends on this
        // most: it has to find nothing after three cases that found something.
        ZavSkinProvider::freeInstance();
        if (!c.file.isEmpty())
            QFile::remove(c.file);
    }
    // A skin that is nowhere is answered with null and is no fatal error.
    EXPECT_EQ(fatalCount(), 0);
}

TEST_F(ZavSkinProviderTest, TheBuiltInSkinComesOnlyFromTheInstallation)
{
    // A copy in the user's folder is not the built-in skin: without the installed one there is
    // none, and the provider says so once and still has a skin to draw with.
    writeSkin(userSkins + "/" + braced(ZavSkin::defaultSkinId(), false) + ".zip", "Copied");
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    // The report comes from making the provider, before any skin is asked for.
    EXPECT_EQ(fatalCount(), 1);
    EXPECT_EQ(provider.count(), 1);
    // It draws with the built-in skin's pictures and colours, never black on black.
    const ZavSkin& fallback = provider.getDefaultSkin();
    EXPECT_EQ(fallback.getTitle(), "Tellora");
    EXPECT_EQ(colorToQColor(fallback.DisplayBackground()), QColor(0xd8, 0xd9, 0xda));
    EXPECT_EQ(colorToQColor(fallback.DisplayForeground()), QColor(Qt::black));
    EXPECT_EQ(colorToQColor(fallback.TrayBackground()), QColor(0xf4, 0xf5, 0xf6));
    EXPECT_EQ(colorToQColor(fallback.TrayForeground()), QColor(0x3b, 0x45, 0x55));
    EXPECT_EQ(fallback.imgShort().size(), QSize(362, 354));
    // Column 181 is the middle of the 362 wide picture. A value over 128 is enough to tell a light
    // face from a black one without fixing the exact shade of the picture.
    EXPECT_EQ(QColor(fallback.imgShort().pixel(181, 100)).value() > 128, true) << "a light face";
    EXPECT_EQ(&provider.getDefaultSkin(), provider.requestSkin(QUuid()));
    EXPECT_EQ(QDir(cache).entryList(QDir::Files), QStringList()) << "no archive left behind";

    ZavSkinProvider::freeInstance();
    // The count runs over the whole list, so the report of the first stage must go before the
    // second can show that it made none.
    reports.clear();
    writeSkin(builtInPath(), "Built in");
    EXPECT_EQ(ZavSkinProvider::getInstance().getDefaultSkin().getTitle(), "Built in");
    EXPECT_EQ(fatalCount(), 0);
}

TEST_F(ZavSkinProviderTest, TheStoredDefaultIsLoadedAndACorruptOneFallsBackToTheBuiltIn)
{
    writeSkin(builtInPath(), "Built in");
    const QString other = userSkins + "/" + braced(kOther, true) + ".zip";
    writeSkin(other, "Chosen");
    // The setting holds the GUID in upper case while the file name is in lower case: the stored
    // text is compared as a GUID and not as a file name.
    setDefaultSkinSetting(braced(kOther, false));
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), kOther);
    EXPECT_EQ(ZavSkinProvider::getInstance().getDefaultSkin().getTitle(), "Chosen");
    ZavSkinProvider::freeInstance();

    // The stored default spoilt: the built-in skin's pictures under the stored GUID, the spoilt
    // download gone so that it can come again.
    QFile::resize(other, 100);
    ZavSkin& skin = ZavSkinProvider::getInstance().getDefaultSkin();
    EXPECT_EQ(skin.getTitle(), "Built in");
    // The title shows whose pictures are used and the GUID shows whose place they take. Code that
    // compares the default's GUID with the stored setting still finds them equal.
    EXPECT_EQ(skin.SkinId(), kOther);
    EXPECT_FALSE(QFile::exists(other));
    // With an installed built-in skin to fall back on, a spoilt download is not fatal, unlike a
    // spoilt or absent built-in archive.
    EXPECT_EQ(fatalCount(), 0);
    ZavSkinProvider::freeInstance();

    // Not a GUID: the built-in skin.
    setDefaultSkinSetting("blue");
    // The id is read from the setting by a static call, with no provider alive. Text that is no
    // GUID gives the built-in id and not a null one.
    EXPECT_EQ(ZavSkinProvider::getDefaultSkinId(), ZavSkin::defaultSkinId());
}

TEST_F(ZavSkinProviderTest, ASpoiltBuiltInArchiveIsNeverDeleted)
{
    QFile file(builtInPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip");
    file.close();
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    EXPECT_EQ(fatalCount(), 1);
    // A spoilt archive in the user's folder is deleted so that it can be downloaded again; this
    // one belongs to the installation and has to stay. It is checked again after the request
    // below, since asking for the skin by its id could try the file a second time.
    EXPECT_TRUE(QFile::exists(builtInPath()));
    // The plain skin stands in for it.
    EXPECT_EQ(provider.requestSkin(ZavSkin::defaultSkinId()), &provider.getDefaultSkin());
    EXPECT_TRUE(QFile::exists(builtInPath()));
}

TEST_F(ZavSkinProviderTest, DefaultSkinManagementStoresTheChoiceAndKeepsTheOrder)
{
    writeSkin(builtInPath(), "Built in");
    writeSkin(userSkins + "/" + braced(kOther, false) + ".zip", "Other");
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    ZavSkin* builtIn = &provider.getDefaultSkin();
    ZavSkin* other = provider.requestSkin(kOther);
    ASSERT_TRUE(other);

    provider.setDefaultSkin(other);
    EXPECT_EQ(&provider.getDefaultSkin(), other);
    // The setting is written in upper case with braces, whatever the case of the archive's file
    // name.
    EXPECT_EQ(AppProps::getStringProperty(AppProps::rootKey(), "DefaultSkin"), braced(kOther, false));

    // Toggling the current default stores the built-in GUID, answers none and keeps the order.
    EXPECT_EQ(provider.toggleDefaultSkin(other), nullptr);
    EXPECT_EQ(AppProps::getStringProperty(AppProps::rootKey(), "DefaultSkin"),
        braced(ZavSkin::defaultSkinId(), false));
    // The stored setting and the default in use differ from here on: the setting names the
    // built-in skin, while this provider goes on with the other one. Code that needs the skin now
    // in use has to ask the provider and not the setting.
    EXPECT_EQ(&provider.getDefaultSkin(), other);
    // Toggling another skin makes it the default.
    EXPECT_EQ(provider.toggleDefaultSkin(builtIn), builtIn);
    EXPECT_EQ(&provider.getDefaultSkin(), builtIn);

    provider.setDefaultSkin(other);
    EXPECT_EQ(&provider.clearDefaultSkin(), builtIn);
    // Toggling and clearing change which skin is the default but drop none: the built-in and the
    // other skin are both still loaded.
    EXPECT_EQ(provider.count(), 2);
}

TEST_F(ZavSkinProviderTest, WithoutAnyArchiveTheWindowStillOpens)
{
    AppProps::createInstance(QStringLiteral("mso-word"));
    TFoSoundDialog2 window;
    window.show();
    QCoreApplication::processEvents();
    // Making and showing the window reports the absent skin once, though several parts of the
    // window draw with it.
    EXPECT_EQ(fatalCount(), 1);
    EXPECT_TRUE(TFoSoundDialog2::exists());
    const QImage grab = testing_support::saveGrab(window, "ZavSkinProviderTest-no-skin");
    // The middle of the head differs from the window's corner, so something was drawn and the grab
    // is not one flat colour.
    EXPECT_NE(grab.pixelColor(181, 60), grab.pixelColor(2, 2));
    // The built-in skin's light face, not a black disc.
    EXPECT_GT(grab.pixelColor(181, 320).lightness(), 128);
}

TEST_F(ZavSkinProviderTest, TheWindowShowsTheSkinsColoursAndItsAlertOnce)
{
    AppProps::createInstance(QStringLiteral("mso-word"));
    writeSkin(builtInPath(), "Built in");
    skin_fixtures::SkinEntries("title=Alerting\r\nversion=2.0\r\ncolor.display.background=336699\r\n"
                               "color.display.foreground=CC2200\r\ncolor.tray.background=E0F0D0\r\n"
                               "alert=a b<c>\r\n")
        .write(userSkins + "/" + braced(kOther, true) + ".zip");
    // Collects the addresses that are opened, so it has to be there before the first window
    // applies a skin.
    StandInBrowser browser;

    struct Case {
        const char* name;
        QString defaultSkin;
        QColor thumb;
    };
    const Case cases[] = {
        { "built-in skin: grey thumb", braced(ZavSkin::defaultSkinId(), false), QColor(0x80, 0x80, 0x80) },
        { "another skin: its display foreground", braced(kOther, false), QColor(0xCC, 0x22, 0x00) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDefaultSkinSetting(c.defaultSkin);
        TFoSoundDialog2 window;
        window.show();
        // The tray's background can be sampled further down only with the tray open. The zero
        // sizes are passed for want of a page that asks for its own.
        window.onTrayPageAdjust(true, 0, 0);
        QCoreApplication::processEvents();
        const QImage grab
            = testing_support::saveGrab(window, QStringLiteral("ZavSkinProviderTest-%1").arg(&c - cases));
        auto* slider = window.findChild<OzCurvedSlider*>("sliderVolume");
        // The thumb moves with the volume, so its place is asked of the slider and then carried
        // over to window coordinates, those of the grab.
        const QPoint thumb = slider->mapTo(&window, slider->thumbRect().center());
        EXPECT_EQ(grab.pixelColor(thumb), c.thumb);
        EXPECT_EQ(grab.pixelColor(sound_dialog_shape::trayInside(window.size()).center()),
            colorToQColor(window.skin().TrayBackground()));
        window.close();
        // The next window must load the default stored for its own case; a provider kept from this
        // one would still have the old default.
        ZavSkinProvider::freeInstance();
    }
    // The alert's page, its address filtered, opened once for the skin that has one.
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_TRUE(browser.opened[0].path().endsWith("/services/alerts/abc"))
        << browser.opened[0].toString().toStdString();

    // The same skin object applied again opens nothing more.
    setDefaultSkinSetting(braced(kOther, false));
    // The provider was freed in the loop, so this is a new skin object whose alert has not been
    // opened yet. One more opening makes 1 + 1 = 2, and neither the plain widget nor the second
    // call on the window adds a third.
    ZavSkin& skin = ZavSkinProvider::getInstance().getDefaultSkin();
    QWidget notTheWindow;
    TFoSoundDialog2 window;
    skin_application::applyTo(skin, &window);
    skin_application::applyTo(skin, &notTheWindow);
    EXPECT_EQ(browser.opened.size(), 2);
    skin_application::applyTo(skin, &window);
    EXPECT_EQ(browser.opened.size(), 2);
}

TEST_F(ZavSkinProviderTest, ASkinsHeadPictureCoversOnlyTheHeadOfTheOpenTray)
{
    AppProps::createInstance(QStringLiteral("mso-word"));
    // Both archives carry these same colours, so that a pixel that differs between the two grabs
    // can come only from the head picture.
    const QByteArray properties = "title=Same colours\r\nversion=2.0\r\ncolor.display.background=D8D9DA\r\n"
                                  "color.tray.background=F4F5F6\r\ncolor.tray.foreground=3B4555\r\n";
    skin_fixtures::SkinEntries(properties).write(builtInPath());
    // A head picture as skins bring it: a rectangle, white outside the head's shape.
    skin_fixtures::SkinEntries(properties)
        .set("imgShort.jpg", skin_fixtures::encode(skin_fixtures::flat(Qt::white, 362, 354), "JPEG"))
        .write(userSkins + "/" + braced(kOther, true) + ".zip");
    // Stores the skin as default, opens a window with its tray and returns the grab. The setting
    // has to be written before the window is made, and the provider is freed at the end so that
    // the next call loads the other skin.
    const auto openTrayGrab = [&](const QUuid& skin, const char* name) {
        setDefaultSkinSetting(braced(skin, false));
        TFoSoundDialog2 window;
        window.show();
        window.onTrayPageAdjust(true, 0, 0);
        QCoreApplication::processEvents();
        const QImage grab = testing_support::saveGrab(window, QString::fromLatin1(name));
        window.close();
        ZavSkinProvider::freeInstance();
        return grab;
    };
    const QImage builtIn = openTrayGrab(ZavSkin::defaultSkinId(), "ZavSkinProviderTest-head-built-in");
    const QImage own = openTrayGrab(kOther, "ZavSkinProviderTest-head-picture");
    // The loop reads the same pixel from both grabs, which means something only if they are
    // equally large.
    ASSERT_EQ(builtIn.size(), own.size());
    // The tray's frame beside the head, away from the head's edge, is the same under both skins.
    const QRegion head = sound_dialog_shape::closedRegion();
    const QRegion window = sound_dialog_shape::openRegion(own.width(), own.height());
    int compared = 0;
    int covered = 0;
    // Every fourth pixel in each direction is enough to find a rectangle laid over the tray, and
    // saves time.
    for (int y = 0; y < sound_dialog_shape::kShortPlace.height(); y += 4)
        for (int x = 0; x < sound_dialog_shape::kShortPlace.width(); x += 4) {
            // The 7 by 7 square keeps three pixels clear of the head on each side, where its soft
            // edge would mix in the picture's white. For the point (100, 40) it spans 97 to 103
            // and 37 to 43; if the head touches it anywhere, the point is left out.
            if (!window.contains(QPoint(x, y)) || head.intersects(QRect(x - 3, y - 3, 7, 7)))
                continue;
            ++compared;
            covered += builtIn.pixel(x, y) != own.pixel(x, y);
        }
    // Without this the test would pass with no points compared, for instance if the regions
    // changed and the head filled the whole place.
    EXPECT_GT(compared, 100);
    EXPECT_EQ(covered, 0);
    // Inside the head the picture shows.
    EXPECT_EQ(own.pixelColor(181, 30).value(), 255);
}

// The module's title on the head ("Voice messages") reads against the head behind it, with the
// tray closed and open, in the built-in skin's colours: the title takes the skin's lightest
// colour, which the built-in skin's light face would swallow.
TEST_F(ZavSkinProviderTest, TheModuleTitleStandsOutFromTheHead)
{
    AppProps::createInstance(QStringLiteral("mso-word"));
    skin_fixtures::SkinEntries("title=Built in\r\nversion=2.0\r\ncolor.display.background=D8D9DA\r\n"
                               "color.display.foreground=000000\r\ncolor.tray.background=F4F5F6\r\n"
                               "color.tray.foreground=3B4555\r\n")
        .write(builtInPath());
    setDefaultSkinSetting(braced(ZavSkin::defaultSkinId(), false));
    // Relative luminance as in the web's contrast rules: each channel is made linear, then
    // weighted, green most. It runs from 0 for black to 1 for white; the head colour D8D9DA comes
    // to about 0.69.
    const auto luminance = [](const QColor& c) {
        const auto linear
            = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    TFoSoundDialog2 window;
    window.show();
    for (const bool open : { false, true }) {
        SCOPED_TRACE(open ? "tray open" : "tray closed");
        window.onTrayPageAdjust(open, 0, 0);
        QCoreApplication::processEvents();
        const QImage grab = testing_support::saveGrab(window,
            QString::fromLatin1(
                open ? "ZavSkinProviderTest-module-title-open" : "ZavSkinProviderTest-module-title-closed"));
        auto* title = window.findChild<QLabel*>(QStringLiteral("lblModule"));
        ASSERT_NE(title, nullptr);
        const QRect place(title->mapTo(&window, QPoint(0, 0)), title->size());
        // Most of the title's place is what stands behind the text.
        std::vector<double> behind;
        // The bottom and right of a QRect are its last pixels, so both loops include them. Only
        // pixels inside the closed head count, which keeps the tray's colours and the corners
        // outside the head's shape from being taken for its background.
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                if (sound_dialog_shape::closedRegion().contains(QPoint(x, y)))
                    behind.push_back(luminance(grab.pixelColor(x, y)));
        // The median below reads an element, so an empty list has to stop the test here.
        ASSERT_FALSE(behind.empty());
        // Puts the median at its index without sorting the rest. As the letters cover the smaller
        // part of the title, the median is a background pixel, where a mean would be drawn towards
        // the colour of the text.
        std::nth_element(behind.begin(), behind.begin() + behind.size() / 2, behind.end());
        const double back = behind[behind.size() / 2];
        // Taken from the palette and not from the grab, where smoothing mixes the letters' edges
        // with the background.
        const double text = luminance(title->palette().color(QPalette::WindowText));
        // The contrast ratio with the lighter of the two on top, so dark on light and light on
        // dark are judged alike. White text on D8D9DA would give 1.05 / 0.74, about 1.4, and fail;
        // on that background the text's luminance may be at most about 0.2.
        EXPECT_GE((std::max(back, text) + 0.05) / (std::min(back, text) + 0.05), 3.0)
            << "text " << text << " on " << back;
    }
    window.close();
}

TEST_F(ZavSkinProviderTest, ApplyToComponentRecoloursByKind)
{
    writeSkin(builtInPath(), "Built in");
    skin_fixtures::SkinEntries("title=Coloured\r\nversion=2.0\r\ncolor.tray.background=102030\r\n"
                               "color.tray.foreground=A0B0C0\r\ncolor.white.foreground=405060\r\n")
        .write(userSkins + "/" + braced(kOther, true) + ".zip");
    // The skin is asked for by id and is not the default, so the colours found below come from the
    // skin passed in and not from the provider's choice.
    ZavSkin* skin = ZavSkinProvider::getInstance().requestSkin(kOther);
    ASSERT_TRUE(skin);
    const QColor trayForeground = colorToQColor(skin->TrayForeground());
    const QColor whiteForeground = colorToQColor(skin->WhiteForeground());

    QFrame panel;
    auto* label = new QLabel(&panel);
    auto* button = new QPushButton(&panel);
    auto* edit = new QLineEdit(&panel);
    auto* check = new QCheckBox(&panel);
    auto* picture = new OzSkinnedImage(&panel, QColor(0x67, 0x6a, 0x69));
    // Must be read before the skin is applied, as it is what the check box has to keep.
    const QColor checkBefore = check->palette().color(QPalette::WindowText);
    // Called for the panel alone: its children are reached through it, each coloured by its own
    // kind.
    skin_application::applyToComponent(*skin, &panel);

    EXPECT_EQ(panel.palette().color(QPalette::Window), colorToQColor(skin->TrayBackground()));
    // The shell's skin reaches the same through the hook the library installed.
    QLabel alone;
    skin->applyToComponent(&alone);
    EXPECT_EQ(alone.palette().color(QPalette::WindowText), trayForeground);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), trayForeground);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), trayForeground);
    // Text typed into a field takes the skin's white foreground and not the tray foreground that
    // labels and buttons take: 405060 here against A0B0C0.
    EXPECT_EQ(edit->palette().color(QPalette::Text), whiteForeground);
    EXPECT_EQ(picture->ForegroundColor(), trayForeground);
    // A check box is none of the kinds a skin colours.
    EXPECT_EQ(check->palette().color(QPalette::WindowText), checkBefore);
}

TEST_F(ZavSkinProviderTest, LoadFromFormTakesTheWindowsOwnPicturesAndNothingElse)
{
    AppProps::createInstance(QStringLiteral("mso-word"));
    writeSkin(builtInPath(), "Built in");
    // No form gives no skin, while a widget that is not the sound window throws: a caller has to
    // be ready for both.
    EXPECT_EQ(ZavSkin::loadFromForm(kOther, nullptr), nullptr);
    QWidget notTheWindow;
    EXPECT_THROW(ZavSkin::loadFromForm(kOther, &notTheWindow), Exception);

    TFoSoundDialog2 window;
    window.show();
    QCoreApplication::processEvents();
    // Grabbed before the skin is taken, so that the head picture can be compared with what the
    // window showed.
    const QImage grab = testing_support::saveGrab(window, "ZavSkinProviderTest-own-pictures");
    // Reached from the shell's skin, as applyTo is.
    const std::unique_ptr<ZavSkin> skin = ZavSkin::loadFromForm(kOther, &window);
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->SkinId(), kOther);

    // No properties and black colours.
    for (const char* name : { "title", "author", "version", "alert", "is_short_image" })
        EXPECT_EQ(skin->getProperty(QString::fromLatin1(name)), "") << name;
    EXPECT_EQ(skin->getTitle(), "");
    // With no version property to read, the major version is 1 and not 0.
    EXPECT_EQ(skin->getMajorVersion(), 1);
    for (const TColor colour : { skin->TrayBackground(), skin->TrayForeground(), skin->DisplayBackground(),
             skin->DisplayForeground(), skin->WhiteForeground(), skin->IconForeground(),
             skin->ModuleTitleColor(), skin->TrayModuleTitleColor() })
        EXPECT_EQ(colour, 0u);
    EXPECT_TRUE(skin->imgHeadPhones().isNull());
    EXPECT_FALSE(skin->isShort());

    // The head as the window shows it, and the long head's pieces cut from it.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
            <= 24;
    };
    ASSERT_EQ(skin->imgShort().size(), QSize(362, 354));
    for (const QPoint point : { QPoint(181, 60), QPoint(30, 200), QPoint(181, 340) })
        EXPECT_EQ(skin->imgShort().pixelColor(point), grab.pixelColor(point))
            << point.x() << "," << point.y();
    EXPECT_EQ(skin->imgLongUpper().size(), QSize(362, 190));
    EXPECT_EQ(skin->imgLongMedium().size(), QSize(362, 1));
    EXPECT_EQ(skin->imgLongLower().size(), QSize(362, 230));
    // Row 34 of the upper piece matches row 200 of the head, 166 rows further down, so the piece
    // is not simply the top of the short head.
    EXPECT_EQ(skin->imgLongUpper().pixelColor(30, 34), skin->imgShort().pixelColor(30, 200));
    // The tray tab: open (down) and close (up).
    EXPECT_EQ(skin->imgTrayButtonDown().convertToFormat(QImage::Format_ARGB32),
        QImage(":/addin-pages/TRAYBUTTON.png").convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(skin->imgTrayButtonUp().convertToFormat(QImage::Format_ARGB32),
        QImage(":/addin-pages/TRAYBUTTONUP.png").convertToFormat(QImage::Format_ARGB32));

    // Each button face is what the button shows over the head: its glyph in the middle, the
    // head, not black, where the round glyph leaves the square open.
    const struct {
        const QImage& face;
        const char* button;
    } faces[] = {
        { skin->imgBtnPlay(), "btnPlay" },
        { skin->imgBtnPausePlay(), "btnPausePlay" },
        { skin->imgBtnRecord(), "btnRecord" },
        { skin->imgBtnPauseRec(), "btnPauseRec" },
        { skin->imgBtnDelete(), "btnDelete" },
        { skin->imgBtnNext(), "btnNext" },
        { skin->imgBtnPrevious(), "btnPrevious" },
        { skin->imgBtnStop(), "btnStop" },
        { skin->imgBtnClose(), "btnClose" },
    };
    // Room for the head and nine faces in columns of 44: the first face starts at 362, the last at
    // 362 + 8 * 44 = 714, and the sheet ends at 758. A face added to the table needs the 9 raised,
    // or it is drawn off the sheet.
    QImage sheet(362 + 9 * 44, 354, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, skin->imgShort());
    for (const auto& f : faces) {
        SCOPED_TRACE(f.button);
        const auto* button = window.findChild<TOzSpeedButton*>(f.button);
        ASSERT_TRUE(button);
        ASSERT_EQ(f.face.size(), button->size());
        const QRect place = button->geometry();
        // The corner of the square lies outside the round glyph, so it has to show the head at the
        // button's place. The button's geometry serves as a position in the head picture, which
        // starts at the window's origin.
        EXPECT_TRUE(
            near(f.face.pixelColor(1, 1), skin->imgShort().pixelColor(place.topLeft() + QPoint(1, 1))));
        const QPoint middle(place.width() / 2, place.height() / 2);
        EXPECT_TRUE(near(f.face.pixelColor(middle), button->Glyph().pixelColor(middle)));
        painter.drawImage(362 + int(&f - faces) * 44, 0, f.face);
    }
    // The painter has to let go of the sheet before the picture is saved.
    painter.end();
    EXPECT_TRUE(testing_support::saveScreenshot(sheet, "ZavSkinProviderTest-form-skin"));

    // Put onto a window, the form's skin draws in black.
    skin_application::applyTo(*skin, &window);
    EXPECT_EQ(
        window.findChild<QLabel*>("lblTitle")->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::black));
}

TEST_F(ZavSkinProviderTest, ThumbnailAndPreviewLieInTheSkinFolderWhetherTheyExistOrNot)
{
    writeSkin(builtInPath(), "Built in");
    writeSkin(userSkins + "/" + braced(kOther, true) + ".zip", "Other");
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    for (ZavSkin* skin : { &provider.getDefaultSkin(), provider.requestSkin(kOther) }) {
        ASSERT_TRUE(skin);
        // The thumbnail and preview are named in upper case, though both archives here have lower
        // case names. The built-in skin's pictures too are looked for in the user's folder, not
        // beside its archive in the installation.
        const QString id = braced(skin->SkinId(), false);
        SCOPED_TRACE(id.toStdString());
        const struct {
            IFileInfoPtr file;
            QString path;
        } cases[] = {
            { skin->getThumbnailFile(), userSkins + "/thumbs/" + id + ".png" },
            { skin->getPreviewFile(), userSkins + "/preview/" + id + ".png" },
        };
        for (const auto& c : cases) {
            ASSERT_TRUE(c.file);
            EXPECT_EQ(c.file->FullName(), c.path);
            EXPECT_FALSE(c.file->Exists());
        }
        // Asking makes no folder.
        EXPECT_FALSE(QFileInfo::exists(userSkins + "/thumbs"));
        EXPECT_FALSE(QFileInfo::exists(userSkins + "/preview"));

        // A picture that is there is named the same.
        QDir().mkpath(userSkins + "/thumbs");
        // An empty file will do, since only its existence is asked about.
        QFile thumb(userSkins + "/thumbs/" + id + ".png");
        ASSERT_TRUE(thumb.open(QIODevice::WriteOnly));
        thumb.close();
        EXPECT_TRUE(skin->getThumbnailFile()->Exists());
        // The second skin's pass starts by expecting no thumbs folder, so this pass must take its
        // own away.
        QDir(userSkins + "/thumbs").removeRecursively();
    }
}

TEST(SkinAlertAddress, KeepsOnlyTheAllowedCharacters)
{
    const struct {
        const char* alert;
        const char* path; // empty: no page
    } cases[] = {
        { "a b<c>", "/services/alerts/abc" },
        { "news?id=7&x_y-z.html", "/services/alerts/news" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        const QUrl url = skin_application::alertAddress(QString::fromLatin1(c.alert));
        if (*c.path == 0) {
            EXPECT_TRUE(url.isEmpty());
        } else {
            // Drops the leading slash and looks for the rest anywhere in the address, so
            // "/services/alerts/news" is sought as "services/alerts/news". What follows the name
            // is left open: for the second case this shows only that the address has "news" in its
            // place.
            EXPECT_TRUE(url.toString().contains(QLatin1String(c.path).mid(1)))
                << url.toString().toStdString();
        }
    }
    // Allowed characters alone are not enough: a name of 255 letters gives no address at all, the
    // same answer as an empty alert, so callers have one case to test for.
    EXPECT_TRUE(skin_application::alertAddress(QString(255, QLatin1Char('a'))).isEmpty());
}
