#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "zavrec/VoiceRecorder.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace tellora {

class AudioBoostPanel;
class IZavForm;
class RecordingOptions;
class ZavSkin;

// The recording options on the recording page's Title tab while a take is prepared, runs or
// pauses: the mode, whether a take starts at once or paused, noise reduction and automatic gain
// control, and the microphone boost while gain control is off. The options live in the sound
// manager's RecordingOptions; a change the running take cannot take is kept for the next one and
// the user is told so. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT RecordOptionsPanel : public QFrame {
    Q_OBJECT
public:
    // Inside aOwner at the bounds, showing the sound manager's options.
    RecordOptionsPanel(QWidget* aOwner, IZavForm& dlg, int aLeft, int aTop, int aWidth, int aHeight);

    // When the mode chosen in the list differs from the options' mode: changes it and answers
    // true; else false.
    bool needToChangeRecordingMode();
    void skinChanged(const ZavSkin& skin);
    // The captions as large as their texts are drawn; the radio buttons and their captions placed
    // after one another.
    void fitTexts();

signals:
    // A mode change that took effect at once.
    void OnRecordingModeChanged(QObject* sender, TRecorderMode recMode);

private:
    TRecorderMode chosenMode() const;
    void selectMode(int mode);
    void changeMode(TRecorderMode chosen);
    void placeStartChoice();
    void gainClick();
    void denoiseClick();
    // The preprocessor takes the options' noise reduction and gain control.
    void sendPreprocessorOptions(const RecordingOptions& options);
    static void warnNextRecording();

    QLabel* lblRecOptions = nullptr;
    QLabel* lblMode = nullptr;
    QComboBox* comboMode = nullptr;
    QLabel* lblInstant = nullptr;
    QRadioButton* radioInstant = nullptr;
    QLabel* lblInstant2 = nullptr;
    QRadioButton* radioPaused = nullptr;
    QLabel* lblPaused = nullptr;
    QLabel* lblQuality = nullptr;
    QCheckBox* checkDenoise = nullptr;
    QCheckBox* checkGain = nullptr;
    AudioBoostPanel* panBoost = nullptr;
};

} // namespace tellora
