#include <QWidget>
#include <gtest/gtest.h>

#include "common/ZipReader.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/tests/ControlPictures.h"
#include "testing/SkinFixtures.h"
#include "testing/TestEnvironment.h"

using namespace tellora;
using namespace skin_fixtures;

namespace {

void loadWithButtonPicture(ZavSkin& skin, const QString& path, const QImage& picture)
{
    SkinEntries().set("SkinnedButton.png", encode(picture, "PNG")).write(path);
    skin.loadFromZip(ZipReader(path));
}

} // namespace

// Buttons of three widths built from a skin's button picture, then rebuilt from another skin's:
// every button keeps its width and takes the new picture.
TEST(ZavSkinGallery, ButtonsFromTheSkinsButtonPicture)
{
    const QString dir
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("skins").string());
    ZavSkin skin(QUuid::createUuid());
    // A bluish button picture first, then the same in warm colours (red and blue swapped).
    const QImage bluish = control_pictures::skinButton(60, 24);
    loadWithButtonPicture(skin, dir + "/bluish.zip", bluish);

    QWidget page;
    page.setObjectName("trayPage");
    page.resize(300, 44);
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, QColor(238, 243, 250));
    page.setPalette(pal);
    const int centreWidths[] = { 1, 40, 150 };
    const char* captions[] = { "1", "Play", "Record and send" };
    QList<TOzSpeedButton*> buttons;
    int x = 10;
    for (int i = 0; i < 3; ++i) {
        TOzSpeedButton* button = skin.ButtonBuilder().createButton(&page, centreWidths[i], false);
        button->setCaption(QString::fromLatin1(captions[i]));
        button->move(x, 10);
        x += button->width() + 10;
        buttons << button;
    }
    const int caps = buttons[0]->width() - 1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->width(), centreWidths[i] + caps);
        EXPECT_EQ(buttons[i]->height(), 24);
    }
    page.show();
    control_pictures::saveGrab(page, "ZavSkin_gallery_bluish");
    // The middle of the widest button's up image is the blue picture's centre column.
    const QColor bluishCentre = buttons[2]->Glyph().pixelColor(buttons[2]->width() / 2, 12);

    loadWithButtonPicture(skin, dir + "/warm.zip", bluish.rgbSwapped());
    skin.applyToTrayPage(&page);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buttons[i]->width(), centreWidths[i] + caps);
    const QColor warmCentre = buttons[2]->Glyph().pixelColor(buttons[2]->width() / 2, 12);
    EXPECT_GT(warmCentre.red(), warmCentre.blue()) << warmCentre.name().toStdString();
    EXPECT_GT(bluishCentre.blue(), bluishCentre.red()) << bluishCentre.name().toStdString();
    control_pictures::saveGrab(page, "ZavSkin_gallery_warm");
}
