#include "shell/InstanceHandOver.h"

#include "common/AppProps.h"
#include "common/IDirectoryInfo.h"
#include "common/SystemInfo.h"
#include "common/WindowMessageEvent.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tellora {

namespace {

// The start-up's category, as the shell's own steps log it.
Q_LOGGING_CATEGORY(lcStartUp, "StartUpU")

} // namespace

using platform::shellapi::SingleInstance;

std::unique_ptr<SingleInstance> InstanceHandOver::checkAlreadyRunningEx(
    const QString& mainFormClassName, const QStringList& arguments)
{
    QString folder;
    try {
        folder = SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName();
    } catch (const std::exception& e) {
        // Without a private folder there is nothing to share with another start: run alone.
        qCWarning(lcStartUp) << "Single-instance test skipped:" << e.what();
        return std::make_unique<SingleInstance>(QString(), mainFormClassName);
    }
    auto guard = std::make_unique<SingleInstance>(folder, mainFormClassName);
    if (guard->claim()) {
        if (!guard->lockError().isEmpty())
            qCWarning(lcStartUp).noquote()
                << QStringLiteral("Starting without the single-instance lock: ") + guard->lockError();
        return guard;
    }
    SingleInstance::Request request;
    request.activationToken = SingleInstance::activationTokenFromEnvironment();
    if (!arguments.isEmpty() && !arguments.first().isEmpty()) {
        // The value is written before the first instance hears of it.
        AppProps::setFileToLaunch(QFileInfo(arguments.first()).absoluteFilePath());
        request.fileHandedOver = true;
    }
    if (!guard->notifyFirst(request))
        qCWarning(lcStartUp) << "The running instance did not answer";
    return nullptr;
}

void InstanceHandOver::connectWindow(SingleInstance& guard, QWidget* window)
{
    QPointer<QWidget> target(window);
    QObject::connect(
        &guard, &SingleInstance::requestReceived, window, [target](const SingleInstance::Request& request) {
            if (!target)
                return;
            if (request.fileHandedOver)
                postWindowMessage(target, kFileHandOverMessage, 0, 0);
            // Restored through the widget, so that its own idea of its state follows at once
            // even where no window manager answers (a bare X server).
            QWidget* top = target->window();
            if (top->isMinimized())
                top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
            top->show();
            if (QWindow* handle = top->windowHandle())
                SingleInstance::raiseWindow(handle, request.activationToken);
        });
}

} // namespace tellora
