#pragma once

#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// Small string helpers without state.
class TELLORA_SOUNDS_EXPORT String2 {
public:
    // Exact comparison, case counts; false when suffix is longer than str.
    static bool EndsWith(const QString& str, const QString& suffix)
    {
        return suffix.size() <= str.size() && str.endsWith(suffix, Qt::CaseSensitive);
    }
    static int Length(const QString& str) { return static_cast<int>(str.size()); }
    // length characters from the zero-based startPos.
    static QString Substring(const QString& str, int startPos, int length)
    {
        return str.mid(startPos, length);
    }
};

} // namespace tellora
