#pragma once

#include "common/UserDialogs.h"
#include "shell/ShellExport.h"

namespace tellora {

// The user-dialog services on screen: Qt message boxes over the active window, the desktop's
// beep and the hourglass as an override cursor. Installed by the programs at start-up.
class TELLORA_SHELL_EXPORT QtUserDialogs : public UserDialogs {
public:
    void showMessage(MessageKind kind, const QString& text) override;
    // A box of its own beside the active window (NoticePlacement), not modal; it goes when closed.
    void showNotice(MessageKind kind, const QString& text) override;
    DialogButton askQuestion(MessageKind kind, const QString& text, const std::vector<DialogButton>& buttons,
        DialogButton defaultButton) override;
    void restoreCursor() override;
    void beep() override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    QString askSaveFileName(const QString& title, const QString& filters, const QString& initialName,
        const QString& defaultExtension, bool overwritePrompt) override;
    QString askSaveFileNameFiltered(
        const QString& title, const QString& filters, const QString& initialName, int& filterIndex) override;
    QStringList askOpenFileNames(
        const QString& title, const QString& filters, const QString& initialDir, bool multiple) override;
    QString askDirectory(const QString& title, const QString& initialDir) override;
    // TfoExtendedDialog over the active window.
    ConfirmationAnswer askConfirmation(
        const QString& title, const QString& text, const QString& checkboxCaption) override;
};

} // namespace tellora
