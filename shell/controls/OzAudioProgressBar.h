#pragma once

#include "shell/controls/ControlsExport.h"

#include <QImage>
#include <QWidget>

#include "common/SystemUtils.h"

namespace tellora {

// The seek bar of the transport frame: a thin bar with a round knob at the playing position.
// The user drags or clicks the knob to choose a position; OnChange reports it once, when the
// button is released (or the mouse leaves while dragging). With record over on, the part after
// the knob is red, as a recording started there replaces the rest of the sound, and a rewind
// marker shows at the end. While the length is open (a duration of 0 or less, during a
// recording) the knob sweeps across the bar once every 15 seconds.
class TELLORA_CONTROLS_EXPORT OzAudioProgressBar : public QWidget {
    Q_OBJECT
public:
    OzAudioProgressBar(QWidget* owner, int aWidth, int aHeight);
    ~OzAudioProgressBar() override;

    double Position() const { return fPosition; }
    // Ignored while the user drags the knob. A negative value counts as 0; a value above 0 ends
    // a drag to zero.
    void setPosition(double value);
    double Duration() const { return fDuration; }
    // Stored as it is; the bar shows it from the next position on.
    void setDuration(double value) { fDuration = value; }
    bool RecordOver() const { return fRecordOver; }
    void setRecordOver(bool value);

    // The default pair (0x676A69, 0x17D3E9) brings back the four default colours; any other pair
    // colours the played part and the knob with foreground and the rest with background. The
    // knob outline stays; nothing repaints.
    void setColors(TColor foreground, TColor background);
    // Whether a recording started now would record over the sound: record over is on and the
    // knob stands inside the bar, or the user dragged it to the start.
    bool isVoiceOver() const;

    // x of the bar's end; follows every change of the width, shown or not.
    int Max() const { return width() - fRightPadding; }
    int Center() const { return fCenter; }
    int PixelPos() const { return fPixelPos; }
    bool Dragging() const { return fDragging; }
    bool DraggedToZero() const { return fDraggedToZero; }
    bool RewindMarkerLoaded() const { return !fRewindImage.isNull(); }
    TColor ForegroundColor() const { return fForegroundColor; }
    TColor ForegroundBorderColor() const { return fForegroundBorderColor; }
    TColor BackgroundColor() const { return fBackgroundColor; }
    TColor BackgroundBorderColor() const { return fBackgroundBorderColor; }
    TColor ButtonBorderColor() const { return fButtonBordercolor; }

    // The knob's x for a position in seconds on a bar ending at max.
    static int pixelOfPosition(double position, double duration, int max);
    // The position in seconds the knob at x stands for.
    static double positionOfPixel(int x, double duration, int max);
    // The left edge of a knob whose boundary x is boundary: half the diameter and one more to
    // the left, not below 0.
    static int knobLeft(int boundary, int diameter);
    // The rewind marker, 31 x 9, its white pixels transparent.
    static QImage rewindOverlay();

    static constexpr int kRightPadding = 14;
    static constexpr int kKnobDiameter = 11;
    static constexpr int kSweepSeconds = 15;

signals:
    // The user has chosen a position (seconds).
    void OnChange(tellora::OzAudioProgressBar* sender, double position);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void loadRewindMarkerAt(int pixel);

    int fRightPadding = kRightPadding;
    bool fDragging = false;
    bool fDraggedToZero = false;
    int fKnobDiameter = kKnobDiameter;
    bool fRecordOver = true;
    QImage fRewindImage; // null until first needed
    int fPixelPos = 0;
    double fPosition = 0;
    double fDuration = 0;
    int fCenter = 0;
    TColor fForegroundColor;
    TColor fForegroundBorderColor;
    TColor fBackgroundColor;
    TColor fBackgroundBorderColor;
    TColor fButtonBordercolor;
};

} // namespace tellora
