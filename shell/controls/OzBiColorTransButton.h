#pragma once

#include "shell/controls/ControlsExport.h"

#include <QImage>
#include <QWidget>

#include "common/SystemUtils.h"

namespace tellora {

// A button that shows a two-colour glyph on a transparent background: every glyph pixel is
// either the foreground colour or the transparent colour, and only the foreground pixels are
// drawn. Because there are only two colours, the glyph can be recoloured at run time to match
// a skin or a panel, and the button can draw a small framed text glyph for menu-like buttons.
// The caption is not drawn; a disabled button looks the same as an enabled one.
class TELLORA_CONTROLS_EXPORT OzBiColorTransButton : public QWidget {
    Q_OBJECT
public:
    enum TBtnState { bsNormal = 0, bsOver = 1, bsDown = 2 };

    OzBiColorTransButton(QWidget* owner, TColor aForeground);
    ~OzBiColorTransButton() override;

    TColor TransparentColor() const { return FTransparentColor; }
    void setTransparentColor(TColor value) { FTransparentColor = value; }
    TColor ForegroundColor() const { return FForegroundColor; }
    void setForegroundColor(TColor value) { FForegroundColor = value; }
    const QImage& Glyph() const { return FGlyph; }
    // Takes a copy of the picture without alpha (24 bits per pixel) and repaints.
    void setGlyph(const QImage& value);
    bool HotTrack() const { return FHotTrack; }
    void setHotTrack(bool value) { FHotTrack = value; }
    bool Cancel() const { return FCancel; }
    void setCancel(bool value) { FCancel = value; }
    TBtnState BtnState() const { return FBtnState; }

    // Recolours the glyph: the pixels whose blue byte is that of the present foreground colour
    // take value, all others its complement, which becomes the transparent colour. A glyph with
    // two foreground-like colours of equal blue cannot be told apart; a truly two-coloured glyph
    // comes out exact.
    void changeForegroundColor(TColor value);
    // A recoloured copy of src in dest: pixels whose blue byte is that of src's transparent
    // colour (its lower-left pixel, as for any picture without a declared transparent colour)
    // become the complement of foreground, all others foreground. dest's transparent colour is
    // that complement (complementOf(foreground)).
    static void copyChangeForeground(const QImage& src, QImage& dest, TColor foreground);
    // Draws text in a 7-point font without anti-aliasing into a 32 x 16 glyph with a double
    // frame whose corners are cut, in the foreground colour on the transparent colour.
    void createMenuGlyph(const QString& text);

    // Each of the three components replaced by 255 minus it.
    static TColor complementOf(TColor color);
    // Where a menu glyph's text of this pixel width starts: the width at most 28, raised by 1
    // when odd, centred on x 17.
    static int menuGlyphTextX(int textWidth);

    // Runs the button's click: back to bsNormal, then OnClick.
    void click();

    QSize sizeHint() const override { return size(); }

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // A button given the focus policy Qt::TabFocus shows its focus and is pressed with Space or
    // Return (see ButtonFocus.h); by default it takes no focus.
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    TColor FTransparentColor = 0xFFFFFF; // clWhite
    TColor FForegroundColor;
    TColor FColorFocusRect = 0x808080;
    bool FFocused = false;
    QImage FGlyph;
    bool FCancel = false;
    bool FDefault = false;
    bool FHotTrack = true;
    bool FClicked = false;
    TBtnState FBtnState = bsNormal;
};

} // namespace tellora
