#pragma once

#include "shell/controls/ControlsExport.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include "shell/controls/TButtonGlyph.h"
#include "shell/controls/TButtonState.h"

namespace tellora {

// A frameless speed button drawn entirely from its glyph strip: it paints the image of its
// present state at its top-left corner and its caption centred over it, and nothing else (no
// frame, no background). Buttons with a GroupIndex stay down when clicked, but a group never
// releases its other buttons: two buttons of one group can both be down. A button given a focus
// policy shows the keyboard focus as a dotted ring, and Space, Return or Enter press it as a
// click does.
class TELLORA_CONTROLS_EXPORT TOzSpeedButton : public QWidget {
    Q_OBJECT
public:
    explicit TOzSpeedButton(QWidget* owner = nullptr);
    ~TOzSpeedButton() override;

    const QImage& Glyph() const { return FGlyph.Glyph(); }
    // Takes a copy of the strip (see TButtonGlyph::setGlyph for the image count) and repaints.
    void setGlyph(const QImage& value);
    int NumGlyphs() const { return FGlyph.NumGlyphs(); }
    // Values above 4 are taken as 4.
    void setNumGlyphs(int value);

    bool Down() const { return FDown; }
    // Without a GroupIndex the button is never down; a down button without AllowAllUp stays down.
    void setDown(bool value);
    int GroupIndex() const { return FGroupIndex; }
    void setGroupIndex(int value) { FGroupIndex = value; }
    bool AllowAllUp() const { return FAllowAllUp; }
    void setAllowAllUp(bool value) { FAllowAllUp = value; }

    // Flat buttons repaint when the mouse enters or leaves; they look the same as the others.
    bool Flat() const { return FFlat; }
    void setFlat(bool value);
    bool Transparent() const { return FTransparent; }
    void setTransparent(bool value);
    // Stored and repainted only: the glyph always stands at the top-left corner.
    int Layout() const { return FLayout; }
    void setLayout(int value);
    int Margin() const { return FMargin; }
    void setMargin(int value);
    int Spacing() const { return FSpacing; }
    void setSpacing(int value);

    // The caption, with '&' marking the accelerator character (Alt + that key clicks).
    const QString& Caption() const { return fCaption; }
    void setCaption(const QString& value);

    TButtonState State() const { return FState; }
    bool MouseInControl() const { return FMouseInControl; }
    bool Dragging() const { return FDragging; }

    // Runs the button's click: OnClick.
    void click();

    QSize sizeHint() const override { return size(); }

signals:
    void OnClick();
    // A double click with the left button on a button that is down.
    void OnDblClick();

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The state follows the enabled flag: a disabled button is bsDisabled and stops dragging.
    void syncEnabledState();
    // The inside test of the mouse: x from 0 to below the width, y from 0 to the height inclusive.
    bool isInside(const QPoint& p) const;
    void updateTracking(bool cursorInside);
    void mouseEntered();
    void mouseLeft();

    int FGroupIndex = 0;
    TButtonGlyph FGlyph;
    bool FDown = false;
    bool FDragging = false;
    bool FAllowAllUp = false;
    int FLayout = 0;
    int FSpacing = 4;
    bool FTransparent = true;
    int FMargin = -1;
    bool FFlat = false;
    bool FMouseInControl = false;
    TButtonState FState = bsUp;
    QString fCaption;
    int fShortcutId = 0;
};

} // namespace tellora
