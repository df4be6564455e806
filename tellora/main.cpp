#include "common/AppProps.h"
#include "common/TFoMessenger.h"
#include "shell/GreetingCardBrowser.h"
#include "shell/InstanceHandOver.h"
#include "shell/ShellLook.h"
#include "shell/Startup.h"
#include "shell/StartupProbe.h"
#include "shell/StartupResources.h"
#include "shell/TakeEnding.h"
#include "shell/TemporaryCleanup.h"
#include "shell/TfoMainSquare.h"
#include "shell/UpdateCheck.h"
#include "sounds/RecorderRegistration.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "wizards/ProgramServices.h"
#include "wizards/TFoZavBrowser.h"

#include "platform/web/EngineStart.h"

#include <QApplication>

// Tellora, the voice recorder: records and plays the messages of the voice-message folder (or
// of the folder of a sound file named as the first argument). One instance runs per user; a
// later start hands its file to it and ends.
int main(int argc, char* argv[])
{
    platform::web::prepareEngineStart();
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    auto instance
        = tellora::InstanceHandOver::checkAlreadyRunningEx(QStringLiteral("TfoMainSquare"), arguments);
    if (!instance)
        return 0;
    // The application title "ZAV Voice Recorder" is the window's caption here; an application
    // display name would be appended to every caption.
    QApplication::setFont(tellora::ShellLook::formFont());
    tellora::installProgramServices();
    tellora::AppProps::createInstance(QString::fromLatin1(tellora::AppProps::kMainModule));
    tellora::Startup::initializeVoiceDir();
    tellora::StartupResources::initializeResources();
    tellora::Startup::installDefaultFactory();
    tellora::registerRecorderIfMissing();
    tellora::TFoMessenger::getInstance();
    tellora::UpdateCheck::onStart();
    // The desktop's end (log-out, shut-down, kill, Ctrl+C) ends a take as Stop does, then quits;
    // closing the window during a take does the same (TfoMainSquare).
    const auto sessionEnd = tellora::TakeEnding::quitOnSessionEnd();
    int result = 0;
    {
        tellora::TfoMainSquare window(arguments);
        tellora::InstanceHandOver::connectWindow(*instance, &window);
        tellora::StartupProbe::install(&window);
        // The help and browser window waits hidden for the first page; its browser engine starts
        // only then. The photo frame's greeting cards open in the main window's own one.
        tellora::TFoZavBrowser helpWindow(nullptr);
        tellora::TFoZavBrowser::installGreetingCardService();
        window.show();
        // Takes a program of the suite could not finish (killed, the power lost, a full disk) go
        // into the voice-message folder beside the window, and the user hears of them once.
        auto recovery = tellora::UnfinishedTakes::recoverAfterFirstPaint(
            &window, [&window](const tellora::UnfinishedTakes::Result& result) {
                if (tellora::UnfinishedTakes::changedFiles(result))
                    window.showFolderAsItIs();
            });
        result = app.exec();
        recovery.reset();
        tellora::TakeEnding::endBeforeExit();
        tellora::GreetingCardBrowser::setInstance(nullptr);
    }
    tellora::SoundMgr::freeInstance();
    tellora::SoundTrackFactory::freeFactories();
    tellora::TemporaryCleanup::cleanTemporaryDirectories();
    tellora::removeProgramServices();
    return result;
}
