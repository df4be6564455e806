#pragma once

#include "common/CommonExport.h"

#include <QString>

namespace tellora {

// What only the user may read, as a sign-in a web service accepts on the user's behalf: kept in
// the desktop's secret store where one runs, else in a file beside the settings that only the
// user can read (mode 0600), never in the settings themselves.
class TELLORA_COMMON_EXPORT UserSecrets {
public:
    // The value kept under name; empty when none is.
    static QString read(const QString& name);
    // Keeps value under name; an empty value drops it. False when it could not be kept.
    static bool write(const QString& name, const QString& value);
    // The file a secret is kept in where the desktop has no secret store.
    static QString fallbackFile(const QString& name);
};

} // namespace tellora
