#pragma once

#include "swfviewer/SwfviewerExport.h"

#include <QMenu>
#include <QPointer>
#include <functional>

#include "platform/swf/TShockwaveFlash.h"

class QIODevice;

namespace tellora {

// The viewer's player control: the mouse events and a click of its own, a lock that keeps
// clicks from the movie, and the player's context menu kept closed when Menu is off (the
// window's own popup menu shows instead, when one is set).
class TELLORA_SWFVIEWER_EXPORT TShockwaveFlashEx : public platform::swf::TShockwaveFlash {
    Q_OBJECT
public:
    using MouseEvent = std::function<void(
        QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
    using MoveEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)>;

    explicit TShockwaveFlashEx(QWidget* parent = nullptr);

    MouseEvent OnMouseDown;
    MouseEvent OnMouseUp;
    MoveEvent OnMouseMove;
    std::function<void(QObject* sender)> OnClick;
    bool LockMouseClick() const { return fLockMouseClick; }
    void setLockMouseClick(bool on) { fLockMouseClick = on; }
    void setPopupMenu(QMenu* menu) { fPopupMenu = menu; }

    // A movie from a stream; compressed movies are inflated by the reader, within its limits.
    bool LoadMovieFromStream(QIODevice& source) { return loadMovieFromStream(source); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool fLockMouseClick = false;
    bool WasDown = false;
    QPointer<QMenu> fPopupMenu;
};

} // namespace tellora
