/*
 * Compares, clears and tests two-part identifiers, where both halves count and zero means empty.
 */
#include "common/TGlob.h"

namespace tellora {

void clearGlob(TGlob& glob)
{
    glob = TGlob {};
}

bool sameGlob(const TGlob& a, const TGlob& b)
{
    return a.lo == b.lo && a.hi == b.hi;
}

bool isEmptyGlob(const TGlob& glob)
{
    return glob.lo == 0 && glob.hi == 0;
}

} // namespace tellora
