#pragma once

#include "addin/ZavForMSOIdentifiers.h"
#include "common/TLogger.h"
#include "common/WorkerCountHook.h"
#include "platform/office/om/MailInterfaces.h"
#include "platform/office/pack/AddInModule.h"
#include "sounds/IPlaylist.h"
#include "sounds/takes/UnfinishedTakes.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>

namespace tellora {
class TfoMainSquare;
class SoundTrackFactory;
} // namespace tellora

namespace tellora::addin {

// The add-in's module, what the office program talks to: it starts the suite's shared code
// inside the host (settings, voice folder, first-run settings, logging, page factories), puts
// its command bars and ribbon buttons into the host, opens the control window over the office
// window and shuts all of it down again.
//
// Worker threads end with a clean-up on the main thread. The module counts each ending worker
// in (any thread) and out (main thread); while one is counted in, a 250 ms timer delivers the
// queued clean-ups, since the office program's loop is not ours to rely on.
class TAddInModule : public platform::office::pack::AddInModule, private WorkerCountHook {
public:
    TAddInModule();
    ~TAddInModule() override;

    // The running module: set first at initialise, cleared at finalise.
    static TAddInModule* currentAddInModule();

    // Count one ending worker in (on its thread) or out (in its clean-up, on the main thread).
    void startCheckSynchronizeLoop();
    void stopCheckSynchronizeLoop();
    int checkSynchClientCount() const { return fCheckSynchClientCount.load(); }
    bool checkSynchronizeTimerActive() const { return timerCheckSynchronize.isActive(); }

    // The major version of the mail program: the first two characters of Application.Version as
    // a number, 0 when they are not one ("9.0" reads as 0).
    static int outlookVersionOf(const QString& versionText);
    int getOutlookVersion();

    // Opens the control window over the active window with the playlist: the word processor's
    // top menu for a document playlist, the mail variant for every other.
    TfoMainSquare* newSoundDialog(const IPlaylistPtr& playList);

    // The host's sound-track factory (the word processor's makes sounds kept in comments).
    SoundTrackFactory* TrackFactory() const { return fSoundTrackFactory.get(); }
    bool debugging() const { return fDebugging; }
    int currentSlideId() const { return fCurrentSlideId; }
    // The working folder of this host process: <temp>/Tellora-<uid>/<Host>/<pid>. Each process
    // has its own, so that quitting one office program never empties a folder another one
    // records into; it goes when the add-in ends (the word processor's already when it quits).
    // Empty for hosts without one.
    QString workingFolder() const { return fWorkingFolder; }

    // The host's click on the add-in's button (bar or ribbon).
    void barMurmexWordControls0Click();
    // The mail program's launches: over the explorer's selected mail, and over the mail of the
    // inspector in front (which starts the take a mail playlist asked for when it opened it).
    void launchOutlookControlPanel();
    // inspector: that one's mail rather than the one in front.
    void launchOutlookControlPanelForInspector(IMailInspector* inspector = nullptr);
    // Waiting to open the control window over a newly opened inspector.
    bool outlookInspectorTimerActive() const { return timerOutlookInspector.isActive(); }
    // A mail with a recording opened during a take: its window opens once the take has ended.
    bool newInspectorWaitsForTake() const { return fNewInspectorWaits; }

protected:
    void onAddInInitialize() override;
    void onAddInStartupComplete() override;
    void onAddInBeginShutdown() override;
    void onAddInFinalize() override;
    void onError(const std::exception& error, bool& handled) override;

private:
    void countIn() override { startCheckSynchronizeLoop(); }
    void countOut() override { stopCheckSynchronizeLoop(); }

    void removeStaleControls();
    void initHost();
    void handleApplicationEvent(DISPID dispId, const VARIANT* arguments, unsigned count);
    bool closingAnotherMail(const VARIANT* arguments, unsigned count);
    void wordEventsQuit();
    void removeWorkingFolder();
    void wordEventsWindowActivate();
    void launchControlPanel(const char* logText);
    void launchWordControlPanel();
    void outlookEventsNewInspector(IUnknown* inspector);
    // The window over the inspector that opened last, once it is complete.
    void showNewInspector();
    void outlookEventsExplorerSelectionChange();
    void outlookEventsExplorerClose();
    void initPowerPoint();
    void launchPowerPointControlPanel();
    void powerPointEventsSlideSelectionChanged(const VARIANT* range);
    void powerPointEventsSlideShowNextSlide(const VARIANT* window);
    void showSlidePlaylist(const IPlaylistPtr& playList);
    void initExcel();
    void launchExcelControlPanel();
    void excelEventsSheetActivate();
    void timerCheckSynchronizeTimer();
    bool endTakeAndWait();
    void freeSoundManagerWhenIdle();
    void endTakeBeforeClose();
    void takesSaved(IUnknown* item);

    // Field order as the module's state: the counter is touched from worker threads.
    std::atomic<int> fCheckSynchClientCount { 0 };
    bool fDebugging = false;
    TLogger* log = nullptr;
    std::unique_ptr<SoundTrackFactory> fSoundTrackFactory;
    int fCurrentSlideId = INT_MAX;
    // The host said the desktop's session ends it: nothing it holds will be saved.
    bool fSessionEnding = false;

    QTimer timerCheckSynchronize;
    QTimer timerOutlookInspector;
    // The inspector that opened last with a recording, and whether it waits for a take to end.
    platform::com::ComPtr<IMailInspector> fNewInspector;
    bool fNewInspectorWaits = false;
    QPointer<QWidget> fInvisibleForm;
    QString fWorkingFolder;
    // Takes the suite's programs did not finish, recovered beside the office program's window.
    std::unique_ptr<UnfinishedTakes::Beside> fRecovery;
};

// The add-in's own interface, declared by its type library with no members of its own.
class ITellora_MSO : public IUnknown {
public:
    static constexpr IID iid = IID_ITellora_MSO;

protected:
    ~ITellora_MSO() = default;
};

// The coclass: the module as the class factory makes it, answering for ITellora_MSO too.
class TTellora_MSO final : public TAddInModule, public ITellora_MSO {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return TAddInModule::QueryInterface(riid, object);
    }
    ULONG AddRef() override { return TAddInModule::AddRef(); }
    ULONG Release() override { return TAddInModule::Release(); }

protected:
    void* findInterface(REFIID riid) override
    {
        return riid == ITellora_MSO::iid ? static_cast<ITellora_MSO*>(this)
                                         : TAddInModule::findInterface(riid);
    }
};

// How long begin shut-down, or a window's close before its question, waits for a stopped take to
// end (be converted and stored).
inline constexpr int kShutdownIdleWaitMs = 10000;

} // namespace tellora::addin
