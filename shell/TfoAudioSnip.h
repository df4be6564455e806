#pragma once

#include "common/RecorderEvents.h"
#include "shell/ShellExport.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace tellora {

// What the snip takes: the whole desktop, the foreground window or the primary screen.
enum TSnapMode { smAll = 0, smActiveWindow = 1, smMonitor = 2 };

// Lets the user cut a rectangle out of the screen. captureScreen hides the program's main window,
// takes a picture of the desktop, and covers the screen with a whitened copy of it; the user drags
// a rectangle, which shows in its real colours, and once the button is released OnImageSelected
// fires with the chosen area as the picture. The owner then saves it (saveAsJpeg) and releases
// the window. Escape, a failed capture and a click that selects nothing close it by themselves.
class TELLORA_SHELL_EXPORT TfoAudioSnip : public QWidget {
    Q_OBJECT
public:
    // Steps of the timer: reveal the selection, finish, close.
    enum Step { kReveal = 3, kFinish = 4, kClose = 6 };
    // How long the main window stays hidden before the picture is taken.
    static constexpr int kCaptureDelayMs = 600;

    explicit TfoAudioSnip(QWidget* owner);
    ~TfoAudioSnip() override;

    // Hides the main window, waits (without blocking the event loop), takes the picture and
    // shows the whitened screen; a failed capture beeps and releases the window.
    void captureScreen();
    void setOnImageSelected(TNotifyEvent value) { fOnImageSelected = std::move(value); }

    // Writes the current picture as a JPEG file; false when it cannot be written.
    bool saveAsJpeg(const QString& filePath, int quality);
    QPoint getPictureSize() const { return QPoint(fPicture.width(), fPicture.height()); }
    const QImage& picture() const { return fPicture; }
    // The rectangle chosen so far, in window coordinates.
    QRect currentSelection() const { return fCurR; }
    bool isCapturing() const { return fCapturing; }
    TSnapMode snapMode() const { return fSnapMode; }

    // Every channel c of every pixel becomes floor(255 f + (1 - f) c): 0.7 whitens to 178..255.
    static void lightenBitmap(QImage& image, double factor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takePicture();
    void onTimer();
    void release();

    TSnapMode fSnapMode = smAll;
    int fMonitorNo = 0;
    bool fCapturing = false;
    bool fShowingBand = false;
    QPoint fStart, fEnd;
    QRect fCurR, fPrevR;
    QImage fOrig; // the desktop as taken
    QImage fWhite; // the whitened copy
    QImage fPicture; // what the window shows, and after the finish the chosen area
    QTimer Timer1;
    int fStep = 0;
    QPointer<QWidget> fHiddenMainWindow;
    TNotifyEvent fOnImageSelected;
};

} // namespace tellora
