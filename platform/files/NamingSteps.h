#pragma once

// The moments between which giving a file its final name may be cut (a kill, a power loss), for
// tests that end a process at each of them and look at what the next start finds.
//
// No Qt: any layer may ask.
namespace platform::files {

enum class NamingStep {
    // The working file's bytes reached the disk.
    Synced,
    // Its working mark came off, just before it gets the name.
    Unmarked,
    // Where the file system has neither a rename that refuses a name nor hard links: the final
    // name was made, exclusively and still empty, and is about to be filled.
    NameMade,
};

using NamingObserver = void (*)(NamingStep);

// Called at each step of every naming of the process; null for none.
void setNamingObserver(NamingObserver observer);
// Tells the observer of a step (the naming code calls it).
void reachedNamingStep(NamingStep step);

} // namespace platform::files
