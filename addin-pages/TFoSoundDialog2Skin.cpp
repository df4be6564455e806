/*
 * Puts a skin on the window and takes pictures of the window for a skin. setSkin is the way in: it
 * stores the skin, lets it apply itself, spreads its colours over the controls with
 * applySkinColours and then tells the tray. Painting reads fSkin directly, so a skin must be set
 * before the first paint. paintHeadPicture serves both the screen and ownPictures, which keeps the
 * pictures equal to the head as shown.
 */
#include "addin-pages/TFoSoundDialog2.h"

// The skin on the window: its colours, the skin a sound asks for, the head as painted and the
// pictures the window gives a skin.

#include "addin-pages/AbstractPage.h"
#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/TFoSoundDialog2Parts.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzCurvedSlider.h"
#include "addin-pages/controls/OzSkinnedImage.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/VuMeter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <iterator>

namespace tellora {

using namespace sound_dialog_parts;

void TFoSoundDialog2::updateSkinnedIcons(TColor foreColor)
{
    for (OzBiColorTransButton* button : { btnEmail, btnCustom, btnHelp, btnTranscript, lblMenu })
        button->changeForegroundColor(foreColor);
    fTextMarkerLeft->changeForegroundColor(colorToQColor(foreColor));
}

void TFoSoundDialog2::applySkinColours(const ZavSkin& skin)
{
    updateSkinnedIcons(skin.TrayForeground());
    // The size is in points against an ordinary 8: a skin with 12 gives a scale of 1.5, and an
    // 11-pixel label grows to 17 pixels. Text that is no number converts to 0, which scaleTexts
    // takes as the ordinary size.
    scaleTexts(skin.getProperty(QStringLiteral("font.size")).toInt());
    const QColor displayBackground = colorToQColor(skin.DisplayBackground());
    const QColor displayForeground = colorToQColor(skin.DisplayForeground());
    for (QLineEdit* edit : { txAuthor, txEditing }) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, displayBackground);
        edit->setPalette(palette);
    }
    for (QLabel* text : { lblAuthor, lblTitle, lblLength }) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, displayForeground);
        text->setPalette(palette);
    }
    QPalette own = palette();
    own.setColor(QPalette::Window, colorToQColor(skin.TrayBackground()));
    setPalette(own);
    QPalette module = lblModule->palette();
    // The colour follows the tray's state at the moment of the call; opening or closing the tray
    // does not by itself change a colour already set here.
    module.setColor(QPalette::WindowText,
        colorToQColor(isTrayOpen() ? skin.TrayModuleTitleColor() : skin.ModuleTitleColor()));
    lblModule->setPalette(module);
    fVuMeter->setBarColor(displayForeground);
    fProgressBar->setColors(skin.DisplayForeground(), skin.DisplayBackground());
    sliderVolume->setThumbColor(
        skin.SkinId() == ZavSkin::defaultSkinId() ? QColor(0x80, 0x80, 0x80) : displayForeground);
    update();
}

// Returns the skin if the provider has it at hand, otherwise null after telling the user how the
// fetch stands. The window's own skin is left as it is, and a null result can go straight to
// setSkin, which ignores it.
ZavSkin* TFoSoundDialog2::requestSkinForSound(const QUuid& id)
{
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    ZavSkin* skin = provider.requestSkin(id, this);
    if (skin)
        return skin;
    switch (provider.fetchState(id)) {
    case ZavSkinProvider::Fetch::Running:
    case ZavSkinProvider::Fetch::Waiting:
        fActions->skinBeingFetched(id, getSound());
        break;
    case ZavSkinProvider::Fetch::Failed:
        // Asked for again after it failed: said again, as it is not fetched again.
        SoundDialogActions::reportSkinNotFetched(id);
        break;
    case ZavSkinProvider::Fetch::None:
        break;
    }
    return nullptr;
}

