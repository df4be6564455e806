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

void UserDialogs::showWhenEventLoopRuns(MessageKind kind, const QString& text)
{
    const auto show = [kind, text] {
        if (kind == MessageKind::Information)
            qInfo().noquote() << text;
        else
            qWarning().noquote() << text;
        instance()->showMessage(kind, text);
    };
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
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
    UserDialogs::onMainThread([] { UserDialogs::instance()->endWaitCursor(); });
}

} // namespace tellora
