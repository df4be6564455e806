#pragma once

#include "shell/ShellExport.h"

#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include "shell/controls/VuMeter.h"

class QWidget;

namespace tellora {

class SoundMgrState;

// A recording lamp, a state text and a level meter placed on a host control; shown only while
// the sound manager is in a recording phase. The lamp is red while recording and grey in the
// other recording phases; the meter shows while the state lights it.
class TELLORA_SHELL_EXPORT RecordingStateDisplay : public QObject {
    Q_OBJECT
public:
    // Builds the controls on owner at position; with a sibling the lamp pictures are taken from
    // it. Horizontal: the meter right of the text; vertical: above the lamp, anchored to the
    // bottom.
    RecordingStateDisplay(
        QWidget* owner, QPoint position, bool alignHorizontal, RecordingStateDisplay* sibling);
    // Removes the controls. Whoever pointed the sound manager's level handler at the display
    // takes it back (the handler is a plain function object and cannot be compared).
    ~RecordingStateDisplay() override;

    void onStateChanged(SoundMgrState* newState);
    void updateLevel(QObject* sender, double level);
    void bringToFront();

    QLabel* LedRed() const { return imgLedRed; }
    QLabel* LedGray() const { return imgLedGray; }
    QLabel* stateText() const { return lblRecState; }
    VuMeter* meter() const { return fVuMeter; }

    // The lamp pictures, drawn: a lit red one and an unlit grey one, 40 x 40.
    static QImage ledPicture(bool lit);

private:
    QPointer<QLabel> imgLedRed;
    QPointer<QLabel> imgLedGray;
    QPointer<QLabel> lblRecState;
    QPointer<VuMeter> fVuMeter;
    bool fHorizontal;
};

} // namespace tellora
