#pragma once

#include "wizards/WizardsExport.h"

#include "sounds/ISoundTrack.h"
#include "sounds/SoundMgr.h"
#include "wizards/TWizardStep.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace tellora {

class VuMeter;

// The recording test: a short take at boost 1.0, its loudest sample, and the verdict on the
// microphone level with the boost it recommends. From its activation until it is left (Back or
// Done) the step owns the sound manager's level event, and gives it back when it is left; boost
// 1.0 is handed to the recorder for the test's own take only and the user's boost given back
// when that take ends, so a take the user records beside the open step has the user's boost. A
// boost the user chose with the slider is kept, and then without automatic gain control. The take's own
// recording options are held in memory for the take only, never stored as the user's settings, and the take
// is the test's own, so that no window's transport acts on it. The main window may record or play beside the
// open step: every way out of the step stops the test's own take and no other, and puts the sound selected
// before back only where the test's take took its place.
class TELLORA_WIZARDS_EXPORT TStepTestRecording : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;
    ~TStepTestRecording() override;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    void onCancelButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    void prepareTestRecording();
    void restoreRecordingSettings();
    void evaluateRecording();
    // Lets go of the test take and deletes its file.
    void discardTake();
    void btnRecClick();
    void btnSetupClick();
    void comboMicChange();
    void fSliderChange();
    void translateControls();

    // The hint on other programs holding the microphone, in the language of the interface.
    static QString exclusiveModeHint(const QString& shortLanguage);

private:
    ISoundTrackPtr fSound;
    ISoundTrackPtr fOldSound;
    // The user moved the boost slider: the boost is theirs from now on, without automatic gain.
    bool fBoostChosen = false;
    TVolumeLevelEvent fOldOnVolumeLevel;
    double fOldAudioBoost = 1.0;
    bool fOwnsSettings = false;
    // A take of the test's became the manager's current sound in place of fOldSound.
    bool fSoundReplaced = false;
    // The take is stopping: the verdict waits for the manager's Idle, when the file is complete.
    bool fAwaitingStop = false;
    // The recorder has boost 1.0 for the test's take; the user's boost goes back at its end.
    bool fBoostLent = false;
    // Listening to the manager's states for the end of the test's take.
    bool fListening = false;
    void onManagerStateChanged(SoundMgrState* state);
    void listenForTheTakesEnd();
    // Stops listening; nothing is awaited or lent any more.
    void stopAwaiting();
    // Stops the take when it is the test's own; a take of the user's records on.
    void stopOwnTake();

    QLabel* lblMic = nullptr;
    QComboBox* comboMic = nullptr;
    QPushButton* btnSetup = nullptr;
    QPushButton* btnRec = nullptr;
    VuMeter* fVuMeter = nullptr;
    QLabel* lblInfo = nullptr;
    QWidget* panBoost = nullptr;
    QLabel* lblBoost = nullptr;
    QSlider* fSlider = nullptr;
    QLabel* lblBoostFactor = nullptr;
    QLabel* lblExclamation = nullptr;
    QLabel* lblExclusiveMode = nullptr;
};

} // namespace tellora
