#include "wizards/LameEncoderCheck.h"

#include "common/AppProps.h"
#include "common/ProgramFolders.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace tellora {

namespace {

std::function<bool()>& probeSlot()
{
    static std::function<bool()> probe;
    return probe;
}

bool loadsNow()
{
    void* library = dlopen("libmp3lame.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

} // namespace

bool libmp3lameLoads()
{
    const std::function<bool()>& probe = probeSlot();
    return probe ? probe() : loadsNow();
}

void setLibmp3lameProbe(std::function<bool()> probe)
{
    probeSlot() = std::move(probe);
}

bool lameEncoderMissing()
{
    const IFileInfoPtr encoder = AppProps::getLameEncoderPath();
    if (!encoder || encoder->FullName().isEmpty() || !encoder->Exists())
        return true;
    // Our interface library carries no encoder of its own: it needs the distribution's.
    const bool ours = QFileInfo(encoder->FullName()).fileName().startsWith(QLatin1String("libtellora-lame"))
        || encoder->FullName() == lameEncoderLibrary()->FullName();
    return ours && !libmp3lameLoads();
}

} // namespace tellora
