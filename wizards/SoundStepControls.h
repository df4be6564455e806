#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;

namespace tellora {

class RecordingOptions;

// What the sound steps (recording options, recording test) share: controls placed by name, the
// boost slider and the recorder client's boost.

// A new control of the parent with its object name, moved or, with a size, placed.
template <class W>
W* placedControl(QWidget* parent, const char* name, int left, int top, int width = -1, int height = -1)
{
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    if (width < 0)
        widget->move(left, top);
    else
        widget->setGeometry(left, top, width, height);
    return widget;
}

// The boost panel's slider (5 to 40, ticks every 5 above it) and factor label.
QSlider* makeBoostSlider(QWidget* panel, QLabel** boostLabel, QLabel** factorLabel);
// Puts the slider at the factor (factor x 5 to the nearest integer, at most 40) without raising
// its change, and shows the factor as "(2.2)".
void showBoost(QSlider* slider, QLabel* factorLabel, double factor);
void showBoostFactor(QLabel* factorLabel, double factor);
// The recorder client's boost, at once (a running level display reacts); nothing without client.
void handBoostToRecorder(double factor);
// The sound manager's recording options; raises when the recorder is not available.
RecordingOptions& recordingOptions();

} // namespace tellora
