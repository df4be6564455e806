#pragma once

#include "common/WorkerCountHook.h"

#include "common/CommonExport.h"

#include <QPointer>
#include <QString>
#include <QThread>
#include <functional>

namespace tellora {

// A worker thread that frees itself. Its maker sets ProgressMonitor and the terminate handler,
// then starts it; once the run has ended, the handler runs on the maker's thread and the worker
// is deleted right after it. The handler is skipped when the object it was tied to is gone by
// then. The run never raises: an error that ends it is kept as ErrorMessage for the handler,
// empty after a run that succeeded.
class TELLORA_COMMON_EXPORT SelfFreeingWorker : public QThread {
public:
    ~SelfFreeingWorker() override;

    QPointer<QObject> ProgressMonitor() const { return fProgressMonitor; }
    void setProgressMonitor(QObject* value) { fProgressMonitor = value; }

    // handler runs, while the worker still exists, on the thread that made the worker, as long
    // as context exists.
    void setOnTerminate(QObject* context, std::function<void()> handler);

    QString ErrorMessage() const { return fErrorMessage; }

protected:
    explicit SelfFreeingWorker();

    // The work, on the worker's thread; what it raises becomes ErrorMessage.
    virtual void Execute() = 0;

    // Posts WM_WORKER_PROGRESS (kind, amount) to ProgressMonitor when it is set.
    void postProgress(int kind, int amount) const;

    QString fErrorMessage;

private:
    void run() final;
    void terminated();

    QPointer<QObject> fProgressMonitor;
    QPointer<QObject> fHandlerContext;
    bool fHasContext = false;
    std::function<void()> fOnTerminate;
    // Counted in and out by the run's end and the clean-up (see WorkerCountHook).
    WorkerCountToken fWorkerCount;
};

} // namespace tellora
