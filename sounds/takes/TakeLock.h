#pragma once

namespace tellora {

// Whether a take's program still runs, told the one way that holds everywhere: by a lock.
//
// The program that runs a take holds an exclusive flock(2) on a lock file of the take for the
// take's whole life: the "lock" of its record in the journal, or the ".lock" file made with each
// of its hidden files beside its name when it runs unprotected (HiddenTakes). The lock belongs to
// the program's open file: it ends when the program lets go of it and when the program ends in any
// way (a kill, a crash, a power loss), and it holds for every process that shares the file system,
// whatever pid namespace, sandbox or container either runs in. A process id proves nothing of the
// kind: another namespace's pids mean nothing here, and a pid is soon given to another program.
namespace TakeLock {

// The lock file `name` of the folder open as dir, opened without following a link and locked
// exclusively: made exclusively (mode 0600, never an existing name) and locked before it is
// marked as the take's where fresh, else opened as it is and locked without waiting. Its open
// descriptor, or -1 with errno set: the name is taken (fresh), another program holds the lock
// (EWOULDBLOCK), or it is no regular file (a link, a pipe).
int hold(int dir, const char* name, bool fresh);

// Whether a program holds the lock file at path (never followed through a link): false when it is
// missing, no regular file, or nobody holds it. Asking takes the lock for a moment and gives it
// back at once; the holder never waits for it nor notices it.
bool isHeld(const char* path);

} // namespace TakeLock

} // namespace tellora
