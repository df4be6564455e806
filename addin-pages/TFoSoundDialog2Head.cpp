/*
 * Builds the controls on the window's head and connects them to its handlers.
 * createSkinnedControls drives the build: transport buttons, texts, meter, seek bar, edits and
 * volume first, then the tray's controls and createHeadButtons, and last the tab order, the
 * translation and the timer. The order counts, because later steps read pointers set by earlier
 * ones, as when an edit copies its label's place and font. Transport buttons and the small picture
 * buttons all report to btn_Click with the button itself, while the menu text runs its action
 * through fActions.
 */
#include "addin-pages/TFoSoundDialog2.h"

// The head's controls: the transport buttons drawn over the head's picture, its texts, title
// edits, meter, seek bar, volume and the small buttons above the display.

#include "addin-pages/PanelGlyphs.h"
#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/SoundDialogTransport.h"
#include "addin-pages/TFoSoundDialog2Parts.h"
#include "addin-pages/controls/OzCurvedSlider.h"
#include "addin-pages/controls/OzSkinnedImage.h"
#include "common/Translation.h"
#include "shell/ShellLook.h"
#include "shell/TransportPictures.h"
#include "shell/controls/ButtonFocus.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/VuMeter.h"
#include "sounds/SoundMgr.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace tellora {

using namespace sound_dialog_parts;

