/*
 * Shows a two-colour glyph by leaving out one of its colours, and turns mouse and key input into a
 * click. The glyph and the two colour fields must agree: changeForegroundColor and createMenuGlyph
 * see to that, while a caller of setGlyph has to set matching colours itself. Mouse events move
 * FBtnState between normal, over and down, which decides where paintEvent puts the glyph. Both
 * kinds of input end in click.
 */
#include "shell/controls/OzBiColorTransButton.h"

#include "shell/controls/ButtonFocus.h"
#include "shell/controls/ColorKey.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tellora {

namespace {

// The pixel bytes of a colour; system colours resolved through the palette.
QRgb rgbOf(TColor color)
{
    return colorToQColor(color).rgb() | 0xff000000u;
}

int blueOf(TColor color)
{
    return colorToQColor(color).blue();
}

// Every pixel whose blue byte is matchBlue becomes ifMatch, every other one otherwise.
QImage recolouredByBlue(const QImage& source, int matchBlue, QRgb ifMatch, QRgb otherwise)
{
    // The 32-bit format lets each line be read as an array of QRgb, and writing to out leaves
    // source as it was.
    QImage out = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qBlue(line[x]) == matchBlue ? ifMatch : otherwise;
    }
    return out;
}

} // namespace

OzBiColorTransButton::OzBiColorTransButton(QWidget* owner, TColor aForeground)
    : QWidget(owner)
    , FForegroundColor(aForeground)
{
    // sizeHint answers the current size, so this is also the hint until someone resizes the
    // button.
    resize(75, 25);
}

OzBiColorTransButton::~OzBiColorTransButton() = default;

// Red sits in the low byte of a TColor, so 0x0000FF becomes 0xFFFF00. No byte equals 255 minus
// itself, so a colour and its complement always differ in blue, which recolouring by the blue byte
// relies on.
TColor OzBiColorTransButton::complementOf(TColor color)
{
    const QColor rgb = colorToQColor(color);
    return TColor(255 - rgb.red()) | (TColor(255 - rgb.green()) << 8) | (TColor(255 - rgb.blue()) << 16);
}

int OzBiColorTransButton::menuGlyphTextX(int textWidth)
{
    // A width of 13 is raised to 14 and starts at 17 - 7 = 10. A width of 40 counts as 28 and
    // starts at 3, still right of the inner frame's left line.
    int w = std::min(textWidth, 28);
    if (w % 2 != 0)
        ++w;
    return 17 - w / 2;
}

void OzBiColorTransButton::setGlyph(const QImage& value)
{
    FGlyph = value.convertToFormat(QImage::Format_RGB32);
    update();
}

void OzBiColorTransButton::changeForegroundColor(TColor value)
{
    // Without a glyph the new colour is not stored either; setForegroundColor does that.
    if (FGlyph.isNull() || value == FForegroundColor)
        return;
    const TColor complement = complementOf(value);
    // Must run before FForegroundColor is replaced, as the old colour's blue byte is what finds
    // the foreground pixels.
    QImage copy = recolouredByBlue(FGlyph, blueOf(FForegroundColor), rgbOf(value), rgbOf(complement));
    FForegroundColor = value;
    FTransparentColor = complement;
    setGlyph(copy);
}

void OzBiColorTransButton::copyChangeForeground(const QImage& src, QImage& dest, TColor foreground)
{
    if (src.isNull()) {
        dest = QImage();
        return;
    }
    // Here the background is matched, not the foreground, so the two replacement colours below
    // stand in the opposite order to changeForegroundColor.
    const int transparentBlue = qBlue(src.pixel(0, src.height() - 1));
    dest = recolouredByBlue(src, transparentBlue, rgbOf(complementOf(foreground)), rgbOf(foreground));
}

