#pragma once

#include "common/CommonExport.h"

#include <QtGlobal>

namespace tellora {

// The 128-bit identifier of a sound track; all zero means "no identifier". Kept as two 64-bit
// halves because documents of the office add-in store it that way.
struct TELLORA_COMMON_EXPORT TGlob {
    qint64 lo = 0;
    qint64 hi = 0;
};
static_assert(sizeof(TGlob) == 16);

TELLORA_COMMON_EXPORT void clearGlob(TGlob& glob);
TELLORA_COMMON_EXPORT bool sameGlob(const TGlob& a, const TGlob& b);
TELLORA_COMMON_EXPORT bool isEmptyGlob(const TGlob& glob);

} // namespace tellora
