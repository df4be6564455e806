#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "common/RecorderWindowHooks.h"
#include "common/SharedCodeVariant.h"
#include "common/TFoMessenger.h"
#include "shell/ShellLook.h"
#include "shell/Startup.h"
#include "shell/StartupProbe.h"
#include "shell/StartupResources.h"
#include "shell/TakeEnding.h"
#include "shell/TemporaryCleanup.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/RecorderRegistration.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "wizards/ProgramServices.h"

#include "platform/web/EngineStart.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

// SoundDialog2, the add-in's recorder window on its own: starts as the add-in does in the office
// program named by its settings module (or as the main program with "base-exe") and shows the
// round head over a folder's sounds. With --audio-setup the window opens its options page for the
// speaker and microphone test, as on a first start.
//   SoundDialog2 [--audio-setup] [--module mso-word | mso-outlook | mso-powerpoint | base-exe]
//                [folder | sound file]
int main(int argc, char* argv[])
{
    platform::web::prepareEngineStart();
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const bool audioSetup = arguments.removeAll(QStringLiteral("--audio-setup")) > 0;
    QString module = QStringLiteral("mso-word");
    if (arguments.size() >= 2 && arguments.first() == u"--module") {
        module = arguments.at(1);
        arguments.remove(0, 2);
    }
    const QStringList modules { QStringLiteral("mso-word"), QStringLiteral("mso-outlook"),
        QStringLiteral("mso-powerpoint"), QString::fromLatin1(tellora::AppProps::kMainModule) };
    if (!modules.contains(module) || arguments.size() > 1) {
        std::fprintf(stderr,
            "usage: SoundDialog2 [--audio-setup] [--module mso-word|mso-outlook|mso-powerpoint|base-exe] "
            "[folder | sound file]\n");
        return 2;
    }
    const bool addIn = module != QLatin1String(tellora::AppProps::kMainModule);
    if (addIn)
        tellora::setSharedCodeVariant(tellora::SharedCodeVariant::AddIn);
    QApplication::setFont(tellora::ShellLook::formFont());
    tellora::installProgramServices();
    tellora::AppProps::createInstance(module);
    tellora::Startup::initializeVoiceDir();
    tellora::StartupResources::initializeResources();
    // Set after the start-up's resources, which clear it; the window reads it when it is made.
    if (audioSetup)
        tellora::StartupResources::setNeedsAudioSetup(true);
    tellora::Startup::installDefaultFactory();
    tellora::createRecorderWindowPageFactories();
    if (addIn)
        tellora::setNoHints(true);
    tellora::registerRecorderIfMissing();
    tellora::TFoMessenger::getInstance();

    // A folder gives its own playlist; a sound file, in the add-in's settings, its folder's with
    // the file selected. The main program's settings leave the file to the window, which asks
    // the start-up code as the main program does.
    tellora::IPlaylistPtr playList;
    if (!arguments.isEmpty()) {
        const QFileInfo given(arguments.first());
        if (given.isDir()) {
            playList = std::make_shared<tellora::DirectoryPlayList>(
                tellora::DirectoryInfo::create(given.filePath()));
        } else if (addIn && given.isFile()) {
            const tellora::IFileInfoPtr file = tellora::FileInfo::create(given.filePath());
            playList = std::make_shared<tellora::DirectoryPlayList>(file->Directory(), file);
        }
    }
    // The desktop's end (log-out, shut-down, kill, Ctrl+C) ends a take as Stop does, then quits;
    // closing the window during a take does the same (TFoSoundDialog2).
    const auto sessionEnd = tellora::TakeEnding::quitOnSessionEnd();
    int result = 0;
    {
        tellora::TFoSoundDialog2 window(playList, arguments);
        tellora::StartupProbe::install(&window);
        window.show();
        auto recovery = tellora::UnfinishedTakes::recoverBesideWindow();
        result = app.exec();
        recovery.reset();
        tellora::TakeEnding::endBeforeExit();
    }
    tellora::SoundMgr::freeInstance();
    tellora::SoundTrackFactory::freeFactories();
    tellora::TemporaryCleanup::cleanTemporaryDirectories();
    tellora::removeProgramServices();
    return result;
}