namespace {

// A transport button drawn over the head's picture: its glyph keeps its own transparency, so no
// square of the button face shows around the round glyph. The strip holds the normal and the
// disabled glyph; a pressed button moves its glyph by a pixel.
class HeadButton : public TOzSpeedButton {
public:
    // The strip is kept twice: the base class gets it as its glyph, which ownPictures reads
    // through Glyph(), and fStrip is what paintEvent draws. A later setGlyph alone would therefore
    // not change what is seen on the head.
    HeadButton(QWidget* parent, const QImage& strip)
        : TOzSpeedButton(parent)
        , fStrip(strip)
    {
        setGlyph(strip);
        setNumGlyphs(2);
        setAttribute(Qt::WA_TranslucentBackground);
        // The head has no other control a keyboard user could reach.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The strip's height is taken as the side of one glyph, so a strip must be two squares
        // side by side. The record ring's strip is 76 by 38: enabled draws from x = 0, disabled
        // from x = 38.
        const int side = fStrip.height();
        const int index = isEnabled() ? 0 : 1;
        const int shift = Down() ? 1 : 0;
        painter.drawImage(QPoint(shift, shift), fStrip, QRect(index * side, 0, side, side));
        if (hasFocus())
            paintFocusRing(painter, rect());
    }

private:
    QImage fStrip;
};

// The ring that blinks around the record button while a take pauses, with its disabled twin.
QImage recordRingPicture(int size)
{
    QImage strip(2 * size, size, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size holds undefined pixels, so it must be cleared before the rings are
    // drawn over it.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = { QColor(0xe0, 0x20, 0x20), QColor(0xa0, 0xa0, 0xa0) };
    for (int i = 0; i < 2; ++i) {
        painter.setPen(QPen(colours[i], 3));
        painter.setBrush(Qt::NoBrush);
        // The inset leaves room for the pen. With size 38 the first ellipse runs from 2 to 36, and
        // its 3-pixel stroke reaches from 0.5 to 37.5, so it stays out of the disabled ring that
        // starts at 38.
        painter.drawEllipse(QRectF(i * size + 2, 2, size - 4, size - 4));
    }
    return strip;
}

// The backward arrow: each of the picture's two glyphs turned to point left, in their places.
QImage pointingLeft(const QImage& picture)
{
    // The halves are mirrored one by one, because mirroring the whole picture would also swap the
    // enabled and the disabled glyph. In a picture 70 wide, half is 35, and each arrow turns
    // within its own 35 pixels.
    const int half = picture.width() / 2;
    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(0, 0, picture.copy(0, 0, half, picture.height()).mirrored(true, false));
    painter.drawImage(half, 0, picture.copy(half, 0, half, picture.height()).mirrored(true, false));
    return result;
}

} // namespace

// Makes one button on the head, owned by the window. The click handler passes the button on, so
// btn_Click can tell by pointer which one was pressed. The record ring is made here too, so a
// click on it takes the same way.
TOzSpeedButton* TFoSoundDialog2::transportButton(const char* name, const QImage& glyph, QRect place)
{
    auto* button = new HeadButton(this, glyph);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setFlat(true);
    button->setTransparent(true);
    button->setAllowAllUp(true);
    connect(button, &TOzSpeedButton::OnClick, this, [this, button] { btn_Click(button); });
    return button;
}

QLabel* TFoSoundDialog2::label(const char* name, QRect place, int pixelSize, bool bold)
{
    auto* result = new QLabel(this);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(place);
    QFont font = ShellLook::formFont();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // An explicit font sets WA_SetFont on the label, which is what scaleNewTexts looks for when it
    // sorts out which controls have a size of their own.
    result->setFont(font);
    result->setAttribute(Qt::WA_TranslucentBackground);
    return result;
}

void TFoSoundDialog2::createSkinnedControls()
{
    const int big = 44;
    const int small = 35;
    // Play and its pause button share one place, as do record and its pause button, so of each
    // pair only one should be visible at a time.
    btnPlay = transportButton("btnPlay", transportPicture(TransportGlyph::Play, big), { 47, 121, big, big });
    btnPausePlay = transportButton(
        "btnPausePlay", transportPicture(TransportGlyph::Pause, big), { 47, 121, big, big });
    btnRecord
        = transportButton("btnRecord", transportPicture(TransportGlyph::Record, big), { 268, 121, big, big });
    btnPauseRec = transportButton(
        "btnPauseRec", transportPicture(TransportGlyph::Pause, big), { 268, 121, big, big });
    btnStop = transportButton(
        "btnStop", transportPicture(TransportGlyph::Stop, small), { 257, 169, small, small });
    // Previous sits on the left and Next on the right, each arrow pointing away from the middle,
    // as a list is read.
    btnPrevious = transportButton("btnPrevious", pointingLeft(transportPicture(TransportGlyph::Play, small)),
        { 98, 189, small, small });
    btnNext = transportButton(
        "btnNext", transportPicture(TransportGlyph::Play, small), { 225, 189, small, small });
    btnDelete = transportButton(
        "btnDelete", transportPicture(TransportGlyph::Cross, small), { 66, 169, small, small });
    btnClose = transportButton(
        "btnClose", transportPicture(TransportGlyph::Cross, small), { 163, 34, small, small });
    // The ring lies within the record button's 44-pixel square, 4 pixels in from its left and top
    // and 2 from its right and bottom. Made after the record buttons, it is stacked above them.
    imgRecordRing = transportButton("imgRecordRing", recordRingPicture(38), { 272, 125, 38, 38 });
    btnPlay->setGroupIndex(99);
    for (TOzSpeedButton* grouped : { btnRecord, btnPauseRec, btnPausePlay })
        grouped->setGroupIndex(2);
    btnPausePlay->hide();
    btnPauseRec->hide();
    imgRecordRing->hide();

    lblModule = label("lblModule", { 109, 8, 143, 17 }, 11, false);
    lblModule->setAlignment(Qt::AlignCenter);
    lblTitle = label("lblTitle", { 101, 136, 160, 22 }, 13, true);
    lblAuthor = label("lblAuthor", kAuthorPlace, 11, false);
    lblLength = label("lblLength", kLengthPlace, 11, false);
    lblLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A QLabel guesses by default whether its text is markup. Plain text makes a title that
    // contains something like <b> appear as it was typed.
    lblLength->setTextFormat(Qt::PlainText);
    for (QLabel* text : { lblTitle, lblAuthor, lblModule })
        text->setTextFormat(Qt::PlainText);
    // This grey lasts only until a skin is applied, as applySkinColours gives the label the
    // display's foreground colour.
    QPalette grey = lblLength->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    lblLength->setPalette(grey);

    fVuMeter = new VuMeter(this);
    fVuMeter->setObjectName(QStringLiteral("fVuMeter"));
    fVuMeter->setGeometry(97, 125, 50, 20);
    fVuMeter->hide();
    fProgressBar = new OzAudioProgressBar(this, 145, 15);
    fProgressBar->setObjectName(QStringLiteral("fProgressBar"));
    fProgressBar->move(108, 109);
    connect(fProgressBar, &OzAudioProgressBar::OnChange, this,
        [this](OzAudioProgressBar*, double position) { onProgressChange(position); });

    // Both labels must have their final place and font by now, since titleEdit copies them. It
    // also puts the window's event filter on label and edit, which is how a click on the text
    // opens the edit.
    txEditing = titleEdit("txEditing", lblTitle);
    txAuthor = titleEdit("txAuthor", lblAuthor);

    sliderVolume = new OzCurvedSlider(this);
    sliderVolume->setObjectName(QStringLiteral("sliderVolume"));
    sliderVolume->setGeometry(152, 214, 57, 15);
    sliderVolume->setMax(60);
    sliderVolume->setMin(0);
    sliderVolume->setPosition(50);
    sliderVolume->setThumbSize(11);
    sliderVolume->setThumbColor(Qt::gray);
    sliderVolume->setPosition(
        sound_dialog_transport::sliderPositionForVolume(SoundMgr::getInstance().getVolume()));
    // Connected only after the position has been set from the current volume, so that setting up
    // the slider cannot reach sliderVolumeChange as if the user had moved it.
    connect(sliderVolume, &OzCurvedSlider::OnChange, this, &TFoSoundDialog2::sliderVolumeChange);

    createTrayControls();
    createHeadButtons();
    // Tab goes from the head's buttons to the tray's tab and boxes, then to the page's controls.
    QWidget* previous = btnTranscript;
    for (QWidget* box :
        { imgTrayButton, imgTrayButtonUp, imgTrayClose, imgTrayMaximize, imgTrayUnmaximize }) {
        // Each call links just one pair, so previous has to move on to the box placed last. If it
        // stayed at btnTranscript, every box would be put directly behind that button and the
        // order would come out reversed.
        setTabOrder(previous, box);
        previous = box;
    }
    translate();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // An interval of 50 milliseconds gives up to 20 ticks a second once the timer runs; it is not
    // started here.
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TFoSoundDialog2::timer1Timer);
}

