#pragma once

#include "wizards/WizardsExport.h"

#include "common/WindowMessageEvent.h"

#include <functional>

class QProgressBar;
class QTimer;

namespace tellora {

class SoundEditingWorker;
class TWizardStep;

// The bar of an editing worker on a wizard step: each progress message adds its amount; a
// message of the long phase (kind 99) starts the step's timer, whose ticks add 2 so that the bar
// keeps moving while the worker posts nothing; past the maximum the bar starts again at the
// amount.
class TELLORA_WIZARDS_EXPORT WorkerProgress {
public:
    WorkerProgress(QProgressBar* bar, QTimer* timer);

    void onProgress(WindowMessageEvent& msg);
    void add(int kind, int amount);
    // The timer's tick.
    void tick();

private:
    QProgressBar* fBar;
    QTimer* fTimer;
};

// Starts worker for step: its progress goes to the wizard window (whose listener the step has
// set), and done runs on the main thread when it has ended, as long as the step is still there.
// The worker is freed after that in either case, so a worker that ends after the wizard closed
// touches nothing of it.
TELLORA_WIZARDS_EXPORT void startEditingWorker(
    SoundEditingWorker* worker, TWizardStep* step, std::function<void()> done);

} // namespace tellora
