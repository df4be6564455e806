#pragma once

#include "wizards/WizardsExport.h"

#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"
#include "wizards/TWizardStep.h"

class QLabel;
class QPushButton;

namespace tellora {

// The sound-edit menu over the wizard's first sound: continue its recording, mix another file
// under it, merge another file before or after it, or export it into a file of another format.
// The export is done here; the others lead to their steps.
class TELLORA_WIZARDS_EXPORT TStepSoundEdit : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    QString getPotentialSuccessorSteps() override;

    // With a working WAV that exists the opener continues the recording at once and the wizard
    // closes; otherwise the WAV is made first.
    void btnContinueRecordingClick();
    void btnMixSoundsClick();
    void btnMergeClick();
    void btnExportClick();
    // Writes the sound into target in the format of target's extension, with its title and
    // speaker; the wizard closes once the file is written. Nothing happens onto the sound's own
    // file, and a conversion that failed (reported to the user) leaves the menu open and an
    // existing target as it was. True when target was written.
    bool exportSoundTo(const ISoundTrackPtr& sound, const IFileInfoPtr& target);

private:
    // The wizard's first sound; null when it has none.
    ISoundTrackPtr sound() const;

    QPushButton* btnContinueRecording = nullptr;
    QLabel* lblContinueRecording = nullptr;
    QPushButton* btnMixSounds = nullptr;
    QLabel* lblMixSounds = nullptr;
    QPushButton* btnMerge = nullptr;
    QLabel* lblMerge = nullptr;
    QPushButton* btnExport = nullptr;
    QLabel* lblExport = nullptr;
};

} // namespace tellora
