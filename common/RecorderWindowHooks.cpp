/*
 * Holds one flag and one routine pointer for the whole process, both without a lock; a later
 * installer replaces the earlier one.
 */
#include "common/RecorderWindowHooks.h"

namespace tellora {

namespace {
bool gNoHints = false;
PageFactoryInstaller gInstaller = nullptr;
} // namespace

bool NoHints()
{
    return gNoHints;
}

void setNoHints(bool value)
{
    gNoHints = value;
}

void setPageFactoryInstaller(PageFactoryInstaller installer)
{
    gInstaller = installer;
}

void createPageFactories()
{
    if (gInstaller)
        gInstaller();
}

} // namespace tellora
