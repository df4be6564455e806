/*
 * Passes jobs from draw to the worker thread through a single slot guarded by fMutex; run empties
 * it, paints and calls fFinished. The stop token ends both the wait and the painting.
 */
#include "platform/swf/SwfFrameWorker.h"

#include "platform/swf/SwfPlayer.h"

#include <QPainter>

namespace platform::swf {

SwfFrameWorker::SwfFrameWorker(Finished finished)
    : fFinished(std::move(finished))
    , fThread([this](std::stop_token stop) { run(std::move(stop)); })
{
}

SwfFrameWorker::~SwfFrameWorker()
{
    fThread.request_stop();
    fThread.join();
}

void SwfFrameWorker::draw(Job job)
{
    {
        const std::lock_guard lock(fMutex);
        fWaiting = std::move(job);
    }
    fWake.notify_one();
}

void SwfFrameWorker::run(std::stop_token stop)
{
    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock lock(fMutex);
            // False means a stop with nothing waiting. A job still waiting at a stop is taken but
            // neither painted nor delivered.
            if (!fWake.wait(lock, stop, [this] { return fWaiting.has_value(); }))
                return;
            // Emptying the slot here lets draw store a newer job while this one is painted without
            // the lock.
            job.swap(fWaiting);
        }
        QImage picture(job->frame.size, QImage::Format_ARGB32_Premultiplied);
        bool whole = false;
        // The outlines are joined a share at a time, so that stopping never waits for a whole
        // shape of a million edges.
        while (!whole && !stop.stop_requested()) {
            // A partial picture is wiped before the next try.
            picture.fill(Qt::white);
            QPainter painter(&picture);
            whole = job->renderer->render(
                painter, job->scene, job->frame.stageToDevice, SwfPlayer::kEdgesPerRender, stop);
        }
        if (whole)
            fFinished(std::move(picture), job->frame);
    }
}

} // namespace platform::swf
