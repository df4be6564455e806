/*
 * Decides whether MP3 encoding can work, in two depths. lameEncoderMissing looks at the configured
 * path and loads at most libmp3lame, while whyNoMp3Encoder opens the chosen library itself and
 * words the reason. Both ask libmp3lameLoads only for the interface library, and that answer comes
 * from the replaceable probe when one is set.
 */
#include "wizards/LameEncoderCheck.h"

#include "common/AppProps.h"
#include "common/ProgramFolders.h"
#include "common/Translation.h"
#include "platform/lame/EncoderLibrary.h"

#include <QFile>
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
    // The bare name leaves the search to the system's loader, and RTLD_LOCAL keeps the library's
    // symbols from others during the test.
    void* library = dlopen("libmp3lame.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

// Our interface library carries no encoder of its own: it needs the distribution's.
bool isInterfaceLibrary(const QString& library)
{
    // Matches by the start of the file name in any folder, or by the exact path of the interface
    // library.
    return QFileInfo(library).fileName().startsWith(QLatin1String("libtellora-lame"))
        || library == lameEncoderLibrary()->FullName();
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
    return isInterfaceLibrary(encoder->FullName()) && !libmp3lameLoads();
}

QString whyNoMp3Encoder(const QString& library, const QString& package)
{
    const platform::lame::OpenedEncoderLibrary opened
        = platform::lame::openEncoderLibrary(QFile::encodeName(library).toStdString());
    // Tested first, so a file that does not load is reported with the loader's reason rather than
    // as a missing package.
    if (!opened.usable())
        return translate("The chosen file cannot be used as the MP3 encoder: %1.")
            .arg(QString::fromLocal8Bit(opened.why.c_str()));
    if (isInterfaceLibrary(library) && !libmp3lameLoads())
        return translate("The chosen file is Tellora's interface to the LAME encoder, which needs the LAME "
                         "library of the package %1, and that is not installed: \"Download LAME encoder\" "
                         "installs it.")
            .arg(package);
    return {};
}

} // namespace tellora
