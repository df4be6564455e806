#pragma once

#include "common/UserSecrets.h"
#include "shell/ReportFailures.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

namespace tellora {

// Runs work, which reads or writes the user's secrets, away from the window's thread, and then
// then(result) on it while context lives: the desktop's store may take its time (a new keyring's
// password asked first, a service that does not answer, each wait bounded), and the wizard's window
// answers meanwhile, Cancel too. Where no store can be asked at all, work waits on nothing a window
// must not wait on, and both run at once, as any other step of a click. A failure of a later then
// is reported as the wizard reports its failures.
template <class Result>
void withSecrets(QObject* context, std::function<Result()> work, std::function<void(Result)> then)
{
    if (!UserSecrets::mayWaitForStore()) {
        then(work());
        return;
    }
    // The thread is nobody's child: a window closed meanwhile neither waits for it nor ends it.
    auto result = std::make_shared<Result>();
    QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context,
        [result, then = std::move(then)] { reportFailures([&] { then(std::move(*result)); }); });
    thread->start();
}

} // namespace tellora
