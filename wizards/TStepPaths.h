#pragma once

#include "wizards/WizardsExport.h"

#include "common/IDirectoryInfo.h"
#include "wizards/TWizardStep.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tellora {

// The folders: the voice-message folder and the voice-diary folder. Only folders that changed
// are written; a typed folder that does not exist turns red, beeps and keeps the step, and so
// does a folder the settings did not take, with the reason below the folders.
class TELLORA_WIZARDS_EXPORT TStepPaths : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    // Title "Paths", OK and Cancel.
    void activate(TWizardStep* oldStep) override;
    // Reads both folders afresh and shows their full paths.
    void doLayout() override;
    void onOkButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    // Both Change buttons: Tag 1 the voice-message folder, 2 the diary folder; any other raises
    // "Invalid tag: N ()". The chooser starts at the folder as it was laid out.
    void btnNotesClick(QPushButton* sender);

private:
    IDirectoryInfoPtr fOldNotes;
    IDirectoryInfoPtr fOldDiary;
    QLabel* lblNotes = nullptr;
    QLineEdit* edNotes = nullptr;
    QPushButton* btnNotes = nullptr;
    QLabel* lblDiary = nullptr;
    QLineEdit* edDiary = nullptr;
    QPushButton* btnDiary = nullptr;
    QLabel* lblError = nullptr;
};

} // namespace tellora
