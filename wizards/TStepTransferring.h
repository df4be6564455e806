#pragma once

#include "wizards/WizardsExport.h"

#include "common/IFileInfo.h"
#include "wizards/FileUploader.h"
#include "wizards/TWizardStep.h"

#include <QStringList>
#include <memory>

class QLabel;
class QProgressBar;

namespace tellora {

// Posts the prepared files of the wizard's upload folder to the service's PostUrl, one request a
// file in the order of their names (ignoring case), the next one when the previous page is
// complete. The last request also carries "finished" and the title. A failed post is sent again,
// up to three times in a row; the fourth failure ends the transfer as failed. The whole transfer,
// posts sent again included, has the time the browser gives one request that posts every file;
// once it has passed, the transfer ends as failed. The result page follows either way. Made
// afresh at every activation (its factory name is not its class name).
class TELLORA_WIZARDS_EXPORT TStepTransferring : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;
    ~TStepTransferring() override;

    void addComponents() override;
    // Listens to the upload progress, lays out, shows the page and starts the transfer.
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    void onError(const QString& msg) override;
    void onBrowserDocumentComplete() override;
    void onBrowserNavigateError() override;
    // Ends the transfer: nothing more is posted, then the wizard closes.
    void onCancelButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    // Why the transfer failed; empty while it has not.
    QString failure() const { return fFailure; }
    // Adds amount to the upload progress of that kind (images, sounds, other steps, bytes) and
    // shows the counts.
    void countProgress(int kind, int amount);

private:
    void startTransfer();
    void postNextFile();
    // The transfer has ended: the browser's navigations no longer share its deadline.
    void endTransfer();
    void showResult();
    void showProgress();

    int fHttpErrors = 0;
    bool fHttpFailed = false;
    QStringList fHttpFiles;
    int fHttpIndex = 0;
    IFileInfoPtr fPreviousHttpFile;
    std::unique_ptr<FileUploader> fFileUpload;
    QString fFailure;
    bool fEnded = false;

    QProgressBar* progress = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblImages = nullptr;
    QLabel* lblSounds = nullptr;
    QLabel* lblBytes = nullptr;
    QLabel* lblImageCount = nullptr;
    QLabel* lblSoundCount = nullptr;
    QLabel* lblByteCount = nullptr;
    QLabel* lblError = nullptr;
};

} // namespace tellora
