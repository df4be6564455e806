#pragma once

#include "shell/controls/ControlsExport.h"

#include <QBrush>
#include <QColor>
#include <QWidget>

namespace tellora {

// The recording level as a row of eight bars, fed with the levels the sound manager passes on
// while recording. Bar i (1 to 8) stands one pitch further right than bar i - 1, bar 1 one pitch
// from the left edge. Lit bars 3 to 8 are filled (bar 8 red at full level); bars 1 and 2 are
// only outlined; unlit bars show a line at their foot. While waiting nothing is drawn.
//
// Levels arrive many times a second: the control repaints only when the number of lit bars or
// the waiting flag changes.
class TELLORA_CONTROLS_EXPORT VuMeter : public QWidget {
public:
    explicit VuMeter(QWidget* parent = nullptr);

    // level is on the scale of 16-bit sample amplitudes (0 to 32767).
    void onLevelData(double value, bool waiting);
    // The number of bars a level lights: the count of the thresholds it exceeds.
    static int barsFor(double value);

    int Level() const { return fLevel; }
    bool Waiting() const { return fWaiting; }

    QColor BarColor() const { return fBrushNormal.color(); }
    void setBarColor(const QColor& value);
    int BarWidth() const { return fBarWidth; }
    // Keeps the space between bars.
    void setBarWidth(int value);
    int BarSpace() const { return fBarWidthEx - fBarWidth; }
    void setBarSpace(int value);
    // Bar width plus space.
    int BarPitch() const { return fBarWidthEx; }
    int BarHeight() const { return fBarHeight; }
    void setBarHeight(int value);
    QColor LineColor() const { return fLineColor; }
    void setLineColor(const QColor& value);
    bool DrawOutline() const { return fDrawOutline; }
    void setDrawOutline(bool value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kBars = 8;

    int fLevel = 0;
    bool fWaiting = false;
    bool fDrawOutline = false;
    // The classic grey of 128, 128, 128.
    QBrush fBrushNormal { QColor(128, 128, 128) };
    QBrush fBrushClipping { Qt::red };
    QColor fLineColor { Qt::black };
    // The colour lines are drawn in: the bar colour until LineColor is set.
    QColor fPenColor { QColor(128, 128, 128) };
    int fBarWidth = 3;
    int fBarWidthEx = 5;
    int fBarHeight = 8;
};

} // namespace tellora
