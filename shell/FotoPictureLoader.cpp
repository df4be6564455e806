#include "shell/FotoPictureLoader.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace tellora {

FotoPicture readFotoPicture(const QString& path, QSize bound)
{
    FotoPicture result;
    result.path = path;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    const bool sideways = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (stored.isValid()) {
        result.fullSize = sideways ? stored.transposed() : stored;
        if (!bound.isEmpty()
            && (result.fullSize.width() > bound.width() || result.fullSize.height() > bound.height())) {
            // The reader scales before it turns: the wanted size in the stored picture's axes.
            QSize fitted = result.fullSize.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            reader.setScaledSize(sideways ? fitted.transposed() : fitted);
        }
    }
    result.image = reader.read();
    if (result.image.isNull()) {
        result.error = reader.errorString();
        return result;
    }
    if (!result.fullSize.isValid())
        result.fullSize = result.image.size();
    return result;
}

void loadFotoPictureAsync(
    QObject* context, const QString& path, QSize bound, std::function<void(const FotoPicture&)> done)
{
    auto promise = std::make_shared<QPromise<FotoPicture>>();
    auto* watcher = new QFutureWatcher<FotoPicture>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0)
            done(watcher->future().result());
    });
    watcher->setFuture(promise->future());
    promise->start();
    // The task holds only the promise: a context that goes away meanwhile takes its watcher along.
    QThreadPool::globalInstance()->start([promise, path, bound] {
        promise->addResult(readFotoPicture(path, bound));
        promise->finish();
    });
}

} // namespace tellora
