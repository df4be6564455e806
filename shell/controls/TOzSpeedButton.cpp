/*
 * Turns mouse, key and shortcut input into a button state, and paints the glyph image and caption
 * of that state. FDown is the lasting position of a group button, FState is what gets painted, and
 * FDragging marks a press that has not been released. A press sets FDragging, moves adjust FState,
 * and the release settles both FDown and FState before OnClick is emitted. Hover tracking for flat
 * buttons runs beside this and pauses during a press.
 */
#include "shell/controls/TOzSpeedButton.h"

#include "shell/controls/ButtonFocus.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace tellora {

TOzSpeedButton::TOzSpeedButton(QWidget* owner)
    : QWidget(owner)
{
    setGeometry(0, 0, 23, 22);
    // Without tracking, move events arrive only while a mouse button is held, and mouseMoveEvent
    // could not notice a hover.
    setMouseTracking(true);
    FGlyph.setMasked(FTransparent);
}

TOzSpeedButton::~TOzSpeedButton() = default;

void TOzSpeedButton::setGlyph(const QImage& value)
{
    FGlyph.setGlyph(value);
    update();
}

void TOzSpeedButton::setNumGlyphs(int value)
{
    // Limited before the comparison, so that asking for 9 when the count is already 4 is no
    // change.
    if (value > 4)
        value = 4;
    if (value == FGlyph.NumGlyphs())
        return;
    FGlyph.setNumGlyphs(value);
    update();
}

void TOzSpeedButton::setDown(bool value)
{
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown || (FDown && !FAllowAllUp))
        return;
    FDown = value;
    if (value) {
        // From bsDown no repaint is requested here; mouseReleaseEvent does that itself after the
        // call.
        if (FState == bsUp)
            update();
        FState = bsExclusive;
    } else {
        FState = bsUp;
        repaint();
    }
}

void TOzSpeedButton::setFlat(bool value)
{
    if (value == FFlat)
        return;
    FFlat = value;
    update();
}

void TOzSpeedButton::setTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    // Both ways the parent shows where the glyph does not reach: an opaque widget would leave
    // those pixels undefined.
    FGlyph.setMasked(value);
    update();
}

void TOzSpeedButton::setLayout(int value)
{
    if (value != FLayout) {
        FLayout = value;
        update();
    }
}

void TOzSpeedButton::setMargin(int value)
{
    if (value != FMargin) {
        FMargin = value;
        update();
    }
}

void TOzSpeedButton::setSpacing(int value)
{
    if (value != FSpacing) {
        FSpacing = value;
        update();
    }
}

void TOzSpeedButton::setCaption(const QString& value)
{
    if (value == fCaption)
        return;
    fCaption = value;
    // The old accelerator is released before the new one is grabbed, so a button holds one at
    // most; id 0 stands for none. A caption of "&Open" grabs Alt+O, one without a marked character
    // grabs nothing.
    if (fShortcutId != 0)
        releaseShortcut(fShortcutId);
    fShortcutId = 0;
    const QKeySequence mnemonic = QKeySequence::mnemonic(value);
    if (!mnemonic.isEmpty())
        fShortcutId = grabShortcut(mnemonic);
    update();
}

void TOzSpeedButton::click()
{
    // The mouse and key handlers set the Down state before they call this, so a receiver of
    // OnClick reads the new value.
    emit OnClick();
}

bool TOzSpeedButton::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        auto* shortcut = static_cast<QShortcutEvent*>(e);
        if (shortcut->shortcutId() == fShortcutId && fShortcutId != 0) {
            // A hidden or disabled button withholds the click, yet its own shortcut event still
            // counts as handled.
            if (isEnabled() && isVisible() && parentWidget() && parentWidget()->isVisible())
                click();
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void TOzSpeedButton::changeEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::EnabledChange:
        // The state is brought up to date before the repaint. The tracking call matters only when
        // the button becomes enabled, since updateTracking returns at once for a disabled one.
        syncEnabledState();
        updateTracking(underMouse());
        repaint();
        break;
    case QEvent::PaletteChange:
        FGlyph.dropImages();
        update();
        break;
    case QEvent::FontChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(e);
}

void TOzSpeedButton::syncEnabledState()
{
    if (!isEnabled()) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        // A group button that was down returns to its down image, others to up. States other than
        // bsDisabled are left alone, so calling this from paintEvent does not undo a press in
        // progress.
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
}

