/*
 * Makes the voice-message folder, puts the welcome recording into it, sets the default sound-track
 * factory and turns a command-line argument or the voice folder into a playlist. The methods are
 * static; what outlives a call is the replaceable pause function, the flag that the folder warning
 * was shown, and the first-start value in the settings. A null playlist means there is nothing to
 * list, though a viewer may have been launched instead.
 */
#include "shell/Startup.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/ProgramStarts.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/DirectorySoundStore.h"
#include "sounds/SoundTrackFactory.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace tellora {

namespace {

// Waits on an event loop of its own, so that the window keeps painting and a later start that
// hands a file over still gets its answer; the user's clicks and keys wait until it returns.
void waitTurningEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// A function-local static, so the default wait is in place at the first use and setSleeper can
// replace it through the reference.
std::function<void(int)>& sleeper()
{
    static std::function<void(int)> fn = waitTurningEvents;
    return fn;
}

} // namespace

IFileInfoPtr Startup::welcomeRecording(const QString& shortLanguage)
{
    QString base = QStringLiteral("Welcome");
    if (shortLanguage == u"de")
        base = QStringLiteral("Willkommen");
    else if (shortLanguage == u"fr")
        base = QStringLiteral("Introduction");
    else if (shortLanguage == u"es")
        base = QStringLiteral("Bienvenido");
    const IDirectoryInfoPtr root = programDirectory();
    const QStringList candidates { QStringLiteral("resources/welcome/") + base + QStringLiteral(".zav.mp3"),
        QStringLiteral("resources/welcome/") + base + QStringLiteral(".mp3"),
        QStringLiteral("resources/welcome/") + base + QStringLiteral(".zav.wma"),
        QStringLiteral("sounds/") + base + QStringLiteral(".zav.wma"), QStringLiteral("sounds/") + base };
    IFileInfoPtr file;
    // When no candidate exists, file stays at the last one, so a caller gets a path that may not
    // exist and must expect its copy to fail.
    for (const QString& candidate : candidates) {
        file = FileInfo::create(root, candidate);
        if (file->Exists())
            break;
    }
    return file;
}

void Startup::initializeVoiceDir()
{
    IDirectoryInfoPtr dir
        = DirectoryInfo::create(SystemInfo::MyDocuments(), QStringLiteral("My Voice Messages"));
    // Asked before the folder is created; afterwards Exists could not tell a new folder from an
    // old one.
    const bool made = !dir->Exists();
    if (made)
        dir->createDirectories();
    // The settings say whether the suite has started before; the folder alone cannot, since the
    // photo viewer makes it too. Hidden files (a desktop's folder settings) do not count.
    const bool firstStart
        = AppProps::getIntegerProperty(AppProps::rootKey(), QLatin1String(kFirstStartDone), 0) == 0;
    // Marked before the copy is tried, so a copy that fails does not leave the first start open.
    if (firstStart)
        AppProps::setIntegerProperty(AppProps::rootKey(), QLatin1String(kFirstStartDone), 1);
    const bool empty = QDir(dir->FullName()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (!made && !(firstStart && empty))
        return;
    IFileInfoPtr welcome = welcomeRecording(AppProps::getShortLanguageAbbrev());
    try {
        File2::copy(welcome->FullName(), dir->FullName() + QLatin1Char('/') + welcome->Name(), true);
    } catch (const EInOutError&) {
        // A name already taken or no recording installed: the folder starts empty.
    }
}

IPlaylistPtr Startup::voiceFolderPlayList()
{
    const IDirectoryInfoPtr voice = AppProps::getMurmexNotesDirectory();
    if (voice->Exists())
        return std::make_shared<DirectoryPlayList>(voice);
    // With an error_code the call reports a failure instead of throwing, so a read-only home ends
    // in the warning below.
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(voice->FullName().toStdString()), made);
    if (!made && voice->Exists())
        return std::make_shared<DirectoryPlayList>(voice);
    static std::atomic<bool> told { false };
    // exchange returns the earlier value, so among several callers, even on different threads,
    // only the first sees false and shows the warning.
    if (!told.exchange(true)) {
        const QString why = made ? QString::fromStdString(made.message()) : translate("it is not there");
        UserDialogs::showWhenEventLoopRuns(MessageKind::Warning,
            translate("The voice-message folder %1 cannot be made: %2.\nRecordings cannot be kept "
                      "until it can be made, or another folder is chosen in the options.")
                .arg(voice->FullName(), why));
    }
    return nullptr;
}

void Startup::installDefaultFactory()
{
    SoundTrackFactory::setDefaultFactory(
        std::make_unique<SoundTrackFactory>(std::make_shared<DirectorySoundStore>(false)));
}

void Startup::setSleeper(std::function<void(int)> fn)
{
    sleeper() = fn ? std::move(fn) : waitTurningEvents;
}

void Startup::checkIsFileStreaming(const IFileInfoPtr& f)
{
    int waits = 0;
    std::unique_ptr<WaitCursor> hourglass;
    // The length is asked again before each pause. A file of 2000 bytes that has grown to 7000
    // after two pauses ends the loop after about 532 ms; one that stays short costs 15 times 266,
    // or 3990 ms, and the caller then goes on with it anyway.
    while (waits < 15 && f->Length() < 6000) {
        // Made at the first pause, so a file that is long enough from the start shows no
        // hourglass; once made, it lasts until the method returns.
        if (!hourglass)
            hourglass = std::make_unique<WaitCursor>();
        sleeper()(266);
        ++waits;
    }
}

IPlaylistPtr Startup::getInitialPlaylist(const QStringList& arguments)
{
    AppProps* props = AppProps::getInstance();
    if (!props || props->ModuleName() != QLatin1String(AppProps::kMainModule) || arguments.isEmpty())
        return nullptr;
    IFileInfoPtr file = FileInfo::create(arguments.first());
    if (!file->Exists())
        return nullptr;
    // Comes before the extension is looked at, so a short file of any kind is waited for, and a
    // viewer gets the same delay as a playlist.
    checkIsFileStreaming(file);
    const QString ext = file->Extension().toLower();
    if (ext == u".zav") {
        launchPhotoViewer(file->FullName());
        return nullptr;
    }
    if (ext == u".wma" || ext == u".mp3" || ext == u".wav") {
        return std::make_shared<DirectoryPlayList>(file->Directory(), file);
    }
    if (ext == u".swf") {
        launchSwfPeek(file->FullName(), 0, 0);
        return nullptr;
    }
    UserDialogs::instance()->beep();
    return nullptr;
}

} // namespace tellora
