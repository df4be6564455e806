#pragma once

#include "wizards/WizardsExport.h"

#include "common/WindowMessageEvent.h"
#include "shell/DownloadMessages.h"
#include "wizards/TWizardButtonState.h"

#include <QString>
#include <functional>

class QFrame;
class QObject;
class QWidget;

namespace tellora {

// A progress listener: receives the worker progress messages (WM_WORKER_PROGRESS) that reach the
// wizard window.
using TOzMessageEvent = std::function<void(WindowMessageEvent& msg)>;

// A download's progress tick reaching the wizard window: handed to the manager's onProgress, so to
// the active step. Workers' progress (WM_WORKER_PROGRESS) goes to the one progress listener.
inline constexpr int WM_STEP_PROGRESS = WM_DOWNLOAD_PROGRESS;

// What the manager and the steps may ask of the wizard window; they never touch its controls.
// The virtual functions keep this order.
class TELLORA_WIZARDS_EXPORT IWizardContainer {
public:
    virtual ~IWizardContainer() = default;

    virtual void setHeader(const QString& title) = 0;
    // Shows, hides and captions the two buttons by the button-state table; a value outside it
    // raises Exception "Unknown button state: N".
    virtual void setButtonState(TWizardButtonState state) = 0;
    // OK shows exactly when its caption is not empty; Cancel keeps its visibility.
    virtual void setButtonCaptions(const QString& okCaption, const QString& cancelCaption) = 0;
    // Hides the frame shown before, if any, and shows this one.
    virtual void displayStep(QFrame* aFrame) = 0;
    // The window itself: owner and parent of the step frames.
    virtual QWidget* getContainer() = 0;
    // The one listener of WM_WORKER_PROGRESS; a new call replaces it, an empty one removes it.
    virtual void setUploadProgressListener(TOzMessageEvent listener) = 0;
    // Where workers post their progress (postWindowMessage).
    virtual QObject* getMessageTarget() = 0;
    // Posts WM_EXECUTE_ACTION (actionId, 0) to the window's owner form; nothing without owner.
    virtual void forwardAction(int actionId) = 0;
    // Closes the window, queued: the caller's code runs to its end first.
    virtual void finish() = 0;
};

} // namespace tellora
