/*
 * Opens the recorder window for the word processor with a.wav selected, builds the photo panel on
 * it and checks that the picture, screenshot and card buttons are visible but disabled before the
 * test sends the panel a state change.
 */
#include "addin-pages/tests/SoundDialogFixture.h"

#include "addin-pages/FotoPanel2.h"
#include "shell/controls/TOzSpeedButton.h"

#include <QPointer>

// The Photo tab in the word processor, where photos are not added.

namespace {

class FotoPanel2WordTest : public SoundDialogWindowTest { };

} // namespace

TEST_F(FotoPanel2WordTest, TheThreeAddingButtonsAreDisabledFromTheStart)
{
    useModule("mso-word");
    TFoSoundDialog2& w = open();
    w.onTrayPageAdjust(true, 0, 0);
    auto& list = dynamic_cast<IDirectoryPlayList&>(*w.getPlayList());
    ASSERT_GE(list.selectFile(FileInfo::create(voice + QStringLiteral("/a.wav"))), 0);
    QPointer<FotoPanel2> panel
        = new FotoPanel2(&w, &w, QRect(402, 134, w.width() - 447, w.height() - 179), false);
    panel->show();
    for (const char* name : { "btnImage", "btnScreenshot", "btnGreetingCard" }) {
        auto* button = panel->findChild<TOzSpeedButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_FALSE(button->isEnabled()) << name;
    }
    // This fixture has no TearDown of its own, so the panel is deleted here, ahead of the window's
    // cleanup.
    delete panel.data();
}
