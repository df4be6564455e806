#include "addin-pages/SoundEffect.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/TrayManager.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"
#include "zavrec/VoiceRecorder.h"

#include <QDir>
#include <QFileInfo>

namespace tellora {

namespace {

constexpr int kApplicationData = 26;
const QString kPathsKey = QStringLiteral("Paths");
const QString kImportDir = QStringLiteral("SoundFileImportDir");
const QString kLibraryPage = QStringLiteral("sounds.html");

SoundEffectSettings& nextEffect()
{
    static SoundEffectSettings settings;
    return settings;
}

IDirectoryInfoPtr libraryFolder()
{
    const IDirectoryInfoPtr appData = SystemInfo::getSpecialFolder(kApplicationData);
    return DirectoryInfo::create(appData, QStringLiteral("Tellora/Sounds"));
}

QString audioFilter()
{
    return translate("Audio Files") + QStringLiteral(" (*.wma *.mp3 *.wav *.WMA *.MP3 *.WAV);;")
        + translate("All Files") + QStringLiteral(" (*)");
}

} // namespace

ISoundEffectTarget* SoundEffect::recordingPageOfCurrentWindow()
{
    const std::shared_ptr<IZavForm> form = getCurrentZavForm();
    if (!form)
        return nullptr;
    TrayManager* tray = nullptr;
    try {
        tray = qobject_cast<TrayManager*>(form->getTrayManagerUntyped());
    } catch (const std::exception&) {
        // A window without a tray: the choice is kept for the next recording.
        return nullptr;
    }
    return tray ? dynamic_cast<ISoundEffectTarget*>(tray->getRecordingPage()) : nullptr;
}

SoundEffect::SoundEffect(IFileInfoPtr aFile)
    : fFile(std::move(aFile))
{
}

IDirectoryInfoPtr SoundEffect::getEffectsDir()
{
    IDirectoryInfoPtr folder = libraryFolder();
    if (!folder->Exists())
        folder->createDirectories();
    return folder;
}

bool SoundEffect::isEffectFileName(const QString& name)
{
    for (const char* extension : { ".wma", ".mp3", ".wav" })
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList SoundEffect::effectFileNames()
{
    QStringList all;
    const IDirectoryInfoPtr folder = libraryFolder();
    if (folder->Exists())
        folder->getFileNames(QStringLiteral("*.*"), all, true);
    QStringList sounds;
    for (const QString& name : all)
        if (isEffectFileName(name))
            sounds.append(name);
    return sounds;
}

bool SoundEffect::isLibraryFile(const IFileInfoPtr& aFile)
{
    if (!aFile)
        return false;
    const QString library = QDir(libraryFolder()->FullName()).canonicalPath();
    const QString folder = QFileInfo(aFile->FullName()).dir().canonicalPath();
    return !library.isEmpty() && folder == library;
}

IFileInfoPtr SoundEffect::importLocalSound()
{
    const QStringList chosen = UserDialogs::instance()->askOpenFileNames(
        translate("Import An Audio File"), audioFilter(), QString(), false);
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        return nullptr;
    const QString source = chosen.constFirst();
    const IDirectoryInfoPtr folder = getEffectsDir();
    const IFileInfoPtr target = FileInfo::create(folder, QFileInfo(source).fileName());
    // A sound chosen from the library itself is there already.
    if (target->Exists()
        && QFileInfo(source).canonicalFilePath() == QFileInfo(target->FullName()).canonicalFilePath())
        return target;
    if (target->Exists()
        && UserDialogs::instance()->askQuestion(MessageKind::Confirmation,
               translate("A file with the same name already exists in your local sounds effects "
                         "directory. Would you like to overwrite that file?"),
               { DialogButton::Ok, DialogButton::Cancel }, DialogButton::Cancel)
            != DialogButton::Ok)
        return nullptr;
    try {
        File2::copy(source, target->FullName(), false);
    } catch (const EInOutError& ex) {
        // The library keeps what it had; the caller gets no file that is not there.
        ErrorHandler::instance().error(ex);
        return nullptr;
    }
    FileInfo::create(folder, kLibraryPage)->deleteFile();
    return target;
}

bool SoundEffect::selectSoundFileFromFilesystem()
{
    const QString stored = AppProps::getStringProperty(AppProps::subKey(kPathsKey), kImportDir);
    const QString initialDir = stored.size() > 1 ? stored : QString();
    const QStringList chosen = UserDialogs::instance()->askOpenFileNames(
        translate("Select An Audio File"), audioFilter(), initialDir, false);
    if (chosen.isEmpty() || !QFileInfo(chosen.constFirst()).isFile())
        return false;
    const IFileInfoPtr file = FileInfo::create(chosen.constFirst());
    AppProps::setStringProperty(AppProps::subKey(kPathsKey), kImportDir, file->Directory()->FullName());
    if (ISoundEffectTarget* page = recordingPageOfCurrentWindow())
        page->setSoundEffect(file);
    else
        setNextEffectSettingsFromFile(file);
    return true;
}

void SoundEffect::setNextEffectSettingsFromFile(const IFileInfoPtr& aSoundFile)
{
    clearNextEffectSettings();
    nextEffect().filename = aSoundFile ? aSoundFile->FullName() : QString();
}

void SoundEffect::setNextEffectSettings(const SoundEffectSettings& settings)
{
    nextEffect() = settings;
}

void SoundEffect::clearNextEffectSettings()
{
    nextEffect() = SoundEffectSettings {};
}

SoundEffectSettings SoundEffect::getNextEffectSettings()
{
    return nextEffect();
}

void SoundEffect::applyNextEffectSettings(ISoundEffectTarget& target, int recordingMode)
{
    const SoundEffectSettings pending = nextEffect();
    if (pending.filename.isEmpty())
        return;
    if (recordingMode == rmWmaDubbing)
        target.setSoundEffectEx(pending);
    clearNextEffectSettings();
}

} // namespace tellora
