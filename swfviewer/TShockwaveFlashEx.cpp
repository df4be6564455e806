/*
 * Turns the widget's mouse events into callbacks and decides which of them the movie sees. A press
 * sets WasDown, and the release uses it up for a click or the popup menu. The lock keeps left
 * presses, releases and double clicks from the base class, while the press, release and click
 * callbacks still run.
 */
#include "swfviewer/TShockwaveFlashEx.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace tellora {

TShockwaveFlashEx::TShockwaveFlashEx(QWidget* parent)
    : TShockwaveFlash(parent)
{
}

void TShockwaveFlashEx::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(
            this, event->modifiers(), event->position().toPoint().x(), event->position().toPoint().y());
    TShockwaveFlash::mouseMoveEvent(event);
}

void TShockwaveFlashEx::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (OnMouseDown)
            OnMouseDown(this, Qt::LeftButton, event->modifiers(), at.x(), at.y());
        WasDown = true;
    } else if (event->button() == Qt::RightButton) {
        WasDown = true;
    }
    if (event->button() == Qt::LeftButton && fLockMouseClick)
        return; // the movie does not see it
    if (event->button() == Qt::RightButton)
        return; // the player has no menu of its own to open
    TShockwaveFlash::mousePressEvent(event);
}

void TShockwaveFlashEx::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (OnMouseUp)
            OnMouseUp(this, Qt::LeftButton, event->modifiers(), at.x(), at.y());
        // A click needs an earlier press on this widget, so a release alone fires only OnMouseUp.
        if (WasDown && OnClick)
            OnClick(this);
        WasDown = false;
        if (fLockMouseClick)
            return;
        TShockwaveFlash::mouseReleaseEvent(event);
    } else if (event->button() == Qt::RightButton) {
        if (fPopupMenu && WasDown) {
            WasDown = false;
            fPopupMenu->popup(mapToGlobal(at));
        }
    }
}

void TShockwaveFlashEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    // With the lock on, WasDown stays false here, so the release that ends a double click fires no
    // second OnClick.
    if (event->button() == Qt::LeftButton && fLockMouseClick)
        return;
    TShockwaveFlash::mouseDoubleClickEvent(event);
}

void TShockwaveFlashEx::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button's own handling above shows the window's popup menu.
    event->accept();
}

} // namespace tellora
