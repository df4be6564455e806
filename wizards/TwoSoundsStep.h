#pragma once

#include "wizards/WizardsExport.h"

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"
#include "wizards/TWizardStep.h"

#include <functional>

class QLabel;
class QPushButton;

namespace tellora {

// What the merge and the mix steps share: the sound being edited as file 1 and a second file
// the user chooses, each with its name, its length and a play button that previews it through
// the clip player. While one file plays the other's button is off and only Cancel shows; the
// end of the preview, or Stop, brings both back.
class TELLORA_WIZARDS_EXPORT TwoSoundsStep : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;
    ~TwoSoundsStep() override;

    void addComponents() override;

    // No file, or a file that is not there: no second sound and no Continue. Otherwise a sound
    // over the file, its name and length shown, and Continue.
    void setSecondSound(const IFileInfoPtr& file);
    void btnPlay1Click();
    void btnPlay2Click();
    // The preview ended by itself.
    void onPreviewFinished();
    // Change: the file dialog again.
    void btnChangeClick();

    ISoundTrackPtr Sound1() const { return fSound; }
    ISoundTrackPtr Sound2() const { return fSound2; }

protected:
    // The open dialog for the second file.
    virtual void chooseSecondFile() = 0;
    // Takes the wizard's first sound as file 1 and shows it; raises MurmexException
    // "No soundtrack" without one.
    void loadFirstSound();
    // Captions of the file rows and the play buttons' states.
    void layoutSoundRows();
    bool previewRunning() const { return fPlaying1 || fPlaying2; }
    // Stops a running preview, then runs next once the clip player has had 100 ms to let go of
    // the file, with the event loop running meanwhile and no buttons to press; without a preview
    // next runs at once. Nothing runs when the step has gone meanwhile.
    void stopPreviewThen(std::function<void()> next);
    // Stops a running preview and forgets its end.
    void stopPreview();
    // Continue when the second file's button is on, else Cancel only.
    TWizardButtonState choosingState() const;

    ISoundTrackPtr fSound;
    ISoundTrackPtr fSound2;
    QLabel* lblFile1 = nullptr;
    QLabel* lblSound = nullptr;
    QPushButton* btnPlay1 = nullptr;
    QLabel* lblDuration1 = nullptr;
    QLabel* lblFile2 = nullptr;
    QLabel* lblSound2 = nullptr;
    QPushButton* btnChange = nullptr;
    QPushButton* btnPlay2 = nullptr;
    QLabel* lblDuration2 = nullptr;

private:
    void play(int which);
    // Both read "Play", each on when its file is there.
    void resetPlayButtons();
    void showFileName(QLabel* label, const IFileInfoPtr& file);

    // Which file is being previewed (the play buttons' Tag).
    bool fPlaying1 = false;
    bool fPlaying2 = false;
};

} // namespace tellora
