/*
 * Sends the prepared upload files through the wizard's hidden browser and shows how far it has
 * come. It runs as a chain of browser callbacks, not a loop: startTransfer posts the first file,
 * and each onBrowserDocumentComplete counts the file just sent and has postNextFile post the next.
 * A failed post takes the same path, because onBrowserNavigateError only moves fHttpIndex and
 * leaves the next post, or the end, to the completion that follows. The counts live in the
 * manager's UploadProgress, which the progress listener feeds as well. Once endTransfer has set
 * fEnded, late browser callbacks do nothing.
 */
#include "wizards/TStepTransferring.h"

#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/TFoMessenger.h"
#include "common/Translation.h"
#include "platform/web/HiddenBrowser.h"
#include "wizards/FileUploader.h"
#include "wizards/IWizardContainer.h"
#include "wizards/StepErrorLabel.h"
#include "wizards/WizardManager.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>

namespace tellora {

namespace {

// A failed post is sent again this often before the transfer gives up.
constexpr int kRetries = 3;

// The count done so far, then the total in brackets: 2 of 5 gives "2 [5]".
QString countText(int done, int total)
{
    return QStringLiteral("%1 [%2]").arg(done).arg(total);
}

} // namespace

TStepTransferring::~TStepTransferring() = default;

void TStepTransferring::addComponents()
{
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setGeometry(24, 24, 400, 17);
    progress->setTextVisible(false);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(24, 56, 400, 17);
    // Each row points at the label members themselves, so the loop below fills them in. The object
    // names are built from the plural, so lblImageCount is found as "lblImagesCount".
    const struct {
        QLabel** caption;
        QLabel** count;
        const char* name;
        int top;
    } rows[] = {
        { &lblImages, &lblImageCount, "Images", 96 },
        { &lblSounds, &lblSoundCount, "Sounds", 120 },
        { &lblBytes, &lblByteCount, "Bytes", 144 },
    };
    for (const auto& row : rows) {
        *row.caption = new QLabel(this);
        (*row.caption)->setGeometry(24, row.top, 120, 17);
        *row.count = new QLabel(this);
        (*row.count)->setObjectName(QStringLiteral("lbl%1Count").arg(QLatin1String(row.name)));
        (*row.count)->setGeometry(150, row.top, 100, 17);
        (*row.count)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    lblError = makeStepErrorLabel(this, 184);
}

void TStepTransferring::doLayout()
{
    fTitle = translate("Processing...");
    fButtonState = wbsCancel;
    const int images = fMgr->getImageFileCount();
    const int sounds = fMgr->getAudioFileCount();
    lblImages->setText(translate("Images"));
    lblSounds->setText(translate("Sounds"));
    lblBytes->setText(translate("Bytes"));
    lblImageCount->setText(countText(0, images));
    lblSoundCount->setText(countText(0, sounds));
    lblByteCount->setText(QStringLiteral("0"));
    // With 3 photos, 2 sounds and no flash movie the bar ends at 3 + 2 + 4 = 9.
    progress->setMaximum(images + sounds + 4 + (fMgr->ConvertToFlashMovie() ? 2 : 0));
    progress->setValue(2);
    lblError->hide();
}

void TStepTransferring::activate(TWizardStep*)
{
    // The listener is set before the transfer starts so that no count is missed. It holds this
    // step's pointer, so endTransfer must clear it before the step goes away.
    fMgr->View()->setUploadProgressListener([this](WindowMessageEvent& msg) {
        countProgress(static_cast<int>(msg.WParam()), static_cast<int>(msg.LParam()));
    });
    doLayout();
    fMgr->display(this);
    startTransfer();
}

void TStepTransferring::startTransfer()
{
    platform::web::HiddenBrowser* browser = fMgr->Browser();
    if (!browser)
        throw Exception(QStringLiteral("The wizard has no window for its browser."));
    // The counts belong to the manager and outlive this step, so they start from zero here.
    fMgr->UploadProgress() = UploadProgressInfo();
    fHttpErrors = 0;
    // The cookie is handed over only when the uploader is made. TStepUploadInitialize stores it in
    // HttpCookie from the session's reply.
    if (!fFileUpload) {
        fFileUpload = std::make_unique<FileUploader>(browser);
        fFileUpload->setCookies(fMgr->HttpCookie.toUtf8());
    }
    fFileUpload->setUrl(fMgr->PostUrl);
    fHttpFiles.clear();
    // Without a folder the list stays empty, and postNextFile then goes straight to the result
    // page.
    if (const IDirectoryInfoPtr dir = fMgr->TempShrinkedImagesDir())
        dir->getFileNames(QStringLiteral("*.*"), fHttpFiles, true);
    fHttpIndex = 0;
    // One deadline for every post of the transfer, those sent again too.
    qint64 bytes = 0;
    for (const QString& name : std::as_const(fHttpFiles))
        bytes += FileInfo::create(fMgr->TempShrinkedImagesDir(), name)->Length();
    browser->setSharedDeadline(QDeadlineTimer(browser->deadlineForPosting(bytes)));

    // The service names where the files go: only a web address is posted to, never a local file
    // or a script.
    const QString scheme = browser->defaultScheme();
    if (!fHttpFiles.isEmpty()
        && !platform::web::HiddenBrowser::isNavigable(
            platform::web::HiddenBrowser::addressOf(fMgr->PostUrl, scheme))) {
        onError(translate("The upload service named no web address to send the files to: ") + fMgr->PostUrl);
        showResult();
        return;
    }
    postNextFile();
}

void TStepTransferring::postNextFile()
{
    if (fEnded)
        return;
    // Also the way out after giving up: onBrowserNavigateError puts the index past the end, so the
    // next call lands here.
    if (fHttpIndex >= fHttpFiles.size()) {
        showResult();
        return;
    }
    fPreviousHttpFile = FileInfo::create(fMgr->TempShrinkedImagesDir(), fHttpFiles[fHttpIndex]);
    // The fields are set anew for every post, so a post sent again carries them once.
    fFileUpload->setParams({});
    fFileUpload->setValues({});
    // True again when the last file is sent again, since the index was stepped back, so the repeat
    // carries the closing fields too.
    if (fHttpIndex == fHttpFiles.size() - 1) {
        fFileUpload->addParam("finished", "true", false);
        if (!fMgr->Title.isEmpty())
            fFileUpload->addParam("title", urlEncode(fMgr->Title.toUtf8()), false);
        if (fMgr->ProcessVariant() == wpFacebook) {
            const RFacebookInfo& info = fMgr->FacebookInfo();
            fFileUpload->addParam("message", urlEncode(fMgr->Text.toUtf8()), false);
            fFileUpload->addParam("itemid", urlEncode(info.UserOrPageId.toUtf8()), false);
            fFileUpload->addParam("itemtype", urlEncode(info.ListType.toUtf8()), false);
        }
    }
    fFileUpload->setFile("file", fPreviousHttpFile);
    // The index moves on before the post, so during a post it is one past the file being sent;
    // onBrowserNavigateError relies on this when it steps back. The failure mark is cleared here
    // too, or a repeat that succeeds would not be counted.
    ++fHttpIndex;
    fHttpFailed = false;
    try {
        fFileUpload->execute();
    } catch (const std::exception& e) {
        // A file that cannot be read is never sent short: the transfer ends as failed.
        onError(QString::fromUtf8(e.what()));
        fHttpIndex = static_cast<int>(fHttpFiles.size());
        showResult();
    }
}

void TStepTransferring::onBrowserDocumentComplete()
{
    if (fEnded)
        return;
    // After a failure this completion belongs to the failed post, so nothing is counted and the
    // error count stands. A success resets it, so only failures in a row add up.
    if (!fHttpFailed) {
        fHttpErrors = 0;
        if (fPreviousHttpFile) {
            const QString type = fPreviousHttpFile->mimetype();
            const QString name = fPreviousHttpFile->Name();
            if (type.startsWith(QStringLiteral("image/"))) {
                // The small copy and the thumbnail of a photo add no image and no step. A photo
                // with both counts as 1 image and 1 step, while the bytes of all three files are
                // added below.
                if (!name.contains(QStringLiteral(".sm.jpg")) && !name.contains(QStringLiteral(".thumb.jpg")))
                    countProgress(upDeltaImages, 1);
            } else if (type.startsWith(QStringLiteral("audio/")))
                countProgress(upDeltaAudio, 1);
            else
                countProgress(upDeltaOther, 1);
            countProgress(upDeltaBytes, static_cast<int>(fPreviousHttpFile->Length()));
        }
    }
    postNextFile();
}

void TStepTransferring::onBrowserNavigateError()
{
    if (fEnded)
        return;
    ++fHttpErrors;
    fHttpFailed = true;
    const platform::web::HiddenBrowser* browser = fMgr->Browser();
    // The deadline is checked before the retries: once the time is up, a first failure ends the
    // transfer as well.
    if (browser && browser->sharedDeadline().hasExpired()) {
        onError(translate("The upload did not end in time."));
        fHttpIndex = static_cast<int>(fHttpFiles.size()) + 1;
    } else if (fHttpErrors <= kRetries) {
        // If the file at index 2 fails, the index stands at 3 and goes back to 2, so the coming
        // completion posts the same file again. This happens for failures 1 to 3 in a row; the
        // fourth gives up.
        --fHttpIndex;
        fPreviousHttpFile = FileInfo::create(fMgr->TempShrinkedImagesDir(), fHttpFiles.value(fHttpIndex));
    } else {
        onError(translate("Too many errors during file upload."));
        fHttpIndex = static_cast<int>(fHttpFiles.size()) + 1;
    }
}

void TStepTransferring::onError(const QString& msg)
{
    // The first message is kept as the reason, while the label shows the latest one.
    if (fFailure.isEmpty())
        fFailure = msg;
    lblStatus->setText(translate("Error"));
    lblError->setText(msg);
    lblError->show();
    fOkCaption.clear();
    fMgr->display(this);
}

void TStepTransferring::onCancelButtonClicked()
{
    if (platform::web::HiddenBrowser* browser = fMgr->Browser())
        browser->stop();
    endTransfer();
    TWizardStep::onCancelButtonClicked();
}

// Used by both ways out, cancel and result. The deadline is set back to Forever because the
// browser is the manager's and is used by other steps, whose navigations would otherwise run out
// of this transfer's time.
void TStepTransferring::endTransfer()
{
    fEnded = true;
    if (platform::web::HiddenBrowser* browser = fMgr->Browser())
        browser->setSharedDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
    fMgr->View()->setUploadProgressListener({});
}

void TStepTransferring::showResult()
{
    // The transfer is ended before the next page is activated, so that page starts without this
    // deadline or listener.
    endTransfer();
    fMgr->activate(QStringLiteral("TStepActivatePage"), this);
}

void TStepTransferring::countProgress(int kind, int amount)
{
    UploadProgressInfo& info = fMgr->UploadProgress();
    switch (kind) {
    case upDeltaImages:
        info.numImages += amount;
        info.numSteps += amount;
        break;
    case upDeltaAudio:
        info.numAudio += amount;
        info.numSteps += amount;
        break;
    case upDeltaOther:
        info.numSteps += amount;
        break;
    case upDeltaBytes:
        info.sumBytes += amount;
        break;
    // An unknown kind changes no count and leaves the display as it is.
    default:
        return;
    }
    showProgress();
}

void TStepTransferring::showProgress()
{
    const UploadProgressInfo& info = fMgr->UploadProgress();
    lblStatus->setText(QStringLiteral("Preparing images"));
    // Every photo is counted once (its thumbnail and small copy add only bytes), so the count is
    // shown as it is: halved it would end at half the photos.
    lblImageCount->setText(countText(info.numImages, fMgr->getImageFileCount()));
    lblSoundCount->setText(countText(info.numAudio, fMgr->getAudioFileCount()));
    // Whole kilobytes, rounded down: 1023 shows as "1023", 1024 and 2047 both as "1 kb". With
    // nothing sent the "0" from doLayout stays.
    if (info.sumBytes > 0)
        lblByteCount->setText(info.sumBytes < 1024
                ? QString::number(info.sumBytes)
                : QString::number(info.sumBytes / 1024) + QStringLiteral(" kb"));
    // Steps can also come in through the listener, so the value is held at the bar's maximum.
    progress->setValue(std::min(info.numSteps, progress->maximum()));
}

QString TStepTransferring::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepActivatePage");
}

} // namespace tellora
