#pragma once

#include "shell/ShellExport.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace tellora {

class SoundMgr;
class SoundMgrState;

// The end of a program's window or of the program itself while the sound manager is busy: what
// runs is ended as the Stop button ends it (a take is stopped, converted into its stored file and
// saved with its title; a playback stops), and only once the manager is idle again does the
// window close or the program quit. Nothing of the manager is freed while a take runs.
//
// A take that is still being prepared cannot be stopped yet: the ending waits for it to record
// and stops it then. A take being reviewed is stopped twice, the review first, then the take.
// A take whose conversion runs (Stoppingrecord) is waited for. Main thread only.
class TELLORA_SHELL_EXPORT TakeEnding : public QObject {
    Q_OBJECT
public:
    // Whether the sound manager exists and is not idle: something must end first.
    static bool busy();

    // Ends what the manager runs and then calls then, from the event loop, once it is idle.
    // The ending belongs to context (it goes by itself once done): when context is destroyed
    // first, then is never called. While an ending of context's is under way a second request
    // changes nothing (its then is dropped), so repeated close requests and signals end the take
    // once. With the manager idle nothing is made and false is answered (then is not called);
    // true when then is still to come.
    static bool endThen(QObject* context, std::function<void()> then);

    // A close request of window: false when nothing runs (the window closes now); otherwise the
    // take is ended, window is closed again once the manager is idle, and true is answered: the
    // caller ignores this close request.
    static bool closeWhenIdle(QWidget* window);

    // For a program's main(): from now on SIGTERM (a log-out, a shut-down, kill), SIGINT (Ctrl+C)
    // and SIGHUP (the terminal went away) end a running take as Stop does and then end the
    // application's event loop with 0, without closing the windows first (a window's close may
    // ask a question, and nobody answers one at a log-out). A box or dialog that shows then (a
    // failed take's error, which holds the take's preparation up until it is answered) is closed
    // unanswered, so the ending never waits on one. A further signal while the take ends is
    // ignored, so the take's file is always complete when the program ends; a program whose
    // component never finishes the take is ended only by SIGKILL. The signals keep this meaning
    // while the answer lives, and once it is gone (the teardown after the event loop) they are
    // still caught and change nothing; null when they could not be caught (they then end the
    // program at once).
    static std::unique_ptr<QObject> quitOnSessionEnd();

    // For a program's main() after its event loop returned, before the sound manager is freed: a
    // take still running (the loop was ended by other means) is ended here, and this waits for
    // the manager to become idle.
    static void endBeforeExit();

    ~TakeEnding() override;

private:
    TakeEnding(QObject* context, std::function<void()> then);
    void onStateChanged(SoundMgrState* newState);
    // Calls the continuation once the manager is idle; until then stops what it runs whenever
    // Stop applies to its state.
    void step();
    static void stopWhereStopApplies(SoundMgr& manager);

    std::function<void()> fThen;
    bool fFinished = false;
    // Made by endThen: deleted once done; endBeforeExit holds its own.
    bool fDeleteWhenDone = false;
};

} // namespace tellora
