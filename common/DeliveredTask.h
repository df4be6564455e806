#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace tellora {

// The promise of a result that done receives on context's thread (the caller's), unless context
// has gone by then; a promise let go without a result delivers nothing.
template <class Result>
std::shared_ptr<QPromise<Result>> deliveryTo(QObject* context, std::function<void(const Result&)> done)
{
    auto promise = std::make_shared<QPromise<Result>>();
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0)
            done(watcher->future().result());
    });
    watcher->setFuture(promise->future());
    promise->start();
    return promise;
}

// Runs work on a thread of pool (at priority), then hands its result to done on context's thread,
// unless context has gone by then: the task holds only the promise of the result, so a context
// that goes away meanwhile takes the delivery along, while the work runs to its end.
template <class Result>
void runAndDeliver(QThreadPool& pool, QObject* context, std::function<Result()> work,
    std::function<void(const Result&)> done, int priority = 0)
{
    auto promise = deliveryTo<Result>(context, std::move(done));
    pool.start(
        [promise, work = std::move(work)] {
            promise->addResult(work());
            promise->finish();
        },
        priority);
}

} // namespace tellora