void OzBiColorTransButton::createMenuGlyph(const QString& text)
{
    QImage bm(32, 16, QImage::Format_RGB32);
    bm.fill(rgbOf(FTransparentColor));
    QFont menuFont = font();
    menuFont.setPointSize(7);
    // Smoothed edges would bring in mixed colours that are neither of the two, and these would not
    // be left out as background when painted.
    menuFont.setStyleStrategy(QFont::NoAntialias);
    {
        // The block ends the painter before bm is passed to setGlyph.
        QPainter painter(&bm);
        painter.setFont(menuFont);
        const QFontMetrics metrics(menuFont, &bm);
        const int x = menuGlyphTextX(metrics.horizontalAdvance(text));
        painter.setPen(QColor::fromRgb(rgbOf(FForegroundColor)));
        // The text cell's top at y 2, as the text is written from its top-left corner.
        painter.drawText(x, 2 + metrics.ascent(), text);
        painter.setBrush(Qt::NoBrush);
        // Outer frame without its four corner pixels, then the inner frame (1, 1) to (30, 14).
        painter.drawLine(0, 1, 0, 14);
        painter.drawLine(31, 1, 31, 14);
        painter.drawLine(1, 0, 30, 0);
        painter.drawLine(1, 15, 30, 15);
        painter.drawRect(1, 1, 29, 13);
    }
    setGlyph(bm);
}

void OzBiColorTransButton::click()
{
    // The released look is painted at once, before the signal, so it already shows while a slow
    // handler runs.
    FBtnState = bsNormal;
    repaint();
    emit OnClick();
}

void OzBiColorTransButton::paintEvent(QPaintEvent*)
{
    if (FGlyph.isNull())
        return;
    // Only the glyph's foreground pixels appear; everything else shows what lies beneath.
    QPainter painter(this);
    // Normal and over look the same; only a pressed button moves its glyph, one pixel right and
    // down.
    const int offset = FBtnState == bsDown ? 2 : 1;
    painter.drawImage(offset, offset, clearColorKey(FGlyph, colorToQColor(FTransparentColor)));
    if (hasFocus())
        paintFocusRing(painter, rect());
}

void OzBiColorTransButton::keyPressEvent(QKeyEvent* e)
{
    if (!pressesButton(*e)) {
        QWidget::keyPressEvent(e);
        return;
    }
    // Repeats of a held key are swallowed, so one key press gives one click.
    if (!e->isAutoRepeat() && isEnabled())
        click();
}

void OzBiColorTransButton::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    update();
}

void OzBiColorTransButton::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
}

void OzBiColorTransButton::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        update();
}

void OzBiColorTransButton::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    if (!FHotTrack)
        return;
    const TBtnState before = FBtnState;
    // FClicked stays set from a left press until a release, so a pointer that comes back with the
    // press still open shows the button down again.
    FBtnState = FClicked ? bsDown : bsOver;
    // Only a change into or out of bsDown shifts the glyph, so only that is painted immediately.
    if ((before == bsDown) != (FBtnState == bsDown))
        repaint();
    else
        update();
}

void OzBiColorTransButton::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    if (FBtnState != bsNormal) {
        // FClicked is left alone here, which is what lets enterEvent restore the pressed look.
        FBtnState = bsNormal;
        repaint();
    }
}

void OzBiColorTransButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    FClicked = true;
    FBtnState = bsDown;
    repaint();
}

void OzBiColorTransButton::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // The click runs for a left release over the client area, its left and top lines included.
    if (e->button() == Qt::LeftButton && FClicked && rect().contains(p))
        click();
    // Cleared after click has returned, so OnClick handlers still run with it set, and the button
    // must outlive them.
    FClicked = false;
    // click has set bsNormal, so a pointer still inside needs bsOver again. Unlike the click test,
    // this one leaves out the left and top lines.
    if (p.x() > 0 && p.x() < width() && p.y() > 0 && p.y() < height())
        FBtnState = FHotTrack ? bsOver : bsNormal;
    repaint();
}

} // namespace tellora
