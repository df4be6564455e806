#pragma once

#include "common/CommonExport.h"

#include <QString>

#include <chrono>

namespace tellora {

// What only the user may read, as a sign-in a web service accepts on the user's behalf: kept in
// the desktop's secret store where one runs, else in a file beside the settings that only the
// user can read (mode 0600), never in the settings themselves.
//
// The value read is the newest the user gave, wherever it went: a value kept in the file while
// the store could not be reached (or a value dropped then) stands over what the store still holds
// from before, and moves into the store at the next read that reaches it.
//
// Both calls may wait for the desktop's store (a keyring's password asked first, a service that
// does not answer), at most kStoreBound each time it is asked: call them off a window's thread.
class TELLORA_COMMON_EXPORT UserSecrets {
public:
    static constexpr std::chrono::milliseconds kStoreBound = std::chrono::seconds(5);

    // The value kept under name; empty when none is.
    static QString read(const QString& name);
    // Keeps value under name; an empty value drops it. False when it could not be kept.
    static bool write(const QString& name, const QString& value);
    // Whether read and write may wait for the desktop's store; when not, they wait on nothing but
    // the file beside the settings.
    static bool mayWaitForStore();
    // The file a secret is kept in where the desktop has no secret store.
    static QString fallbackFile(const QString& name);
};

} // namespace tellora
