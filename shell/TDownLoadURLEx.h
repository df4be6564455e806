#pragma once

#include "shell/ShellExport.h"

#include <QObject>
#include <QString>
#include <functional>

#include "common/RecorderEvents.h"
#include "platform/com/HResult.h"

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
// https. An HTTP status of 400 or more is a failure, and so is an answer that does not say where
// its body ends (neither a Content-Length nor chunked coding) or that ends short of it. The data goes into a
// temporary file beside the target, renamed onto it only when the whole download succeeded: a failed or
// cancelled download leaves no target behind, and a file that was there before stays as it was.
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

    // Runs the download; returns when it has ended, after its last event.
    void ExecuteTarget();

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
};

} // namespace tellora
