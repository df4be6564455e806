#pragma once

#include "common/CommonExport.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tellora {

// Confirmation is the icon of a question that asks the user to go on.
enum class MessageKind { Information, Warning, Error, Confirmation };

// The buttons of a question box.
enum class DialogButton { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// How a confirmation with a "don't ask again" box was closed: OK or not, and whether the box
// was ticked (whichever button closed it).
struct TELLORA_COMMON_EXPORT ConfirmationAnswer {
    bool ok = false;
    bool checked = false;
};

// What non-window code may ask of the user's screen. The programs install a Qt implementation
// at start-up (message boxes, the wait cursor); tests install a recording fake, so nothing in a
// test ever blocks on a modal box. Until one is installed a stderr logger stands in.
class TELLORA_COMMON_EXPORT UserDialogs {
public:
    virtual ~UserDialogs();

    // A modal box with the text and a single OK button; its icon follows the kind.
    virtual void showMessage(MessageKind kind, const QString& text) = 0;
    // A modal box with the text and the buttons in the order given; defaultButton has the focus.
    // Answers the button the user chose. Callers list the least committal answer last (Ignore,
    // No, Cancel): a service that cannot ask anybody gives that one, never one that asks again.
    virtual DialogButton askQuestion(MessageKind kind, const QString& text,
        const std::vector<DialogButton>& buttons, DialogButton defaultButton)
        = 0;
    // A box with the text and OK that holds nothing up (not modal) and leaves the active window's
    // buttons free, for words the user reads while going on (a take that runs unprotected: the
    // user's next click is Stop). A service that places no boxes shows it as showMessage does.
    virtual void showNotice(MessageKind kind, const QString& text) { showMessage(kind, text); }
    // Takes back any wait cursor, so that a report never leaves an hourglass behind.
    virtual void restoreCursor() = 0;
    // The desktop's short warning sound, for a failure that needs no words.
    virtual void beep() { }
    // Puts the hourglass over whatever cursor shows; endWaitCursor takes that one hourglass off,
    // so the cursor from before shows again. Calls pair up and nest. Use WaitCursor.
    virtual void beginWaitCursor() { }
    virtual void endWaitCursor() { }
    // A modal save dialog. filters are Qt's ("wma Files (*.wma);;All Files (*)"); initialName is
    // the full path the dialog starts with; defaultExtension (".wma") is appended to a name typed
    // without an extension. With overwritePrompt the user confirms before a file that exists is
    // chosen. Answers the full path chosen, or an empty text for Cancel; a service that cannot
    // ask anybody answers Cancel.
    virtual QString askSaveFileName(const QString& title, const QString& filters, const QString& initialName,
        const QString& defaultExtension, bool overwritePrompt)
    {
        (void)title, (void)filters, (void)initialName, (void)defaultExtension, (void)overwritePrompt;
        return {};
    }
    // A modal save dialog whose filters the user chooses among: filters as for askSaveFileName,
    // filterIndex (counted from 1) the one selected at first; on confirming it receives the one
    // the user chose. The name comes back as typed, without any extension added, and no question
    // is asked about a file that exists: the caller adds the chosen filter's extension and asks.
    // Answers the full path, or an empty text for Cancel (filterIndex then unchanged); a service
    // that cannot ask anybody answers Cancel.
    virtual QString askSaveFileNameFiltered(
        const QString& title, const QString& filters, const QString& initialName, int& filterIndex)
    {
        (void)title, (void)filters, (void)initialName, (void)filterIndex;
        return {};
    }
    // A modal open dialog for files that exist. filters as for askSaveFileName; initialDir is the
    // folder it starts in; with multiple the user may pick several. Answers the full paths chosen in
    // the dialog's order, or none for Cancel; a service that cannot ask anybody answers Cancel.
    virtual QStringList askOpenFileNames(
        const QString& title, const QString& filters, const QString& initialDir, bool multiple)
    {
        (void)title, (void)filters, (void)initialDir, (void)multiple;
        return {};
    }
    // A modal folder choice starting in initialDir. Answers the folder's full path, or an empty
    // text for Cancel; a service that cannot ask anybody answers Cancel.
    virtual QString askDirectory(const QString& title, const QString& initialDir)
    {
        (void)title, (void)initialDir;
        return {};
    }
    // A modal confirmation with a header, a text, OK and Cancel, and a check box with
    // checkboxCaption (none when it is empty). A service that cannot ask anybody answers Cancel
    // with the box not ticked.
    virtual ConfirmationAnswer askConfirmation(
        const QString& title, const QString& text, const QString& checkboxCaption)
    {
        (void)title, (void)text, (void)checkboxCaption;
        return {};
    }

    // Runs fn on the main thread: at once when called there or when no application object
    // exists, otherwise queued to the main thread's event loop without waiting for it, so that a
    // worker thread never blocks on a box the main thread shows (nor the other way round).
    static void onMainThread(std::function<void()> fn);
    // Shows a message once the event loop runs (at once without an application object), so that
    // a message found during a program's start shows over its window; the text also goes to the
    // program's log, where it can be read after the box was closed.
    static void showWhenEventLoopRuns(MessageKind kind, const QString& text);
    // The same, as a notice (showNotice).
    static void showNoticeWhenEventLoopRuns(MessageKind kind, const QString& text);
    // The installed service's beep, on the main thread.
    static void beepOnMainThread();

    // The process-wide service. Never null.
    static std::shared_ptr<UserDialogs> instance();
    // Installs a service; null puts the stderr logger back.
    static void setInstance(std::shared_ptr<UserDialogs> dialogs);
};

// Shows the hourglass for the guard's lifetime and puts the previous cursor back when it ends,
// also when an exception passes. Usable on any thread: the cursor changes on the main thread.
class TELLORA_COMMON_EXPORT WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace tellora
