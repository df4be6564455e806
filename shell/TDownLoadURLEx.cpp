/*
 * Fetches one web address into a file, turning the transfer's callbacks into the object's events.
 * ExecuteTarget checks the address, announces the start, streams the data into a temporary file,
 * reports progress, lets the content check read the result and then either commits or discards it.
 * Past the address check, each way out goes through OnStopBinding, which stores the failure text
 * and fires the closing event. The stop object is shared with the transfer, which is how cancel
 * reaches a running download.
 */
#include "shell/TDownLoadURLEx.h"

#include "platform/files/WholeFileCommit.h"
#include "platform/net/HttpDownload.h"
#include "platform/net/WebAddress.h"

#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <limits>

namespace tellora {

namespace {

// A transfer that delivers nothing for this long fails.
constexpr std::chrono::milliseconds kTransferTimeout { 60000 };
constexpr int kMaximumRedirects = 10;
// Every download's time in all, and the slowest line a large one still counts on.
constexpr std::chrono::milliseconds kDeadline { 10 * 60000 };
constexpr qint64 kSlowestBytesPerSecond = 16 * 1024;

// Zero means no cap. It is held as a bare count in milliseconds and is atomic because downloads on
// other threads may read it.
std::atomic<std::chrono::milliseconds::rep> gDeadlineCap { 0 };

// Fits a 64-bit size into the event's 32 bits: 5000000000 is reported as 4294967295, and a
// negative or zero size as 0.
quint32 reportedSize(qint64 bytes)
{
    if (bytes <= 0)
        return 0;
    return static_cast<quint32>(std::min<qint64>(bytes, std::numeric_limits<quint32>::max()));
}

} // namespace

TDownLoadURLEx::TDownLoadURLEx(QObject* parent)
    : QObject(parent)
    , fStop(std::make_shared<platform::net::DownloadStop>())
{
}

void TDownLoadURLEx::cancel()
{
    fStop->stop();
}

TDownLoadURLEx::~TDownLoadURLEx() = default;

// A maximum of 1 MiB gives 1048576 * 1000 / 16384 = 64000 ms on top of the 600000, so 664000 ms in
// all. Zero or a negative maximum adds nothing, and a cap above zero can only shorten the result.
std::chrono::milliseconds TDownLoadURLEx::deadlineFor(qint64 maximumSize)
{
    const std::chrono::milliseconds deadline = kDeadline
        + std::chrono::milliseconds(std::max<qint64>(maximumSize, 0) * 1000 / kSlowestBytesPerSecond);
    const std::chrono::milliseconds cap { gDeadlineCap.load() };
    return cap.count() > 0 ? std::min(deadline, cap) : deadline;
}

void TDownLoadURLEx::setDeadlineCap(std::chrono::milliseconds cap)
{
    gDeadlineCap = cap.count();
}

HRESULT TDownLoadURLEx::OnStartBinding()
{
    if (FBeforeDownload)
        FBeforeDownload(this);
    return S_OK;
}

HRESULT TDownLoadURLEx::OnProgress(
    quint32 progress, quint32 progressMax, quint32 statusCode, const QString& statusText)
{
    bool cancel = false;
    if (FOnDownloadProgress)
        FOnDownloadProgress(nullptr, progress, progressMax, statusCode, statusText, cancel);
    return cancel ? E_ABORT : S_OK;
}

HRESULT TDownLoadURLEx::OnStopBinding(HRESULT hresult, const QString& error)
{
    // Set before the event fires, so a handler can already read it. Text passed along with S_OK is
    // dropped.
    fFailure = hresult == S_OK ? QString() : error;
    if (hresult == S_OK) {
        if (FAfterDownload)
            FAfterDownload(this);
    } else if (FOnDownloadAborted) {
        FOnDownloadAborted(this);
    }
    return E_NOTIMPL;
}

void TDownLoadURLEx::ExecuteTarget()
{
    const QUrl url(fURL, QUrl::StrictMode);
    fFailure.clear();
    // A refusal here comes before OnStartBinding, so BeforeDownload has not fired and the abort
    // event gets a null sender.
    if (!platform::net::isWebAddress(url) || FFilename.isEmpty() || (fAddressCheck && !fAddressCheck(url))) {
        fFailure = QStringLiteral("The address may not be fetched: %1").arg(fURL);
        if (FOnDownloadAborted)
            FOnDownloadAborted(nullptr);
        return;
    }

    OnStartBinding();

    // Written beside the target and renamed onto it only on success.
    QSaveFile target(FFilename);
    // Without the fallback, open fails where no temporary file can be made, instead of writing
    // straight into the target and damaging what was there.
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly)) {
        OnStopBinding(E_FAIL, target.errorString());
        return;
    }

    platform::net::HttpDownload transfer(url);
    transfer.setMaximumRedirects(kMaximumRedirects);
    transfer.setIdleTimeout(kTransferTimeout);
    transfer.setDeadline(deadlineFor(fMaximumSize));
    transfer.setMaximumSize(fMaximumSize);
    transfer.setAddressCheck(fAddressCheck);
    transfer.setStop(fStop);
    const QString statusText = url.toString();
    bool begun = false;
    // Tells a cancel by the progress handler from one made through cancel(), of which the handler
    // still has to hear after the run.
    bool handlerCancelled = false;
    // The first callback returns false on a short write, such as on a full disk. The second labels
    // the first report as the beginning and later ones as data under way.
    const auto result = transfer.run(
        [&](const char* data, std::size_t size) { return target.write(data, qint64(size)) == qint64(size); },
        [&](qint64 bytes, qint64 total) {
            const quint32 code = begun ? BINDSTATUS_DOWNLOADINGDATA : BINDSTATUS_BEGINDOWNLOADDATA;
            begun = true;
            handlerCancelled
                = OnProgress(reportedSize(bytes), reportedSize(total), code, statusText) == E_ABORT;
            return !handlerCancelled;
        });

    if (result == platform::net::HttpDownload::Result::Cancelled && !handlerCancelled) {
        // Stopped from outside between two reports: the handler hears of the end as at a report,
        // which sees the cancel.
        OnProgress(reportedSize(transfer.received()), 0, BINDSTATUS_DOWNLOADINGDATA, statusText);
    }
    bool ok = result == platform::net::HttpDownload::Result::Complete;
    QString why = result == platform::net::HttpDownload::Result::Cancelled ? QStringLiteral("Cancelled.")
                                                                           : transfer.errorString();
    if (ok) {
        // The end of the data: progress equals the total, as the service reports it.
        const quint32 end = reportedSize(transfer.received());
        // The handler's last chance to cancel: all data has arrived, but the target has not been
        // touched yet.
        if (OnProgress(end, end, BINDSTATUS_ENDDOWNLOADDATA, statusText) == E_ABORT) {
            ok = false;
            why = QStringLiteral("Cancelled.");
        }
    }
    // The check reads what arrived before it replaces anything: the temporary file, through its
    // open descriptor (the save file keeps its name to itself).
    if (ok && fContentCheck
        && !(target.flush() && fContentCheck(QStringLiteral("/proc/self/fd/%1").arg(target.handle())))) {
        ok = false;
        why = fContentRefusal.isEmpty() ? QStringLiteral("What arrived cannot be used.") : fContentRefusal;
    }
    if (ok) {
        // The commit can still fail after a complete transfer; its reason then becomes the failure
        // text.
        QString reason;
        ok = platform::files::commitWhole(target, &reason);
        if (!ok)
            why = reason;
    } else {
        // Gives up the temporary file, so a file already at the target keeps its content.
        target.cancelWriting();
    }
    // Keeps the failure text from being empty, which readers of failureText would take for
    // success.
    if (!ok && why.isEmpty())
        why = QStringLiteral("The download failed.");
    OnStopBinding(ok ? S_OK : E_FAIL, why);
}

} // namespace tellora
