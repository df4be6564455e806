#pragma once

#include "wizards/WizardsExport.h"

#include "common/IFileInfo.h"
#include "wizards/TWizardStep.h"

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tellora {

// Helps attach files to a mail written in the browser, which cannot be filled from outside: lists
// the files to attach and puts each one's full path on the clipboard for pasting into the web
// page's file-upload dialog. Each click on a new row drops the row handed over before; "Show all"
// brings them back. "Make Zip archive" packs every file into one archive, which is then the only
// file; an archive that could not be written is reported and the list stays.
class TELLORA_WIZARDS_EXPORT TStepWebmail : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    // The packed show when the wizard has one, else each sound's file and then its photos.
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    QString getPotentialSuccessorSteps() override;

    void lbFilesClick();
    void btnCopyClick();
    void btnShowAllClick();
    void btnZipClick();

    const std::vector<IFileInfoPtr>& files() const { return fFiles; }

private:
    void fillList();
    void showCopiedCount();

    std::vector<IFileInfoPtr> fFiles;
    int fLastSelectedIndex = 0;
    QLabel* lblInfo = nullptr;
    QListWidget* lbFiles = nullptr;
    QLineEdit* edPath = nullptr;
    QPushButton* btnCopy = nullptr;
    QLabel* lblCopied = nullptr;
    QLabel* lblExample = nullptr;
    QWidget* imgExample = nullptr;
    QPushButton* btnZip = nullptr;
    QPushButton* btnShowAll = nullptr;
};

} // namespace tellora
