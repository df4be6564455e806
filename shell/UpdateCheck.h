#pragma once

#include "shell/ShellExport.h"

#include <QString>

#include <functional>

class QTimer;

namespace tellora {

// The update check: once at least 14 days have passed since the last one, the start schedules
// it 30 seconds ahead, and it runs once the sound manager is idle, unless the user asked for a
// check meanwhile. The update program in the install folder does the work; we only start it.
class TELLORA_SHELL_EXPORT UpdateCheck {
public:
    // The address of the folder that holds the update descriptions on the product's web site.
    static const QString& updateFolderUrl();

    // Schedules the automatic check when it is due (a LastUpdateCheck that is not a date counts
    // as 1 January 1980).
    static void onStart();
    // Starts the update program: checkNow for the user's request ("/checknow"), false for the
    // automatic check ("/silent"). Deletes the old description file and records today as
    // LastUpdateCheck first; a missing update program is skipped silently. True when it started.
    static bool checkForUpdate(bool checkNow);

    // The user asked for a check since the program started.
    static bool updateRequested();
    // The timer of the scheduled check, null when none waits.
    static QTimer* scheduledTimer();
    // One tick of that timer: waits while the sound manager is busy, else runs the check.
    static void onTimer();
    // Whether the sound manager is busy (exists and is not idle); tests put their own test here,
    // an empty function restores the real one.
    static void setBusyTest(std::function<bool()> busy);
};

} // namespace tellora
