#pragma once

#include <QString>

namespace platform::shellapi {

enum class ShellError {
    None,
    // The program is not where it was looked for (or not on PATH for a bare name).
    NotFound,
    // There is a file, but it is a folder or lacks the execute permission.
    NotExecutable,
    // The system refused to run it (fork or exec failed).
    StartFailed,
    // An address whose scheme we do not open (javascript:, data:, a file: from outside, ...).
    SchemeRefused,
    // The desktop has no program for the address.
    NoHandler,
    // A helper program the start needs is not installed.
    NotInstalled,
    // A control panel page that has no counterpart here.
    Unsupported,
};

// The outcome of a start: what went wrong and the name or address it concerns, so the caller can
// say it in the user's language.
struct ShellResult {
    ShellError error = ShellError::None;
    // The program, address or applet concerned.
    QString subject;
    // The system's own words (strerror text), empty when there are none.
    QString detail;

    bool ok() const { return error == ShellError::None; }
};

} // namespace platform::shellapi
