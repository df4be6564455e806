#pragma once

#include "platform/shellapi/SingleInstance.h"
#include "shell/ShellExport.h"

#include <QStringList>

#include <memory>

class QWidget;

namespace tellora {

// The main program's single-instance start. A later start hands its file over through the
// setting FileToLaunch and a request to the first instance, which posts the hand-over message
// to its main window and brings that window to the front.
class TELLORA_SHELL_EXPORT InstanceHandOver {
public:
    // The hand-over message posted to the main window (both parameters 0).
    static constexpr int kFileHandOverMessage = 0x0471;

    // First instance: the guard, to be kept for the life of the process. A later start writes
    // the absolute path of a non-empty first argument to FileToLaunch, tells the first instance
    // (asking it only to come to the front when there is no argument) and gets null.
    static std::unique_ptr<platform::shellapi::SingleInstance> checkAlreadyRunningEx(
        const QString& mainFormClassName, const QStringList& arguments);
    // Lets the first instance answer later starts: the hand-over message to window when a file
    // came, then window restored and raised with the later start's activation token.
    static void connectWindow(platform::shellapi::SingleInstance& guard, QWidget* window);
    // The file handed over, taken: the setting is deleted, so a file is opened once at most.
    static QString takeHandedOverFile();
};

} // namespace tellora