void TFoSoundDialog2::createHeadButtons()
{
    // Each row holds the address of the member to fill, so the loop can both make the button and
    // store it. The glyph name becomes a resource path through trayPicture: "EMAIL" gives
    // ":/addin-pages/EMAIL.png".
    const struct {
        OzBiColorTransButton** field;
        const char* name;
        QPoint place;
        const char* glyph;
        int tag;
    } buttons[] = {
        { &btnEmail, "btnEmail", { 160, 91 }, "EMAIL", 6 },
        { &btnCustom, "btnCustom", { 186, 91 }, "OPTIONS", 7 },
        { &btnHelp, "btnHelp", { 212, 91 }, "BTN_HELP", 0 },
        { &btnTranscript, "btnTranscript", { 161, 179 }, "TRANSCRIPT", 0 },
    };
    for (const auto& entry : buttons) {
        auto* button = new OzBiColorTransButton(this, kTrayIconColour);
        button->setObjectName(QLatin1String(entry.name));
        button->setGeometry(QRect(entry.place, QSize(24, 19)));
        button->setGlyph(QImage(trayPicture(entry.glyph)));
        button->setProperty("Tag", entry.tag);
        button->setFocusPolicy(Qt::TabFocus);
        // The lambda copies the button's pointer and not the table entry, because the table is
        // gone when this method returns.
        connect(button, &OzBiColorTransButton::OnClick, this, [this, button] { btn_Click(button); });
        *entry.field = button;
    }
    // Stays hidden until updateTitle finds a selected sound that has a transcript.
    btnTranscript->hide();

    fTextMarkerLeft = new OzSkinnedImage(this, colorToQColor(kTrayIconColour));
    fTextMarkerLeft->setObjectName(QStringLiteral("fTextMarkerLeft"));
    fTextMarkerLeft->setGeometry(95, 140, 3, 24);
    fTextMarkerLeft->setMaskPicture(QImage(trayPicture("TEXTMARKER")), Qt::white);

    // "Menu" drawn as a framed text; its glyph is drawn again when the language changes.
    lblMenu = new OzBiColorTransButton(this, kTrayIconColour);
    lblMenu->setObjectName(QStringLiteral("lblMenu"));
    lblMenu->setGeometry(123, 91, 35, 19);
    connect(lblMenu, &OzBiColorTransButton::OnClick, this,
        [this] { fActions->runReported([this] { fActions->runAction(12); }); });
}

} // namespace tellora
