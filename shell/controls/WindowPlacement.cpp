/*
 * Moves and shrinks windows so that their frames stay inside the work area of their screen.
 * frameInside does the arithmetic, while expectedFrame supplies margins, borrowed from another
 * window if need be. FrameKeeper applies both in two steps: at the show with the expected frame,
 * then at the first exposure with the real one.
 */
#include "shell/controls/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tellora {

QRect frameInside(const QRect& wanted, const QMargins& frame, const QRect& workArea)
{
    // With no screen known, workAreaFor returns an empty rectangle, and the wanted place is kept.
    if (!workArea.isValid())
        return wanted;
    QRect outer = wanted.marginsAdded(frame);
    // The size is cut before any move, so pulling one edge in cannot push the opposite one out.
    outer.setWidth(std::min(outer.width(), workArea.width()));
    outer.setHeight(std::min(outer.height(), workArea.height()));
    // QRect's right() and bottom() are one short of the edges: the edges here are left + width.
    const int workRight = workArea.left() + workArea.width();
    const int workBottom = workArea.top() + workArea.height();
    // In a work area 1000 wide from 0, a client at x 900, 300 wide, with borders of 4 has an outer
    // left of 896 and width of 308. It moves to 692, and the client ends up at 696.
    if (outer.left() + outer.width() > workRight)
        outer.moveLeft(workRight - outer.width());
    if (outer.top() + outer.height() > workBottom)
        outer.moveTop(workBottom - outer.height());
    if (outer.left() < workArea.left())
        outer.moveLeft(workArea.left());
    if (outer.top() < workArea.top())
        outer.moveTop(workArea.top());
    return outer.marginsRemoved(frame);
}

namespace {

bool frameless(const QWidget* window)
{
    return window->windowFlags() & Qt::FramelessWindowHint || window->windowType() == Qt::Popup
        || window->windowType() == Qt::ToolTip;
}

// The frame the window manager gave a window that is shown; none before it framed it.
QMargins frameOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    // Null margins mean that no frame is known; the callers test for that with isNull().
    return handle && window->isVisible() && !frameless(window) ? handle->frameMargins() : QMargins();
}

QRect workAreaFor(const QWidget* window)
{
    // The screen under the window's centre decides, and the window's own screen steps in when the
    // centre lies off every screen.
    const QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

// Fits its window at each show, and once more when the window manager has framed it.
class FrameKeeper : public QObject {
public:
    static constexpr const char* kName = "tellora_frame_keeper";

    explicit FrameKeeper(QWidget* window)
        : QObject(window)
        , fWindow(window)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == fWindow && event->type() == QEvent::Show)
            shown();
        else if (watched == fHandle && event->type() == QEvent::Expose && fWaitingForFrame
            && fHandle->isExposed())
            framed();
        return false;
    }

private:
    void shown()
    {
        // The native window can be replaced during the widget's life; a new one needs the filter,
        // a known one must not be set up again.
        if (QWindow* handle = fWindow->windowHandle(); handle && handle != fHandle) {
            fHandle = handle;
            handle->installEventFilter(this);
        }
        // The window's own frame once it had one; shown for the first time, that of the others.
        fFrameUsed = fKnownFrame.isNull() ? expectedFrame(fWindow) : fKnownFrame;
        const QRect workArea = workAreaFor(fWindow);
        // Qt sets WA_Moved once the program has positioned the window.
        if (fWindow->testAttribute(Qt::WA_Moved)) {
            fWindow->setGeometry(frameInside(fWindow->geometry(), fFrameUsed, workArea));
        } else {
            // The window manager places it; it gets a size that fits anywhere.
            const QRect fitting
                = frameInside(QRect(workArea.topLeft(), fWindow->size()), fFrameUsed, workArea);
            fWindow->resize(fitting.size());
        }
        fWaitingForFrame = !frameless(fWindow);
    }

    void framed()
    {
        // Cleared first, so that later exposures in the same show do not pull back a window the
        // user has moved.
        fWaitingForFrame = false;
        const QMargins frame = frameOf(fWindow);
        if (frame.isNull())
            return;
        fKnownFrame = frame;
        // The fit made at the show already used this frame, so nothing is left to correct.
        if (frame == fFrameUsed)
            return;
        const QRect placed = frameInside(fWindow->geometry(), frame, workAreaFor(fWindow));
        if (placed != fWindow->geometry())
            fWindow->setGeometry(placed);
    }

    QWidget* fWindow;
    QPointer<QWindow> fHandle;
    QMargins fFrameUsed;
    QMargins fKnownFrame;
    bool fWaitingForFrame = false;
};

} // namespace

QMargins expectedFrame(const QWidget* window)
{
    if (!window || frameless(window))
        return {};
    if (const QMargins own = frameOf(window); !own.isNull())
        return own;
    // Borrows the first frame found, on the assumption that the window manager frames windows
    // alike; framed() corrects a wrong guess for windows with a keeper.
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window)
            continue;
        if (const QMargins theirs = frameOf(other); !theirs.isNull())
            return theirs;
    }
    return {};
}

void keepFrameInWorkArea(QWidget* window)
{
    // Only direct children are searched: a dialog owned by this window may have a keeper of its
    // own, which must not count as this window's.
    if (window && !window->findChild<QObject*>(QLatin1String(FrameKeeper::kName), Qt::FindDirectChildrenOnly))
        new FrameKeeper(window);
}

void fitFrameInWorkArea(QWidget* window)
{
    if (window)
        window->setGeometry(frameInside(window->geometry(), expectedFrame(window), workAreaFor(window)));
}

} // namespace tellora
