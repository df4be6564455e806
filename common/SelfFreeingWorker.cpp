/*
 * Runs a job on its own thread and brings the outcome back to the maker's thread. run stores the
 * error text before the thread ends; finished then queues terminated, which calls the handler and
 * schedules deletion. The maker's thread therefore needs a running event loop.
 */
#include "common/SelfFreeingWorker.h"

#include "common/Exception.h"
#include "common/RecorderMessages.h"
#include "common/WindowMessageEvent.h"
#include "common/WorkerCountHook.h"

namespace tellora {

SelfFreeingWorker::SelfFreeingWorker()
{
    // Queued to this object's thread, the maker's, since finished comes from the worker's.
    connect(this, &QThread::finished, this, &SelfFreeingWorker::terminated);
}

SelfFreeingWorker::~SelfFreeingWorker()
{
    wait();
}

void SelfFreeingWorker::setOnTerminate(QObject* context, std::function<void()> handler)
{
    fHandlerContext = context;
    // Tells a handler given no context, which runs unconditionally, from one whose context was
    // destroyed since: the pointer is null in both cases.
    fHasContext = context != nullptr;
    fOnTerminate = std::move(handler);
}

void SelfFreeingWorker::run()
{
    const auto countIn = fWorkerCount.countInAtEnd();
    try {
        Execute();
    } catch (const std::exception& e) {
        fErrorMessage = Exception::messageOf(e);
    } catch (...) {
        fErrorMessage = QStringLiteral("Unknown error");
    }
}

void SelfFreeingWorker::terminated()
{
    fWorkerCount.countOut();
    if (fOnTerminate && (!fHasContext || fHandlerContext))
        fOnTerminate();
    deleteLater();
}

void SelfFreeingWorker::postProgress(int kind, int amount) const
{
    if (fProgressMonitor)
        postWindowMessage(fProgressMonitor.data(), WM_WORKER_PROGRESS, kind, amount);
}

} // namespace tellora
