#pragma once

#include "wizards/WizardsExport.h"

#include "photos/FotoWorker.h"
#include "wizards/TWizardStep.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace tellora {

class WorkerProgressPanel;

// Prepares the wizard's sounds and photos for every export road: runs the photo worker, shows its
// progress and, when it is done, goes on to the upload transfer, to the webmail step or hands the
// packed show to the mail program. While the worker runs the only button is Cancel; after Cancel
// the worker's end does nothing (its files wait for the clean-up at exit).
class TELLORA_WIZARDS_EXPORT TStepPrepareFiles : public TWizardStep {
    Q_OBJECT
public:
    TStepPrepareFiles(QWidget* aOwner, WizardManager* mgr);
    ~TStepPrepareFiles() override;

    void addComponents() override;
    // With a precondition, that step comes first. Raises "Unexpected process variant: <n>
    // (743357)" for a variant other than posting, mail or upload. An upload or a mail of a slide show
    // (no movie) names the recordings without a photo, which the show cannot carry: in a warning
    // before it goes on with the others, or, when no recording has a photo, as the step's error,
    // and nothing is prepared.
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    // Shows msg in red with status "Error"; only Cancel is left.
    void onError(const QString& msg) override;
    void onOkButtonClicked() override;
    void onCancelButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    void startFotoWorker();
    void onWorkerProgress(WindowMessageEvent& msg);
    void onFotoWorkerDone();

    // The worker while it runs.
    FotoWorker* worker() const { return fFotoWorker.data(); }
    // Tests see each worker before it starts.
    static void setWorkerObserver(std::function<void(FotoWorker*)> observer);

private:
    // The titles (or file names) of the wizard's recordings that have no photo.
    QStringList recordingsWithoutPhotos() const;

    QPointer<FotoWorker> fFotoWorker;
    std::unique_ptr<WorkerProgressPanel> fProgress;
    bool fCancelled = false;
};

} // namespace tellora
