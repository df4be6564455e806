/*
 * Connects photo shows to the movie builder: the installed callback turns each job into a
 * heap-allocated worker, configures it before start(), and passes a non-empty error message to the
 * job's own onError when the worker terminates.
 */
#include "photos/FlashExport.h"

#include "photos/FlashWorker.h"
#include "photos/FotoPlayList2.h"
#include "shell/TFoDownloadProgress.h"

namespace tellora {

void installFlashExport()
{
    FotoPlayList2::setFlashStarter([](FotoPlayList2::FlashJob job) {
        auto* worker = new FlashWorker(job.images, job.audios, job.width, job.height, job.fps, job.target);
        worker->setOpenOnFinish(job.openOnFinish);
        worker->setSounds(job.sounds);
        worker->setOnTerminate(worker, [worker, onError = std::move(job.onError)] {
            const QString error = worker->ErrorMessage();
            if (!error.isEmpty() && onError)
                onError(error);
        });
        worker->start();
    });
}

} // namespace tellora
