#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TwoSoundsStep.h"

#include <QPointer>

class QCheckBox;
class QLineEdit;
class QSlider;

namespace tellora {

// Lays a second file (music, as a rule) under the sound: the user picks it, sets the two levels
// in percent (0 to 300; 100 keeps a file's loudness) and whether the second file repeats, and
// Continue mixes on the review step. Back from the review keeps every setting, and the next
// Continue mixes again into the same temporary file on the same review step.
class TELLORA_WIZARDS_EXPORT TStepMixSounds : public TwoSoundsStep {
    Q_OBJECT
public:
    using TwoSoundsStep::TwoSoundsStep;
    ~TStepMixSounds() override;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    QString getPotentialSuccessorSteps() override;
    void onOkButtonClicked() override;
    void onCancelButtonClicked() override;

    // Levels 100 and 40, Loop on, a new temporary WAV for the result.
    void initMixDefaults();
    void setOverlaySound(const IFileInfoPtr& file) { setSecondSound(file); }

    // The temporary WAV that receives every mix of this visit from the menu.
    IFileInfoPtr MixResult() const { return fMixResult; }
    bool Loop() const;
    // The edits' integers divided by 100; 1.0 and 0.4 when an edit holds no integer.
    double Level1() const;
    double Level2() const;

protected:
    // MP3, WMA and WAV files, from the folder the last import came from.
    void chooseSecondFile() override;

private:
    void editChanged(QLineEdit* edit, QSlider* slider, int fallback);
    void sliderChanged(QSlider* slider, QLineEdit* edit);

    IFileInfoPtr fMixResult;
    QPointer<TWizardStep> fStepReview;
    // An edit is moving its slider: the slider leaves the edit's text alone.
    bool fEditDrives = false;
    QLabel* lblLevels = nullptr;
    QLabel* lblLevelSource = nullptr;
    QLineEdit* Edit1 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* lblLevelOverlay = nullptr;
    QLineEdit* Edit2 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QCheckBox* checkLoop = nullptr;
    QLabel* lblInfoText = nullptr;
};

} // namespace tellora