void TFoSoundDialog2::setSkin(ZavSkin* value)
{
    if (!value)
        return;
    ZavSkin* oldSkin = fSkin;
    // Skins are compared by pointer, so setting the same one again skips the recolouring. The tray
    // is told in either case and gets the former skin along with the new one.
    if (value != oldSkin) {
        fSkin = value;
        fSkin->applyTo(this);
        applySkinColours(*fSkin);
    }
    if (fTrayMgr)
        fTrayMgr->skinChanged(oldSkin, *value);
}

void TFoSoundDialog2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tray is painted before the head, so that the head lies on top where the two meet.
    if (isTrayOpen()) {
        painter.fillRect(sound_dialog_shape::trayInside(size()), colorToQColor(fSkin->TrayBackground()));
        for (const sound_dialog_shape::TrayPiece& piece : sound_dialog_shape::trayPieces(size()))
            painter.drawImage(QRectF(piece.place), QImage(trayPicture(piece.name)));
    }
    paintHeadPicture(painter);
}

void TFoSoundDialog2::paintHeadPicture(QPainter& painter) const
{
    // The head is drawn in the skin's colours; a skin of its own also brings its picture.
    sound_dialog_shape::paintHead(painter, colorToQColor(fSkin->DisplayBackground()));
    if (fSkin->SkinId() != ZavSkin::defaultSkinId() && !fSkin->imgShort().isNull()) {
        // The picture is a rectangle; only the head's shape of it is the head, the rest would
        // cover the open tray's frame.
        painter.save();
        painter.setClipRegion(sound_dialog_shape::closedRegion(), Qt::IntersectClip);
        painter.drawImage(0, 0, fSkin->imgShort());
        painter.restore();
    }
}

ZavSkin::Pictures TFoSoundDialog2::ownPictures() const
{
    // The format has no transparency, so the white fill is what shows in the corners outside the
    // head's shape.
    QImage head(sound_dialog_shape::kHeadSize, QImage::Format_RGB32);
    head.fill(Qt::white);
    {
        // The inner scope ends this painter before parts of the image are copied out below.
        QPainter painter(&head);
        painter.setRenderHint(QPainter::Antialiasing);
        paintHeadPicture(painter);
    }
    ZavSkin::Pictures pictures;
    pictures.imgShort = head.copy(sound_dialog_shape::kShortPlace);
    pictures.imgLongUpper = head.copy(sound_dialog_shape::kLongUpperPlace);
    pictures.imgLongMedium = head.copy(sound_dialog_shape::kLongMediumPlace);
    pictures.imgLongLower = head.copy(sound_dialog_shape::kLongLowerPlace);
    // The casts are unchecked: both tray buttons must really be PictureButton objects, as
    // picture() exists only there.
    pictures.imgTrayButtonUp = static_cast<const PictureButton*>(imgTrayButtonUp)->picture();
    pictures.imgTrayButtonDown = static_cast<const PictureButton*>(imgTrayButton)->picture();
    // The position in this array decides the place in pictures.buttons. The assertion below checks
    // the number of buttons but not their order, so a swap would compile and mix up the pictures.
    const TOzSpeedButton* const buttons[] = { btnPlay, btnPausePlay, btnRecord, btnPauseRec, btnDelete,
        btnNext, btnPrevious, btnStop, btnClose };
    static_assert(std::size(buttons) == std::tuple_size_v<decltype(pictures.buttons)>);
    for (size_t i = 0; i < std::size(buttons); ++i) {
        // The glyph's first picture, the enabled one, over the part of the head the button covers.
        const QRect place = buttons[i]->geometry();
        QImage face = head.copy(place);
        QPainter painter(&face);
        // The source rectangle has the button's size and starts at 0, which selects the enabled
        // glyph because a head button is as wide as one glyph. For btnPlay these are the first 44
        // pixels of the strip.
        painter.drawImage(QPoint(0, 0), buttons[i]->Glyph(), QRect(0, 0, place.width(), place.height()));
        painter.end();
        pictures.buttons[i] = face;
    }
    return pictures;
}

} // namespace tellora
