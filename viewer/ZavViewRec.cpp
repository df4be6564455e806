#include "common/AppProps.h"
#include "common/TFoMessenger.h"
#include "shell/FotoPictureLoader.h"
#include "shell/ShellLook.h"
#include "shell/StartupProbe.h"
#include "shell/TakeEnding.h"
#include "shell/TemporaryCleanup.h"
#include "sounds/RecorderRegistration.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "viewer/FotoShowPhotoView.h"
#include "viewer/LeftoverSweep.h"
#include "viewer/RecorderRegistrationOnceShown.h"
#include "viewer/TfoFotoShow2.h"
#include "wizards/ProgramServices.h"

#include "platform/web/EngineStart.h"

#include <QApplication>

// ZavViewRec, the photo viewer: shows one photo show (a .zav file) or the photos of the folder of
// one picture, and plays and records a spoken comment for each photo. Every start opens its own
// window.
//   ZavViewRec [show.zav | picture.jpg | picture.png]
int main(int argc, char* argv[])
{
    platform::web::prepareEngineStart();
    tellora::decodeFromOneAllocationArena();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZAV View and Record"));
    QApplication::setFont(tellora::ShellLook::formFont());
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    tellora::TfoFotoShow2::readFirstPhotoAhead(arguments);
    // What killed turns and saves left beside the photo or show goes, off the window's thread.
    tellora::leftover_sweep::start(tellora::leftover_sweep::folderOf(arguments));
    tellora::installProgramServices();
    tellora::AppProps::createInstance(QStringLiteral("zavviewer"));
    tellora::TFoMessenger::getInstance();
    // Building the window reads the first photo's spoken comment through the recorder, so the
    // installed recorder serves this process before that; its registration, which writes the
    // settings, waits until the photo shows.
    tellora::serveInstalledRecorder();
    // The desktop's end (log-out, shut-down, kill, Ctrl+C) ends a take as Stop does, then quits.
    // The window's own close during a take only ends the take (TfoFotoShow2).
    const auto sessionEnd = tellora::TakeEnding::quitOnSessionEnd();
    int result = 0;
    {
        tellora::TfoFotoShow2 window(arguments);
        window.showMaximized();
        // The start-up probe of the benchmarks and tests reports once the first photo shows.
        if (tellora::StartupProbe::enabled())
            QObject::connect(
                window.fotoView, &tellora::FotoImageView::pictureLoaded, &window,
                [&window] { tellora::StartupProbe::install(window.fotoView); }, Qt::SingleShotConnection);
        tellora::registerRecorderOnceShown(window);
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
