#include "shell/WebLoader.h"

#include "common/WorkerCountHook.h"

#include "common/WindowMessageEvent.h"
#include "shell/DownloadMessages.h"
#include "shell/TFoDownloadProgress.h"

namespace tellora {

WebLoader::WebLoader(const QString& aUrl, const QString& aFile, QObject* parent)
    : QThread(parent)
    , fUrlLoader(std::make_unique<TDownLoadURLEx>())
    , fFilename(aFile)
{
    fUrlLoader->setURL(aUrl);
    fUrlLoader->setFilename(aFile);
    // This object lives on the creator's thread, so the end of run() reaches the handler there.
    connect(this, &QThread::finished, this, [this] { onThreadFinished(); });
}

WebLoader::~WebLoader()
{
    requestInterruption();
    wait();
    if (fProgress) {
        fProgress->setOnCancel({});
        fProgress->deleteLater();
    }
}

void WebLoader::run()
{
    const auto countIn = fWorkerCount.countInAtEnd();
    fUrlLoader->ExecuteTarget();
}

void WebLoader::onThreadFinished()
{
    fWorkerCount.countOut();
    // The download is over: its window goes before anything is said about the outcome, so that no
    // error box stands beside a window that still says "Downloading".
    if (fProgress)
        fProgress->hide();
    if (fOnTerminate)
        fOnTerminate(this);
    if (fFreeOnTerminate)
        deleteLater();
}

void WebLoader::setProgressWindowListener(QObject* aHandle)
{
    fProgressHandle = aHandle;
    if (aHandle) {
        fUrlLoader->setOnDownloadProgress([this](QObject* sender, quint32 progress, quint32 progressMax,
                                              quint32 statusCode, const QString& statusText, bool& cancel) {
            forwardDownloadProgress(sender, progress, progressMax, statusCode, statusText, cancel);
        });
    }
}

void WebLoader::forwardDownloadProgress(QObject* sender, quint32 progress, quint32 progressMax,
    quint32 statusCode, const QString& statusText, bool& cancel)
{
    if (isInterruptionRequested()) {
        cancel = true;
        return;
    }
    // The listener may be closed on the creator's thread at any moment, so it is looked at
    // there; a tick still queued when the thread is asked to stop is dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isInterruptionRequested())
                postWindowMessage(fProgressHandle.data(), WM_DOWNLOAD_PROGRESS, 0, 0);
        },
        Qt::QueuedConnection);
}

void WebLoader::setProgressUi()
{
    auto* window = new TFoDownloadProgress(nullptr, fUrlLoader->URL(), fFilename);
    fProgress = window;
    // The window outlives the download: only this thread's destructor releases it, after the
    // download has ended.
    fUrlLoader->setOnDownloadProgress([window](QObject* sender, quint32 progress, quint32 progressMax,
                                          quint32 statusCode, const QString& statusText, bool& cancel) {
        window->onDownloadProgress(sender, progress, progressMax, statusCode, statusText, cancel);
    });
    fUrlLoader->setBeforeDownload([window](QObject* sender) { window->onDownloadStarted(sender); });
    // The user's Cancel stops the download at once, whether the server sends anything or not.
    window->setOnCancel([loader = fUrlLoader.get()] { loader->cancel(); });
    window->show();
}

} // namespace tellora
