#pragma once

#include "shell/ShellExport.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "common/RecorderEvents.h"
#include "platform/com/HResult.h"

namespace platform::net {
class DownloadStop;
}

namespace tellora {

// A progress report of a download. Cancel is false on entry; a handler that sets it stops the
// download.
using TDownloadProgressEvent2 = std::function<void(QObject* sender, quint32 progress, quint32 progressMax,
    quint32 statusCode, const QString& statusText, bool& cancel)>;

// The status codes of the progress reports.
enum TBindStatus : quint32 {
    BINDSTATUS_BEGINDOWNLOADDATA = 4,
    BINDSTATUS_DOWNLOADINGDATA = 5,
    BINDSTATUS_ENDDOWNLOADDATA = 6,
};

// One download of one address into one file, run synchronously by ExecuteTarget on the calling
// thread, which needs no event loop. Every event fires on that thread during the call.
//
// Only http and https addresses are fetched, and redirects are followed only to http and
// https; with an address check, only to the addresses it lets through (the first one too). An HTTP
// status of 400 or more is a failure, and so is an answer that does not say where its body ends
// (neither a Content-Length nor chunked coding), that ends short of it or that is larger than the
// largest size set (with what redirects brought), and a download that has not ended by its
// deadline (see deadlineFor). The data goes into a temporary file beside the target, which the content check
// (when set) reads first, and which is renamed onto the target only when the whole download
// succeeded and the check took it: a failed, refused or cancelled download leaves no target
// behind, and a file that was there before stays as it was.
//
// Events of one download: BeforeDownload(the object) once the transfer begins; any number of
// OnDownloadProgress(nil, ...) reports, each of which may cancel; then exactly one of
// AfterDownload(the object) on success or OnDownloadAborted on failure or cancel. An address
// refused before anything began aborts with no sender and nothing else.
class TELLORA_SHELL_EXPORT TDownLoadURLEx : public QObject {
public:
    explicit TDownLoadURLEx(QObject* parent = nullptr);
    ~TDownLoadURLEx() override;

    // The events and fields below are set before ExecuteTarget and not changed while it runs.
    const TDownloadProgressEvent2& OnDownloadProgress() const { return FOnDownloadProgress; }
    void setOnDownloadProgress(TDownloadProgressEvent2 value) { FOnDownloadProgress = std::move(value); }
    const QString& Filename() const { return FFilename; }
    void setFilename(const QString& value) { FFilename = value; }
    const QString& URL() const { return fURL; }
    void setURL(const QString& value) { fURL = value; }
    const TNotifyEvent& BeforeDownload() const { return FBeforeDownload; }
    void setBeforeDownload(TNotifyEvent value) { FBeforeDownload = std::move(value); }
    const TNotifyEvent& AfterDownload() const { return FAfterDownload; }
    void setAfterDownload(TNotifyEvent value) { FAfterDownload = std::move(value); }
    const TNotifyEvent& OnDownloadAborted() const { return FOnDownloadAborted; }
    void setOnDownloadAborted(TNotifyEvent value) { FOnDownloadAborted = std::move(value); }
    // The largest download taken, in bytes; 0 (unless told) for no limit.
    void setMaximumSize(qint64 bytes) { fMaximumSize = bytes; }
    // How long a download whose largest size is maximumSize (0: none) may take in all, redirects
    // included: ten minutes, and a second more for every 16 KiB it may bring (a sound over a slow
    // line); never more than the cap tests set.
    static std::chrono::milliseconds deadlineFor(qint64 maximumSize);
    // Every download started after this ends at the latest after cap (tests, which cannot wait
    // minutes for a server that holds a download up); zero puts back the deadlines above.
    static void setDeadlineCap(std::chrono::milliseconds cap);
    // Whether an address may be fetched: the address and every address a redirect leads to.
    void setAddressCheck(std::function<bool(const QUrl& url)> check) { fAddressCheck = std::move(check); }
    // Whether what arrived may replace the target: given a path to read the whole download at
    // (not the target's), on the download's thread; false fails the download.
    void setContentCheck(std::function<bool(const QString& file)> check) { fContentCheck = std::move(check); }
    // The words of a download the content check refused ("The answer is not a picture.").
    void setContentRefusal(const QString& words) { fContentRefusal = words; }
    // Why the last download failed, in words a user can be shown (empty after success or before
    // any); read once ExecuteTarget has returned.
    const QString& failureText() const { return fFailure; }

    // Runs the download; returns when it has ended, after its last event.
    void ExecuteTarget();
    // Stops the download at once, from any thread, as if the progress handler had cancelled it
    // (a silent server cannot hold it); a download started after this is cancelled at its start.
    void cancel();

    // The transfer's own reports, as the download turns them into events.
    HRESULT OnStartBinding();
    // E_ABORT when the progress handler cancelled, else S_OK.
    HRESULT OnProgress(quint32 progress, quint32 progressMax, quint32 statusCode, const QString& statusText);
    // AfterDownload for hresult 0, else OnDownloadAborted; returns E_NOTIMPL.
    HRESULT OnStopBinding(HRESULT hresult, const QString& error);

private:
    TDownloadProgressEvent2 FOnDownloadProgress;
    QString FFilename;
    QString fURL;
    TNotifyEvent FBeforeDownload;
    TNotifyEvent FAfterDownload;
    TNotifyEvent FOnDownloadAborted;
    qint64 fMaximumSize = 0;
    std::function<bool(const QUrl&)> fAddressCheck;
    std::function<bool(const QString&)> fContentCheck;
    QString fContentRefusal;
    QString fFailure;
    std::shared_ptr<platform::net::DownloadStop> fStop;
};

} // namespace tellora
