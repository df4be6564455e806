#pragma once

#include "common/WorkerCountHook.h"

#include "shell/ShellExport.h"

#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariant>
#include <memory>

#include "common/RecorderEvents.h"
#include "shell/TDownLoadURLEx.h"

namespace tellora {

class TFoDownloadProgress;

// A thread that runs one download (TDownLoadURLEx) into a file. It is made not started: the
// creator sets its terminate handler, whether it frees itself and where its progress goes, then
// calls start(). The terminate handler runs on the creator's thread once the download has ended
// and finds the file (or its absence) at TargetFile.
//
// Made, started, asked to stop and destroyed on the creator's (main) thread.
class TELLORA_SHELL_EXPORT WebLoader : public QThread {
public:
    WebLoader(const QString& aUrl, const QString& aFile, QObject* parent = nullptr);
    // Asks the download to stop and waits for the thread; then releases the progress window
    // through its event queue.
    ~WebLoader() override;

    TDownLoadURLEx* Loader() const { return fUrlLoader.get(); }
    const QString& TargetFile() const { return fFilename; }
    // Free for the creator.
    QString Tag;
    QVariant SoundSettings;

    // Runs on the creator's thread after the download ended, with this thread as sender.
    void setOnTerminate(TNotifyEvent handler) { fOnTerminate = std::move(handler); }
    // Deletes itself (later, from the creator's event loop) after the terminate handler.
    void setFreeOnTerminate(bool value) { fFreeOnTerminate = value; }

    // Progress reports become $041B ticks posted to aHandle; null posts nothing. Once the thread
    // has been asked to stop, the next report cancels the download instead and no tick follows.
    void setProgressWindowListener(QObject* aHandle);
    // Shows a progress window of its own for the download and routes the reports there; its
    // Cancel stops the download at once.
    void setProgressUi();
    TFoDownloadProgress* progressWindow() const { return fProgress; }

    // Asks the thread to stop; the download stops at its next report when a listener window is
    // set.
    void Terminate() { requestInterruption(); }
    bool Terminated() const { return isInterruptionRequested(); }

protected:
    void run() override;

private:
    void forwardDownloadProgress(QObject* sender, quint32 progress, quint32 progressMax, quint32 statusCode,
        const QString& statusText, bool& cancel);
    void onThreadFinished();

    std::unique_ptr<TDownLoadURLEx> fUrlLoader;
    QPointer<TFoDownloadProgress> fProgress;
    QString fFilename;
    // Read on the creator's thread only: the download's thread asks this thread's object to post.
    QPointer<QObject> fProgressHandle;
    TNotifyEvent fOnTerminate;
    bool fFreeOnTerminate = false;
    // Counted in and out by the run's end and the clean-up (see WorkerCountHook).
    WorkerCountToken fWorkerCount;
};

} // namespace tellora
