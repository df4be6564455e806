#include <QWidget>
#include <gtest/gtest.h>

#include "common/ZipReader.h"
#include "shell/ZavSkin.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/tests/ControlPictures.h"
#include "shell/tests/SkinFixtures.h"
#include "testing/TestEnvironment.h"

using namespace tellora;
using namespace skin_fixtures;

namespace {

QImage loadedButtonPicture(ZavSkin& skin, const QString& path, QColor up, QColor down)
{
    SkinEntries().set("SkinnedButton.png", encode(buttonPicture(up, down, 60, 24), "PNG")).write(path);
    skin.loadFromZip(ZipReader(path));
    return buttonPicture(up, down, 60, 24);
}

} // namespace

// Buttons of three widths built from a skin's button picture, then rebuilt from another skin's:
// every button keeps its width and takes the new picture.
TEST(ZavSkinGallery, ButtonsFromTheSkinsButtonPicture)
{
    const QString dir
        = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("skins").string());
    ZavSkin skin(QUuid::createUuid());
    loadedButtonPicture(skin, dir + "/blue.zip", QColor(40, 90, 200), QColor(20, 50, 130));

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
    control_pictures::saveGrab(page, "ZavSkin_gallery_blue");
    // The middle of the widest button's up image is the blue picture's centre column.
    const QColor blueCentre = buttons[2]->Glyph().pixelColor(buttons[2]->width() / 2, 12);

    loadedButtonPicture(skin, dir + "/red.zip", QColor(210, 60, 40), QColor(140, 30, 20));
    skin.applyToTrayPage(&page);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(buttons[i]->width(), centreWidths[i] + caps);
    const QColor redCentre = buttons[2]->Glyph().pixelColor(buttons[2]->width() / 2, 12);
    EXPECT_GT(redCentre.red(), redCentre.blue()) << redCentre.name().toStdString();
    EXPECT_GT(blueCentre.blue(), blueCentre.red()) << blueCentre.name().toStdString();
    control_pictures::saveGrab(page, "ZavSkin_gallery_red");
}
