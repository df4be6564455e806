#include "wizards/WorkerProgress.h"

#include "sounds/SoundEditingWorker.h"
#include "wizards/IWizardContainer.h"
#include "wizards/TWizardStep.h"
#include "wizards/WizardManager.h"

#include <QPointer>
#include <QProgressBar>
#include <QTimer>

namespace tellora {

WorkerProgress::WorkerProgress(QProgressBar* bar, QTimer* timer)
    : fBar(bar)
    , fTimer(timer)
{
}

void WorkerProgress::onProgress(WindowMessageEvent& msg)
{
    add(static_cast<int>(msg.WParam()), static_cast<int>(msg.LParam()));
}

void WorkerProgress::add(int kind, int amount)
{
    int position = fBar->value() + amount;
    if (kind == SoundEditingWorker::kLongPhase)
        fTimer->start();
    if (position > fBar->maximum())
        position = amount;
    fBar->setValue(position);
}

void WorkerProgress::tick()
{
    add(SoundEditingWorker::kTicks, 2);
}

void startEditingWorker(SoundEditingWorker* worker, TWizardStep* step, std::function<void()> done)
{
    worker->setProgressMonitor(step->manager()->View()->getMessageTarget());
    QPointer<TWizardStep> alive(step);
    // The worker has no parent: a wizard closing meanwhile must not free a running thread. Its
    // finished signal is queued to the main thread, where the worker object lives.
    QObject::connect(worker, &QThread::finished, worker, [worker, alive, done = std::move(done)] {
        if (alive)
            done();
        worker->deleteLater();
    });
    worker->start();
}

} // namespace tellora
