/*
 * Stores the folders and files the program works with under the Paths sub-key, mostly as plain
 * strings. Three lookups do more than read: the voice-message folder, the MP3 encoder and the
 * e-mail mode fall back to other sources when nothing usable is stored, and may write what they
 * found back to the settings. A getter here can therefore change the settings.
 */
#include "common/AppProps.h"

#include "common/SettingsValues.h"

#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/RegistryKey.h"
#include "common/SharedCodeVariant.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"

namespace tellora {

using namespace settings;

namespace {

constexpr const char* kPaths = "Paths";

} // namespace

IDirectoryInfoPtr AppProps::getMurmexNotesDirectory()
{
    const QString stored = getStringProperty(subKey(kPaths), QStringLiteral("NotesDirectory"));
    if (!stored.isEmpty()) {
        IDirectoryInfoPtr dir = DirectoryInfo::create(stored);
        // A stored folder that does not exist at this moment is not only skipped: the fallback
        // below stores the default folder in its place.
        if (dir->Exists())
            return dir;
    }
    return setMurmexNotesDefaultDir();
}

void AppProps::setMurmexNotesDirectory(const IDirectoryInfoPtr& dir)
{
    // A null folder is ignored and the stored path stays.
    if (dir)
        setStringProperty(subKey(kPaths), QStringLiteral("NotesDirectory"), dir->FullName());
}

IDirectoryInfoPtr AppProps::setMurmexNotesDefaultDir()
{
    IDirectoryInfoPtr documents = SystemInfo::MyDocuments();
    if (!documents) // no documents folder on this desktop: the home folder takes its place
        documents = SystemInfo::getSpecialFolder(40);
    // Last resort, so that documents is not null when the notes folder is built from it.
    if (!documents)
        documents = DirectoryInfo::create(QString());
    // The name is translated, so the default folder depends on the language in use when this runs.
    IDirectoryInfoPtr notes = DirectoryInfo::create(documents, translate("My Voice Messages"));
    notes->createDirectories();
    // Settings that cannot be stored were told once; every later look at the folder finds it
    // again by its default name.
    setStringProperty(subKey(kPaths), QStringLiteral("NotesDirectory"), notes->FullName());
    return notes;
}

QString AppProps::getDiaryDirectory()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("DiaryDirectory"));
}

void AppProps::setDiaryDirectory(const QString& value)
{
    setStringProperty(subKey(kPaths), QStringLiteral("DiaryDirectory"), value);
}

// Tries the user's path, then the machine-wide one, then the program's own library; the first
// non-empty stored path wins, even if its file is gone.
IFileInfoPtr AppProps::getLameEncoderPath()
{
    const QString name = QStringLiteral("LameEncoder");
    const QString user = getStringProperty(subKey(kPaths), name);
    if (!user.isEmpty())
        return FileInfo::create(user);
    auto machine = RegistryKey::LocalMachine(true);
    if (machine->openSubKey(subKey(kPaths))) {
        const QString path = machine->getStringValue(name);
        if (!path.isEmpty())
            return FileInfo::create(path);
    }
    // Inside an office program only a stored encoder counts.
    if (isAddInVariant())
        return nullptr;
    IFileInfoPtr own = lameEncoderLibrary();
    // The path is stored only when the library is there, so a missing file is not recorded as the
    // user's choice. Once stored, it is found by the first lookup above and takes precedence over
    // a machine-wide path added later.
    if (own->Exists())
        setStringProperty(subKey(kPaths), name, own->FullName());
    return own;
}

void AppProps::setLameEncoderPath(const IFileInfoPtr& file)
{
    // Removing the value, instead of storing an empty one, lets getLameEncoderPath go on to its
    // other sources.
    if (file)
        setStringProperty(subKey(kPaths), QStringLiteral("LameEncoder"), file->FullName());
    else
        deleteProperty(subKey(kPaths), QStringLiteral("LameEncoder"));
}

bool AppProps::isEmailModeSelected()
{
    if (getIntegerProperty(subKey(kPaths), QStringLiteral("EmailModelSelected"), 0) != 0)
        return true;
    if (!useWebmail())
        return false;
    // Recording the choice makes the answer stay true after Webmail is removed. It also means that
    // a stored 0 turns into 1 at the next query while Webmail is present.
    setEmailModeSelected(true);
    return true;
}

void AppProps::setEmailModeSelected(bool value)
{
    setIntegerProperty(subKey(kPaths), QStringLiteral("EmailModelSelected"), value ? 1 : 0);
}

QString AppProps::getFileToLaunch()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("FileToLaunch"));
}

void AppProps::setFileToLaunch(const QString& value)
{
    // An empty value is stored as an empty string, which getFileToLaunch gives back just like a
    // missing one.
    setStringProperty(subKey(kPaths), QStringLiteral("FileToLaunch"), value);
}

QString AppProps::getFotoFile()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("FotoFile"));
}

void AppProps::setFotoFile(const QString& value)
{
    setStringProperty(subKey(kPaths), QStringLiteral("FotoFile"), value);
}

QString AppProps::getAttachFotoDir()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("AttachFotoDir"));
}

void AppProps::setAttachFotoDir(const QString& value)
{
    setStringProperty(subKey(kPaths), QStringLiteral("AttachFotoDir"), value);
}

QString AppProps::getSoundFileImportDir()
{
    return getStringProperty(subKey(kPaths), QStringLiteral("SoundFileImportDir"));
}

void AppProps::setSoundFileImportDir(const QString& value)
{
    setStringProperty(subKey(kPaths), QStringLiteral("SoundFileImportDir"), value);
}

} // namespace tellora
