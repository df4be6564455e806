/*
 * Lets the user drag a rectangle over a frozen picture of the desktop and keeps that part as an
 * image. Mouse and key handlers only record the selection and set fStep; Timer1's ticks do the
 * work in onTimer(), from revealing to finishing or closing. fOrig stays untouched as the source
 * of true colours, while fPicture is what gets painted, revealed into and finally replaced by the
 * chosen area. captureScreen() must come first, since presses are ignored while fOrig is null.
 */
#include "shell/TfoAudioSnip.h"

#include "common/UserDialogs.h"
#include "shell/ScreenGrabber.h"

#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace tellora {

TfoAudioSnip::TfoAudioSnip(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfoAudioSnip"));
    setWindowTitle(QStringLiteral("AudioSnip"));
    resize(537, 318);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The timer is both a member and a child. Members are destroyed before the QWidget base, so it
    // has left the child list by then and is not deleted twice.
    Timer1.setParent(this);
    connect(&Timer1, &QTimer::timeout, this, &TfoAudioSnip::onTimer);
}

TfoAudioSnip::~TfoAudioSnip() = default;

// Computes the 256 possible results once and then only looks them up. With factor 0.7, a channel
// of 100 becomes floor(178.5 + 30) = 208.
void TfoAudioSnip::lightenBitmap(QImage& image, double factor)
{
    image = image.convertToFormat(QImage::Format_RGB888);
    const double base = 255.0 * factor;
    const double keep = 1.0 - factor;
    uchar table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<uchar>(std::min(255.0, std::floor(base + keep * c)));
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        // Three bytes per pixel hold because of the RGB888 conversion above; counting by width
        // leaves out the padding that may end a row.
        for (int x = 0; x < image.width() * 3; ++x)
            line[x] = table[line[x]];
    }
}

void TfoAudioSnip::captureScreen()
{
    QWidget* owner = parentWidget();
    fHiddenMainWindow = owner ? owner->window() : nullptr;
    // Only a window that was visible is remembered, so takePicture() does not bring up one that
    // was already hidden.
    if (fHiddenMainWindow && fHiddenMainWindow->isVisible())
        fHiddenMainWindow->hide();
    else
        fHiddenMainWindow = nullptr;
    // The main window needs a moment to leave the screen before the picture is taken.
    QTimer::singleShot(kCaptureDelayMs, this, &TfoAudioSnip::takePicture);
}

void TfoAudioSnip::takePicture()
{
    const QImage desktop = ScreenGrabber::instance()->grabDesktop();
    // Comes before the null check, so the main window returns after a failed capture too.
    if (fHiddenMainWindow)
        fHiddenMainWindow->show();
    if (desktop.isNull()) {
        UserDialogs::instance()->beep();
        release();
        return;
    }
    setCursor(Qt::CrossCursor);
    fOrig = desktop.convertToFormat(QImage::Format_RGB888);
    // The two images share pixels until lightenBitmap() writes, which detaches fWhite and leaves
    // fOrig as taken.
    fWhite = fOrig;
    lightenBitmap(fWhite, 0.7);
    fPicture = fWhite;
    setGeometry(0, 0, fOrig.width(), fOrig.height());
    show();
    raise();
    activateWindow();
    setFocus();
}

void TfoAudioSnip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, fPicture);
    if (fShowingBand) {
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the rectangle's size each way, so the
        // shrunken rectangle keeps the band inside the selection.
        painter.drawRect(fCurR.adjusted(0, 0, -1, -1));
    }
}

void TfoAudioSnip::mousePressEvent(QMouseEvent* event)
{
    if (fOrig.isNull() || event->button() != Qt::LeftButton)
        return;
    fCapturing = true;
    fStart = event->position().toPoint();
    fCurR = QRect(fStart, QSize(0, 0));
    fShowingBand = true;
    fStep = kReveal;
    Timer1.setInterval(125);
    Timer1.start();
    update();
}

void TfoAudioSnip::mouseMoveEvent(QMouseEvent* event)
{
    if (!fCapturing)
        return;
    // QRect's second corner is inclusive, hence the minus one below: a drag from (100, 100) to
    // (40, 130) selects 60 by 30 pixels.
    const QPoint p = event->position().toPoint();
    // Normalised, so that a drag towards the top left selects as the opposite drag does.
    fCurR = QRect(QPoint(std::min(fStart.x(), p.x()), std::min(fStart.y(), p.y())),
        QPoint(std::max(fStart.x(), p.x()) - 1, std::max(fStart.y(), p.y()) - 1));
    update();
}

void TfoAudioSnip::mouseReleaseEvent(QMouseEvent* event)
{
    if (!fCapturing)
        return;
    fEnd = event->position().toPoint();
    fCapturing = false;
    unsetCursor();
    // The timer keeps running and finishes on its next tick.
    fStep = kFinish;
    if (!Timer1.isActive())
        Timer1.start();
}

void TfoAudioSnip::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    unsetCursor();
    Timer1.stop();
    fStep = kClose;
    Timer1.setInterval(50);
    Timer1.start();
}

void TfoAudioSnip::onTimer()
{
    switch (fStep) {
    case kReveal: {
        if (fCurR == fPrevR)
            return;
        // Areas revealed earlier stay revealed while the band shrinks.
        QPainter painter(&fPicture);
        painter.drawImage(fCurR.topLeft(), fOrig, fCurR);
        painter.end();
        fPrevR = fCurR;
        if (!fCapturing)
            Timer1.stop();
        update();
        return;
    }
    case kFinish: {
        Timer1.stop();
        // A drag can run past the picture, and copy() would fill that part with blank pixels. On a
        // picture 1920 wide, columns 1800 to 2000 are cut to 1800 to 1919.
        const QRect chosen = fCurR.intersected(fOrig.rect());
        if (chosen.isEmpty()) {
            // A click without a drag chose nothing: the snip ends as Escape ends it.
            fStep = kClose;
            Timer1.setInterval(50);
            Timer1.start();
            return;
        }
        // Taken from fOrig, so the result has true colours even where the last reveal tick had not
        // caught up with the drag.
        fPicture = fOrig.copy(chosen);
        fShowingBand = false;
        // Changing the flags hides the window, so it has to be shown again below.
        setWindowFlags(Qt::Window | Qt::Dialog);
        setGeometry(QRect(geometry().topLeft(), fPicture.size()));
        show();
        update();
        // Called last, when picture and window are final, so the handler can save at once.
        if (fOnImageSelected)
            fOnImageSelected(this);
        return;
    }
    case kClose:
        Timer1.stop();
        release();
        return;
    default:
        Timer1.stop();
        fStep = 0;
        return;
    }
}

// Deletion is deferred because this can run inside Timer1's own signal, and the timer is a member
// of this object.
void TfoAudioSnip::release()
{
    unsetCursor();
    hide();
    deleteLater();
}

// Writes whatever fPicture holds at the time: the chosen area after the finish, before it the
// whole whitened screen with its revealed parts.
bool TfoAudioSnip::saveAsJpeg(const QString& filePath, int quality)
{
    QImageWriter writer(filePath, "jpeg");
    writer.setQuality(quality);
    return writer.write(fPicture.convertToFormat(QImage::Format_RGB32));
}

} // namespace tellora
