/*
 * Makes the recorder class creatable from the library in the program's own lib directory.
 * registerRecorderIfMissing looks for an existing registration, then tries to store one, and falls
 * back on serveInstalledRecorder when storing fails. That function can also be called alone, as it
 * needs nothing but the library file.
 */
#include "sounds/RecorderRegistration.h"

#include "common/ProgramFolders.h"
#include "platform/com/ComRuntime.h"
#include "zavrec/VoiceRecorder.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace tellora {

namespace {

Q_LOGGING_CATEGORY(lcRegistration, "tellora.recorder.registration")

QString installedLibrary()
{
    return libDirectory()->FullName() + QStringLiteral("/libzav-rec.so");
}

} // namespace

bool serveInstalledRecorder()
{
    const QString library = installedLibrary();
    if (!QFileInfo::exists(library))
        return false;
    // The answer rests on the library file being there, not on a trial creation of the class.
    platform::com::serveClassInProcess(CLSID_CoVoiceRecorder, library.toStdString());
    return true;
}

bool registerRecorderIfMissing()
{
    if (!platform::com::inprocServerPath(CLSID_CoVoiceRecorder).empty())
        return true;
    const QString library = installedLibrary();
    if (!QFileInfo::exists(library)) {
        qCWarning(lcRegistration) << "the recorder component is not registered and not installed at"
                                  << library;
        return false;
    }
    const HRESULT hr = platform::com::registerServerLibrary(library.toStdString());
    // Handled apart from the other failures: a library that cannot be loaded could not serve this
    // process either, so there is no fallback.
    if (hr == CLASS_E_CLASSNOTAVAILABLE) {
        qCWarning(lcRegistration) << "the recorder component" << library << "cannot be loaded:"
                                  << QString::fromStdString(platform::com::lastCreationError());
        return false;
    }
    // The path is looked up again because a success code alone does not show that the entry was
    // kept.
    if (FAILED(hr) || platform::com::inprocServerPath(CLSID_CoVoiceRecorder).empty()) {
        // The settings did not take the registration; the user hears of settings that are not
        // kept from the settings themselves, and recording and playback work on regardless.
        qCWarning(lcRegistration) << "the registration of" << library << "cannot be stored" << Qt::hex
                                  << static_cast<unsigned>(hr)
                                  << "; the component serves this process unregistered";
        return serveInstalledRecorder();
    }
    return true;
}

} // namespace tellora
