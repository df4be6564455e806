#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TWizardStep.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;

namespace tellora {

// How the recorder records: mode, format of new takes, start at once or paused, noise reduction,
// automatic gain, microphone and, without automatic gain, a fixed input boost. Each activation
// lays the step out from the settings again, except the return from the MP3 encoder set-up,
// which keeps what the user had set. The boost is stored while the slider moves, the rest by OK.
class TELLORA_WIZARDS_EXPORT TStepRecordOptions : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    // Raises "Unknown recorder mode: …" or "Unknown audio format: …" for settings out of range.
    void doLayout() override;
    void onOkButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    // 1 and 2: long-term, WMA only. 0: review mode, the encoding from the stored preference.
    void showRecMode(int mode);
    // True when the encoder is there. A setting whose file is gone is cleared; without an encoder
    // a stored MP3 preference falls back to WMA.
    static bool checkLameEncoder();
    // factor x 5 to the nearest integer, at most 40.
    static int boostToSliderPosition(double factor);
    static double sliderPositionToBoost(int position);

    void onMp3EncodingClick();
    void rbModeReviewClick();
    void checkGainControlClick();
    void comboMicChange();
    void fSliderChange();
    void translateControls();

private:
    bool fRecModeChanged = false;
    bool fMicSettingChanged = false;
    bool fLaying = false;

    QLabel* lblMode = nullptr;
    QRadioButton* rbModeReview = nullptr;
    QRadioButton* rbModeLongTerm = nullptr;
    QLabel* lblEncoding = nullptr;
    QWidget* Panel1 = nullptr;
    QRadioButton* rbEncodingWma = nullptr;
    QRadioButton* rbEncodingMp3 = nullptr;
    QRadioButton* rbEncodingWav = nullptr;
    QLabel* lblOnStart = nullptr;
    QWidget* Panel2 = nullptr;
    QRadioButton* rbStartImmediately = nullptr;
    QRadioButton* rbStartPaused = nullptr;
    QLabel* lblQuality = nullptr;
    QCheckBox* checkNoiseReduction = nullptr;
    QCheckBox* checkGainControl = nullptr;
    QLabel* lblMic = nullptr;
    QComboBox* comboMic = nullptr;
    QWidget* panBoost = nullptr;
    QLabel* lblBoost = nullptr;
    QSlider* fSlider = nullptr;
    QLabel* lblBoostFactor = nullptr;
};

// The microphone list of the sound steps: "DEFAULT", the capture devices in the sound system's
// order, "NONE"; "NONE" alone without a device. Replaces the combo's items and selects the stored
// device, else "DEFAULT", else "NONE".
TELLORA_WIZARDS_EXPORT void fillMicrophoneList(QComboBox* combo);

} // namespace tellora