void TOzSpeedButton::paintEvent(QPaintEvent*)
{
    // Needed here as well, because setDown can write bsUp or bsExclusive into the state of a
    // disabled button.
    syncEnabledState();
    QPainter painter(this);
    painter.setFont(font());
    // Every pixel of the state's image is drawn: the images carry no mask colour, so the
    // transparent style and the face-coloured one look the same.
    const QColor face = palette().color(QPalette::Button);
    const QImage& image = FGlyph.imageFor(FState, face);
    if (!image.isNull())
        painter.drawImage(0, 0, image);

    if (!fCaption.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextDontClip;
        const QRect client = rect();
        if (FState == bsDisabled) {
            // The light copy, one pixel right and down, goes first so that the dark text covers it
            // and looks engraved.
            painter.setPen(palette().color(QPalette::Light));
            painter.drawText(client.translated(1, 1), flags, fCaption);
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawText(client, flags, fCaption);
        } else if (FState == bsDown) {
            painter.setPen(palette().color(foregroundRole()));
            // The caption of a pressed button shifts by two pixels; the glyph stays where it is.
            painter.drawText(client.translated(2, 2), flags, fCaption);
        } else {
            painter.setPen(palette().color(foregroundRole()));
            painter.drawText(client, flags, fCaption);
        }
    }
    if (hasFocus())
        paintFocusRing(painter, rect());
}

bool TOzSpeedButton::isInside(const QPoint& p) const
{
    return p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
}

void TOzSpeedButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !isEnabled())
        return;
    // A button that is already down keeps its exclusive image while pressed; FDragging alone
    // records the press.
    if (!FDown) {
        FState = bsDown;
        update();
    }
    FDragging = true;
}

void TOzSpeedButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // FDown already reflects the first click: a group button that was up is down by now and emits
    // OnDblClick, while one that the first click let up does not.
    if (e->button() == Qt::LeftButton && FDown)
        emit OnDblClick();
    // The second press of a double click presses the button as the first one did.
    mousePressEvent(e);
}

void TOzSpeedButton::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (FDragging) {
        // Moves keep coming during a press even outside the widget, so an up button can show bsUp
        // when the cursor leaves and bsDown when it returns. A button that is down does not
        // change.
        TButtonState newState = FDown ? bsExclusive : (isInside(p) ? bsDown : bsUp);
        if (newState != FState) {
            FState = newState;
            update();
        }
    } else if (!FMouseInControl) {
        updateTracking(rect().contains(p));
    }
}

void TOzSpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FDragging)
        return;
    // Cleared before the updateTracking call at the end, because mouseEntered and mouseLeft do
    // nothing while it is set.
    FDragging = false;
    const QPoint p = e->position().toPoint();
    const bool inside = isInside(p);
    if (FGroupIndex == 0) {
        FState = bsUp;
        // Hover starts afresh here; updateTracking below sets it again for a flat button with the
        // cursor still inside.
        FMouseInControl = false;
        update();
    } else if (inside) {
        setDown(!FDown);
        // Covers the two cases where setDown paints nothing: the button has just gone down from
        // bsDown, or it was down and AllowAllUp is off, so it stayed down.
        if (FDown)
            repaint();
    } else {
        // A press that leaves without a move in between still lets the button up.
        FState = FDown ? bsExclusive : bsUp;
        repaint();
    }
    if (inside)
        click();
    updateTracking(rect().contains(p));
}

void TOzSpeedButton::updateTracking(bool cursorInside)
{
    if (!FFlat || !isEnabled())
        return;
    if (cursorInside)
        mouseEntered();
    else
        mouseLeft();
}

void TOzSpeedButton::mouseEntered()
{
    // Hover does not begin during a press or while some widget has explicitly grabbed the mouse.
    // FMouseInControl limits the repaint to the first call after an entry.
    if (FFlat && !FMouseInControl && isEnabled() && !FDragging && QWidget::mouseGrabber() == nullptr) {
        FMouseInControl = true;
        repaint();
    }
}

void TOzSpeedButton::mouseLeft()
{
    if (FFlat && FMouseInControl && isEnabled() && !FDragging) {
        FMouseInControl = false;
        repaint();
    }
}

void TOzSpeedButton::enterEvent(QEnterEvent* e)
{
    mouseEntered();
    QWidget::enterEvent(e);
}

void TOzSpeedButton::leaveEvent(QEvent* e)
{
    mouseLeft();
    QWidget::leaveEvent(e);
}

void TOzSpeedButton::keyPressEvent(QKeyEvent* e)
{
    if (!pressesButton(*e)) {
        QWidget::keyPressEvent(e);
        return;
    }
    // The key presses the button as a click inside it does: a button of a group goes down or up.
    if (!e->isAutoRepeat() && isEnabled()) {
        if (FGroupIndex != 0)
            setDown(!FDown);
        click();
    }
}

} // namespace tellora
