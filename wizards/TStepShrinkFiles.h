#pragma once

#include "wizards/WizardsExport.h"

#include "common/IFileInfo.h"
#include "common/ShrinkWorker.h"
#include "wizards/TWizardStep.h"

#include <QPointer>
#include <memory>
#include <vector>

namespace tellora {

class SoundImageAttachment;
class WorkerProgressPanel;

// Shrinks the photos of the wizard's sounds into a new working folder before the webmail step
// lists them. The wizard's sounds become clones whose attachments name the shrunk copies; the
// sounds outside the wizard keep theirs. A photo that could not be shrunk is listed as its own
// file and the reason is reported.
class TELLORA_WIZARDS_EXPORT TStepShrinkFiles : public TWizardStep {
    Q_OBJECT
public:
    TStepShrinkFiles(QWidget* aOwner, WizardManager* mgr);
    ~TStepShrinkFiles() override;

    void addComponents() override;
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    // Ignored: the webmail step follows whatever happens.
    void onError(const QString& msg) override;
    QString getPotentialSuccessorSteps() override;

    void startShrinking();
    void onShrinkDone();

    ShrinkWorker* worker() const { return fWorker.data(); }

private:
    // One photo of a clone's new attachment and the file it is shrunk from.
    struct Shrinking {
        SoundImageAttachment* attachment;
        int index;
        IFileInfoPtr source;
    };

    std::unique_ptr<WorkerProgressPanel> fProgress;
    QPointer<ShrinkWorker> fWorker;
    std::vector<Shrinking> fShrinkings;
};

} // namespace tellora
