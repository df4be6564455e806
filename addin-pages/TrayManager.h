#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "shell/TrayPageAdjustEvent.h"
#include "sounds/IPlaylist.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <functional>
#include <optional>

namespace tellora {

class AbstractPage;
class AbstractPageFactory;
class IZavForm;
class SoundMgrState;
class ZavSkin;

// Decides which page the recorder window's tray shows. It keeps at most two pages: the active
// page, shown, and an alternate page that waits hidden while a take runs and comes back after
// it. Pages are built by the page factories and belong to the window's form; the manager ends
// them only through their release. A take whose preparation ends without a take (the component
// could not be prepared) gives the tray back as it was before the take: the recording page made
// for it goes, and the page it replaced comes back (the page set aside, or a new page of the
// factory of the one released), or the tray closes when it held none. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT TrayManager : public QObject {
    Q_OBJECT
public:
    // Asked to show a help page on the window, once in the session ("record.html").
    using HelpShower = std::function<void(QWidget* owner, const QString& page)>;
    // Opens the help page for owner and answers the help's window, none when it did not open.
    using HelpOpener = std::function<QWidget*(QWidget* owner, const QString& page)>;
    // The shower the window uses with the help window's opener: the help's frame is then moved
    // off the head, so that it never covers the transport the user is about to press.
    static HelpShower helpBesideHead(HelpOpener open);

    // defDimensions: the size the tray opens at.
    TrayManager(IZavForm& owner, TTrayPageAdjustEvent onTrayPageAdjust, QSize defDimensions);
    ~TrayManager() override;

    // The page of the named factory (ignoring case), built and opened; the active page again when
    // it is visible and its class name lies inside the name. An empty name shows the active page
    // again, or on an empty tray builds the folder page in the main program only. None for a
    // name no factory bears; nothing changes then.
    AbstractPage* showTray(const QString& factoryClass);
    // Ends the active page, brings the alternate page forward and closes the tray.
    void hideTray();
    // Puts the recording page into the tray; the help on recording follows once the take has
    // started (recording or waiting paused).
    void showRecordingPage();
    // The options page, only on an empty tray.
    void showAudioSetupPage();
    AbstractPage* getRecordingPage() const;
    AbstractPage* getActivePage() const { return fActivePage; }
    AbstractPage* getAlternatePage() const { return fAlternatePage; }
    bool isModal() const;
    void executeAction(int actionId);
    void onContextPopup(QObject* sender, QPoint mousePos, bool& handled);
    // The window's playlist events.
    void OnSelectedItemChanged(IPlaylist* sender);
    void OnContentChanged(IPlaylist*) { }
    void notifyMicLevel(double level);
    // A recording phase other than the five the manager knows raises "Invalide state: ".
    void onStateChanged(SoundMgrState* newState);
    void skinChanged(const ZavSkin* oldSkin, const ZavSkin& newSkin);
    // The window's texts have a new size: its pages fit theirs.
    void fitTexts();
    void playlistChanged(const IPlaylistPtr& newPlayList, const QString& pageClassname);

    // For tests: how the help page is shown (the help window by default).
    void setHelpShower(HelpShower shower) { fShowHelp = std::move(shower); }

private:
    // The factory's page, which remembers the factory.
    AbstractPage* buildPage(AbstractPageFactory& factory);
    // The recording page made for a take that never began goes; the tray shows what it showed
    // before.
    void giveBackTrayOfTakeNotBegun();
    void closeActivePage();
    void releaseAlternatePage();
    bool swapPages();
    void onRecordingPhase(SoundMgrState* state);
    // The help asked for by showRecordingPage, once state shows the take has started; a take
    // that ends before drops it.
    void showPendingHelp(SoundMgrState* state);
    void adjust(bool trayOpen, int newWidth, int newHeight);
    void reactivateIfPlayList(AbstractPage* page);

    IZavForm& fOwner;
    bool fReleasingActivePage = false;
    QPointer<AbstractPage> fActivePage;
    QPointer<AbstractPage> fAlternatePage;
    QSize fDimensions;
    TTrayPageAdjustEvent fOnTrayPageAdjust;
    HelpShower fShowHelp;
    bool fHelpPending = false;
    // While the recording page made for a take being prepared shows: the factory of the page it
    // released (empty when it released none). None once the take has begun.
    std::optional<QString> fPageBeforeTake;
    // The state the tray was told last.
    SoundMgrState* fLastState = nullptr;
};

} // namespace tellora
