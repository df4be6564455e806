/*
 * Holds the process-wide dialog service and brings calls to it onto the main thread. The queued
 * calls look the service up when they run, not when they are posted, so one installed in between
 * gets them. With no application object there is no loop to queue to, and the work runs at once on
 * the caller's thread.
 */
#include "common/UserDialogs.h"

#include "common/StderrUserDialogs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <mutex>

namespace tellora {

namespace {
std::mutex gMutex;
std::shared_ptr<UserDialogs> gInstance;
} // namespace

UserDialogs::~UserDialogs() = default;

std::shared_ptr<UserDialogs> UserDialogs::instance()
{
    std::lock_guard lock(gMutex);
    if (!gInstance)
        gInstance = std::make_shared<StderrUserDialogs>();
    // The caller's own share keeps the service alive if another is installed meanwhile.
    return gInstance;
}

void UserDialogs::setInstance(std::shared_ptr<UserDialogs> dialogs)
{
    std::lock_guard lock(gMutex);
    gInstance = std::move(dialogs);
}

void UserDialogs::onMainThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

namespace {

void showOnceTheLoopRuns(MessageKind kind, const QString& text, bool notice)
{
    // Holds its own copy of the text, for it runs after the caller has returned.
    const auto show = [kind, text, notice] {
        if (kind == MessageKind::Information)
            qInfo().noquote() << text;
        else
            qWarning().noquote() << text;
        if (notice)
            UserDialogs::instance()->showNotice(kind, text);
        else
            UserDialogs::instance()->showMessage(kind, text);
    };
    // Queued even on the main thread, where onMainThread would run it before the loop does.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}

} // namespace

void UserDialogs::showWhenEventLoopRuns(MessageKind kind, const QString& text)
{
    showOnceTheLoopRuns(kind, text, false);
}

void UserDialogs::showNoticeWhenEventLoopRuns(MessageKind kind, const QString& text)
{
    showOnceTheLoopRuns(kind, text, true);
}

void UserDialogs::beepOnMainThread()
{
    onMainThread([] { instance()->beep(); });
}

WaitCursor::WaitCursor()
{
    UserDialogs::onMainThread([] { UserDialogs::instance()->beginWaitCursor(); });
}

WaitCursor::~WaitCursor()
{
    // Goes the same way as the begin, so a guard on one thread keeps their order.
    UserDialogs::onMainThread([] { UserDialogs::instance()->endWaitCursor(); });
}

} // namespace tellora
