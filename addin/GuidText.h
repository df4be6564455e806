#pragma once

#include "common/TGlob.h"

#include <QString>

namespace tellora::addin {

// The text forms of a sound's identifier in documents: lower-case, 36 characters with dashes.
QString guidToText(const TGlob& guid);
// 32 hex digits, 36 characters with dashes, or 38 with braces; any other length, or digits that
// do not read, raise EConvertError "Can not convert <text> to GUID".
TGlob parseGuidText(const QString& text);
// A fresh identifier from the system.
TGlob newGuid();

} // namespace tellora::addin
