#include "sounds/RecorderRegistration.h"

#include "common/ProgramFolders.h"
#include "platform/com/ComRuntime.h"
#include "zavrec/VoiceRecorder.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace tellora {

namespace {

Q_LOGGING_CATEGORY(lcRegistration, "tellora.recorder.registration")

} // namespace

bool registerRecorderIfMissing()
{
    if (!platform::com::inprocServerPath(CLSID_CoVoiceRecorder).empty())
        return true;
    const QString library = libDirectory()->FullName() + QStringLiteral("/libzav-rec.so");
    if (!QFileInfo::exists(library)) {
        qCWarning(lcRegistration) << "the recorder component is not registered and not installed at"
                                  << library;
        return false;
    }
    const HRESULT hr = platform::com::registerServerLibrary(library.toStdString());
    if (FAILED(hr)) {
        qCWarning(lcRegistration) << "registering" << library
                                  << "failed:" << QString::fromStdString(platform::com::lastCreationError())
                                  << Qt::hex << static_cast<unsigned>(hr);
        return false;
    }
    return !platform::com::inprocServerPath(CLSID_CoVoiceRecorder).empty();
}

} // namespace tellora
