#include "addin/TAddInModule.h"

#include "addin/ControlWindow.h"
#include "addin/DocumentWrapper.h"
#include "addin/EmailWrapper.h"
#include "addin/ExcelStore.h"
#include "addin/ExplorerWrapper.h"
#include "addin/InspectorWrapper.h"
#include "addin/OfficeCallCheck.h"
#include "addin/OutlookStore.h"
#include "addin/PowerStore.h"
#include "addin/SheetWrapper.h"
#include "addin/SlideWrapper.h"
#include "addin/WordStore.h"
#include "addin/ZavForMSOIdentifiers.h"
#include "common/AppProps.h"
#include "common/IDirectoryInfo.h"
#include "common/LogMgr.h"
#include "common/ProgramStarts.h"
#include "common/RecorderWindowHooks.h"
#include "common/SharedCodeVariant.h"
#include "common/SystemInfo.h"
#include "common/TFoMessenger.h"
#include "common/UserDialogs.h"
#include "platform/office/pack/Registration.h"
#include "platform/registry/Registry.h"
#include "shell/Startup.h"
#include "shell/StartupResources.h"
#include "shell/TfoMainSquare.h"
#include "shell/TopMenuTables.h"
#include "shell/UpdateCheck.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrState.h"
#include "sounds/SoundTrackFactory.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "wizards/ProgramServices.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>
#include <unistd.h>

namespace tellora::addin {

using platform::com::ComBstr;
using platform::com::ComPtr;
using platform::registry::Hive;
using platform::registry::Registry;

namespace {

TAddInModule* gCurrentModule = nullptr;

struct HostStart {
    LONG type;
    const char* name; // names the log file
    const char* settingsModule;
    const char* workingFolder; // empty: none
    const char* logLine;
};

// The settings module of a spreadsheet host is not given by the design; it gets one of its own
// like the other hosts.
constexpr HostStart kHosts[] = {
    { ohtExcel, "Excel", "mso-excel", "Excel", "Application is: EXCEL" },
    { ohtWord, "Word", "mso-word", "Word", "Application is: WORD" },
    { ohtOutlook, "Outlook", "mso-outlook", "Outlook", "Application is: Outlook" },
    { ohtPowerPoint, "PowerPoint", "mso-powerpoint", "", "Application is: POWERPOINT" },
};

const HostStart* hostStart(LONG type)
{
    for (const HostStart& host : kHosts)
        if (host.type == type)
            return &host;
    return nullptr;
}

QString hostName(LONG type)
{
    if (const HostStart* host = hostStart(type))
        return QLatin1String(host->name);
    return type == 4 ? QStringLiteral("Access") : type == 5 ? QStringLiteral("MS Project") : QString();
}

std::string buttonPicture(const char* name)
{
    return (
        SystemInfo::getProgramFilesFolder()->FullName() + QStringLiteral("/images/") + QLatin1String(name))
        .toStdString();
}

} // namespace

TAddInModule::TAddInModule()
{
    timerCheckSynchronize.setInterval(250);
    QObject::connect(&timerCheckSynchronize, &QTimer::timeout, [this] { timerCheckSynchronizeTimer(); });
    // A new inspector's window is complete only once the mail program is back in its loop.
    timerOutlookInspector.setInterval(250);
    timerOutlookInspector.setSingleShot(true);
    QObject::connect(&timerOutlookInspector, &QTimer::timeout, [this] {
        log->debug(QStringLiteral("timerInspectorOutlook fired"));
        showNewInspector();
    });

    // The buttons' faces, drawn by the build into the install folder's images.
    const std::string icon = buttonPicture("tellora_button_16.png");
    const std::string glyph = buttonPicture("tellora_button_32.png");
    addCommandBar({ "Tellora", msoBarTop, { ohtExcel, ohtWord },
        { { "test", kBarMurmexTag, "Launch the Tellora Controlpanel", false,
            [this] { barMurmexWordControls0Click(); }, icon } } });
    addCommandBar({ "Tellora For Outlook Emails", msoBarTop, { ohtOutlook },
        { { "", kBarInspectorTag, "Launch Tellora", true, [this] { launchOutlookControlPanelForInspector(); },
            icon } } });
    addCommandBar({ "Tellora Explorer", msoBarTop, { ohtOutlook },
        { { "", kBarExplorerTag, "Launch Tellora", true, [this] { launchOutlookControlPanel(); }, icon } } });

    const auto ribbon = [glyph](const char* context, const char* tab, const char* idMso, const char* group,
                            const char* button, std::function<void()> onClick) {
        return platform::office::pack::RibbonTabDescriptor { context, idMso[0] ? "" : tab, idMso, "Z-A-V",
            { { group, "Z-A-V", { { button, "Tellora", true, std::move(onClick), glyph } } } } };
    };
    addRibbonTab(ribbon("Microsoft.Word.Document", kRibbonZavTab, "", kRibbonZavGroup, kRibbonZavButton,
        [this] { barMurmexWordControls0Click(); }));
    addRibbonTab(ribbon("Microsoft.Outlook.Mail.Compose", kRibbonNewMailTab, "TabNewMailMessage",
        kRibbonNewMailGroup, kRibbonNewMailButton, [this] { launchOutlookControlPanelForInspector(); }));
    addRibbonTab(ribbon("Microsoft.Outlook.Mail.Read", kRibbonMailReadTab, "TabReadMessage",
        kRibbonMailReadGroup, kRibbonMailReadButton, [this] { launchOutlookControlPanelForInspector(); }));
}

TAddInModule::~TAddInModule()
{
    if (workerCountHook() == this)
        installWorkerCountHook(nullptr);
    if (gCurrentModule == this)
        gCurrentModule = nullptr;
}

TAddInModule* TAddInModule::currentAddInModule()
{
    return gCurrentModule;
}

// --- start-up -------------------------------------------------------------------------------

void TAddInModule::onAddInInitialize()
{
    // The shared code behaves as the add-in's build from the first call on.
    setSharedCodeVariant(SharedCodeVariant::AddIn);
    removeStaleControls();
    gCurrentModule = this;
    fCurrentSlideId = INT_MAX;
    fSessionEnding = false;
    installWorkerCountHook(this);
    // What a program's main installs: Qt dialogs, the wizard launcher, the translation.
    installProgramServices();

    const HostStart* host = hostStart(hostType());
    if (host)
        AppProps::createInstance(QLatin1String(host->settingsModule));
    Startup::initializeVoiceDir();
    // Takes of the suite's programs that did not end (an office program's session that ended
    // without a save among them) go into the voice-message folder, beside the office program.
    fRecovery = UnfinishedTakes::recoverBesideWindow();
    StartupResources::initializeResources();
    createPageFactories();
    setNoHints(true);
    LogMgr::initializeLogging(hostName(hostType()));
    log = TLogger::getLogger(QStringLiteral("TTellora_MSO"));
    log->info(QStringLiteral("Initializing add-in module"));
    fDebugging = TLogger::getRootLogger()->level() == LogLevel::Debug;
    initHost();
    adviseApplicationEvents([this](DISPID dispId, const VARIANT* arguments, UINT count) {
        handleApplicationEvent(dispId, arguments, count);
        return S_OK;
    });
}

// In a command-bar office program the pack keeps the bar's controls under its key; when the
// host lost the button, the key goes so that the bar is built anew.
void TAddInModule::removeStaleControls()
{
    if (hostType() == ohtOutlook)
        return;
    ComBstr version;
    checkOfficeCall(hostApplication()->get_Version(version.out()), "Application.Version");
    if (QString::fromStdString(version.toUtf8()).section(u'.', 0, 0).toInt() >= 12)
        return; // the ribbon
    const std::string controls
        = platform::office::pack::addInKeyPath(hostName(hostType()).toStdString(), kProgId) + "\\Controls";
    if (!Registry::keyExists(Hive::CurrentUser, controls))
        return;
    ComPtr<ICommandBars> bars;
    checkOfficeCall(hostApplication()->get_CommandBars(bars.put()), "Application.CommandBars");
    ComPtr<ICommandBarButton> button;
    checkOfficeCall(bars->FindControl(ComBstr(std::string_view(kBarMurmexTag)).get(), button.put()),
        "CommandBars.FindControl");
    if (!button)
        Registry::deleteKeyTree(Hive::CurrentUser, controls);
}

void TAddInModule::initHost()
{
    const HostStart* host = hostStart(hostType());
    if (!host)
        return;
    // The word processor keeps its sounds in comments; the other hosts' stores come with their
    // own playlists.
    if (host->type == ohtWord)
        fSoundTrackFactory = std::make_unique<WordFactory>();
    else if (host->type == ohtOutlook)
        fSoundTrackFactory = std::make_unique<OutlookFactory>();
    else if (host->type == ohtPowerPoint)
        initPowerPoint();
    else if (host->type == ohtExcel)
        initExcel();
    if (host->workingFolder[0]) {
        const QString sub
            = QStringLiteral("Tellora/%1/%2").arg(QLatin1String(host->workingFolder)).arg(::getpid());
        fWorkingFolder = SystemInfo::getWorkingDir(sub)->FullName();
    }
    log->info(QLatin1String(host->logLine));
}

void TAddInModule::initPowerPoint()
{
    fSoundTrackFactory = std::make_unique<PowerFactory>();
}

// A plain factory over the spreadsheet's store: notes carry no sound identifier.
void TAddInModule::initExcel()
{
    fSoundTrackFactory = std::make_unique<SoundTrackFactory>(std::make_shared<ExcelStore>());
}

void TAddInModule::onAddInStartupComplete()
{
    fInvisibleForm = new QWidget;
    fInvisibleForm->setObjectName(QStringLiteral("TInvisibleForm"));
    setOwnerComponent(fInvisibleForm);
    UpdateCheck::onStart();
}

void TAddInModule::onError(const std::exception& error, bool& handled)
{
    if (log)
        log->error(QStringLiteral("adxComAddInModuleError:") + QString::fromUtf8(error.what()));
    handled = false;
}

// --- shut-down ------------------------------------------------------------------------------

void TAddInModule::onAddInBeginShutdown()
{
    fRecovery.reset();
    if (AppProps* props = AppProps::getInstance())
        props->showMapiThreadWarning();
    if (fInvisibleForm) {
        try {
            setOwnerComponent(nullptr);
            delete fInvisibleForm.data();
            fInvisibleForm = nullptr;
            freeSoundManagerWhenIdle();
            QCoreApplication::processEvents();
        } catch (...) {
        }
    }
    if (fCheckSynchClientCount.load() > 0 && log)
        log->warn(QStringLiteral("CheckSynchronize timer still active. fCheckSyncClientCount is: ")
            + QString::number(fCheckSynchClientCount.load()));
    // Nobody saves the documents the takes went into: the takes are kept where the next start of
    // the suite finds them, now that the last one has been stored and before the working folder
    // goes with the module.
    if (fSessionEnding) {
        if (log)
            log->info(QStringLiteral("Session ends: keeping the stored takes for the next start"));
        TakeJournal::keepStoredTakesForNextStart();
    } else {
        // The office program asked about every document before its add-ins shut down.
        TakeJournal::dropStoredTakes();
    }
}

// The document, workbook, presentation or mail (item) was written to its file: the takes stored
// into it that it still holds are the user's file's now, and the journal lets go of them (a
// session that ends later keeps none of them for the next start).
void TAddInModule::takesSaved(IUnknown* item)
{
    QStringList saved;
    if (auto* word = dynamic_cast<WordFactory*>(fSoundTrackFactory.get()))
        saved = word->wordStore()->takeSavedTakes();
    else if (const auto excel = fSoundTrackFactory
            ? std::dynamic_pointer_cast<ExcelStore>(fSoundTrackFactory->getStore())
            : nullptr)
        saved = excel->takeSavedTakes();
    ComPtr<IMailItem> mail;
    if (item && SUCCEEDED(item->QueryInterface(IMailItem::iid, mail.putVoid())))
        saved = EmailWrapper::filesHeldBy(mail.get());
    for (const QString& file : std::as_const(saved))
        TakeJournal::takeSavedInDocument(file);
}

// A take that still runs ends as Stop ends it, and the wait lasts until it has been converted and
// stored, at most kShutdownIdleWaitMs; true when nothing plays or records any more.
bool TAddInModule::endTakeAndWait()
{
    SoundMgr* manager = SoundMgr::getLiveInstance();
    if (!manager)
        return true;
    if (!manager->State()->isIdle())
        manager->stop();
    // The loop sleeps between two askings until an event comes, at the latest 20 ms later: the
    // conversion the wait is for gets the processor.
    const QDeadlineTimer deadline(kShutdownIdleWaitMs);
    QTimer wake;
    wake.start(20);
    while (!SoundMgr::isIdleNow() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (SoundMgr::isIdleNow())
        return true;
    if (log)
        log->warn(QStringLiteral("The recording did not end"));
    return false;
}

// Freeing the sound manager releases the recorder component. A take that still runs is stopped
// first, as closing the control window does, and the manager is freed only once the take has
// ended and its file is complete; one that does not end in time is left alive.
void TAddInModule::freeSoundManagerWhenIdle()
{
    if (SoundMgr::getLiveInstance() && endTakeAndWait())
        SoundMgr::freeInstance();
}

// The office program is about to ask whether to save what the control window works on: its take
// is stored first, so that the answer covers it, and the window closes with the document, mail or
// presentation it records into. The module stays: a question the user cancels leaves the office
// window open, and the add-in's buttons open the control window again.
void TAddInModule::endTakeBeforeClose()
{
    if (!ControlWindow::exists() && SoundMgr::isIdleNow())
        return;
    log->info(QStringLiteral("The office window closes: ending the take before the question"));
    endTakeAndWait();
    ControlWindow::closeInstance();
}

void TAddInModule::onAddInFinalize()
{
    if (log)
        log->info(QStringLiteral("Finalizing - COMMON -"));
    fSoundTrackFactory.reset();
    ControlWindow::closeInstance();
    removeWorkingFolder();
    // The messenger carries the recorder's events to the sound manager; it goes after it.
    if (!SoundMgr::getLiveInstance())
        TFoMessenger::freeAndNil();
    timerCheckSynchronize.stop();
    if (workerCountHook() == this)
        installWorkerCountHook(nullptr);
    removeProgramServices();
    if (log)
        log->debug(QStringLiteral("finalizing - DONE"));
    gCurrentModule = nullptr;
}

// --- workers --------------------------------------------------------------------------------

void TAddInModule::startCheckSynchronizeLoop()
{
    // The timer belongs to the main thread: a worker asks for it with a queued call, which
    // arrives before the clean-up the worker queues next.
    if (fCheckSynchClientCount.fetch_add(1) == 0)
        QMetaObject::invokeMethod(
            &timerCheckSynchronize,
            [this] {
                if (fCheckSynchClientCount.load() > 0)
                    timerCheckSynchronize.start();
            },
            Qt::QueuedConnection);
}

void TAddInModule::stopCheckSynchronizeLoop()
{
    int count = fCheckSynchClientCount.load();
    while (count > 0 && !fCheckSynchClientCount.compare_exchange_weak(count, count - 1)) { }
    if (count == 1)
        timerCheckSynchronize.stop();
}

void TAddInModule::timerCheckSynchronizeTimer()
{
    // The workers' clean-ups wait as queued calls; deliver them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// --- host events ----------------------------------------------------------------------------

// The recorder window shows another mail's inspector than the one closing: that window, and a
// take in it, stay.
bool TAddInModule::closingAnotherMail(const VARIANT* arguments, unsigned count)
{
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    const auto playlist
        = window ? std::dynamic_pointer_cast<IOutlookPlayList>(window->getPlayList()) : nullptr;
    IUnknown* closing = count == 1 && arguments[0].vt == VT_UNKNOWN ? arguments[0].punkVal : nullptr;
    return playlist && !playlist->isExplorer() && closing && !playlist->sameBase(closing);
}

void TAddInModule::handleApplicationEvent(DISPID dispId, const VARIANT* arguments, unsigned count)
{
    if (hostType() == ohtOutlook
        && (dispId == kApplicationInspectorBeforeClose || dispId == kApplicationInspectorClose)
        && closingAnotherMail(arguments, count))
        return;
    if (dispId == kApplicationDocumentBeforeClose
        || (hostType() == ohtOutlook && dispId == kApplicationInspectorBeforeClose)) {
        endTakeBeforeClose();
        return;
    }
    if (dispId == kApplicationSessionEnd) {
        log->info(QStringLiteral("The session ends: the documents will not be saved"));
        fSessionEnding = true;
        return;
    }
    if (dispId == kApplicationDocumentSaved
        || (hostType() == ohtOutlook && dispId == kApplicationItemSaved)) {
        takesSaved(count == 1 && arguments[0].vt == VT_UNKNOWN ? arguments[0].punkVal : nullptr);
        return;
    }
    if (hostType() == ohtOutlook) {
        if (dispId == kApplicationNewInspector)
            outlookEventsNewInspector(
                count == 1 && arguments[0].vt == VT_UNKNOWN ? arguments[0].punkVal : nullptr);
        else if (dispId == kApplicationExplorerSelectionChange)
            outlookEventsExplorerSelectionChange();
        else if (dispId == kApplicationExplorerClose || dispId == kApplicationInspectorClose)
            outlookEventsExplorerClose();
        return;
    }
    if (hostType() == ohtPowerPoint) {
        if (dispId == kApplicationPresentationClose)
            ControlWindow::closeInstance();
        else if (dispId == kApplicationSlideSelectionChanged)
            powerPointEventsSlideSelectionChanged(count > 0 ? &arguments[0] : nullptr);
        else if (dispId == kApplicationSlideShowNextSlide)
            powerPointEventsSlideShowNextSlide(count > 0 ? &arguments[0] : nullptr);
        return;
    }
    if (hostType() == ohtExcel
        && (dispId == kApplicationSheetActivate || dispId == kApplicationSheetSelectionChange)) {
        excelEventsSheetActivate();
        return;
    }
    if (hostType() != ohtWord)
        return;
    if (dispId == kApplicationQuit)
        wordEventsQuit();
    else if (dispId == kApplicationWindowActivate)
        wordEventsWindowActivate();
}

void TAddInModule::wordEventsQuit()
{
    log->info(QStringLiteral("Finalizing - WORD"));
    // At the session's end the takes stored into the documents are kept from the working folder
    // first, at begin shut-down; the folder goes at finalize.
    if (!fSessionEnding)
        removeWorkingFolder();
}

// Takes, received attachments and decoded notes are only working copies: what the process leaves
// would pile up and push the names of later takes aside. A take that has not ended yet still
// writes there and is stored from there, so the folder then stays. Links inside are removed, not
// followed.
void TAddInModule::removeWorkingFolder()
{
    if (!fWorkingFolder.isEmpty() && (!SoundMgr::getLiveInstance() || SoundMgr::isIdleNow()))
        QDir(fWorkingFolder).removeRecursively();
}

// Word edits a mail in a document whose "Envelope" bar shows: then the mail bar stands in for
// the document bar.
void TAddInModule::wordEventsWindowActivate()
{
    try {
        ComPtr<ICommandBars> bars;
        checkOfficeCall(hostApplication()->get_CommandBars(bars.put()), "Application.CommandBars");
        const auto bar = [&](const char* name) {
            ComPtr<ICommandBar> found;
            bars->Item(ComBstr(std::string_view(name)).get(), found.put());
            return found;
        };
        VARIANT_BOOL visible = VARIANT_FALSE;
        const ComPtr<ICommandBar> envelope = bar("Envelope");
        const bool mail = envelope && SUCCEEDED(envelope->get_Visible(&visible)) && visible == VARIANT_TRUE;
        if (const ComPtr<ICommandBar> murmex = bar("Tellora"))
            murmex->put_Visible(mail ? VARIANT_FALSE : VARIANT_TRUE);
        if (const ComPtr<ICommandBar> inspector = bar("Tellora For Outlook Emails"))
            inspector->put_Visible(mail ? VARIANT_TRUE : VARIANT_FALSE);
    } catch (...) {
    }
}

// Another sheet or another cell: an open control window follows it.
void TAddInModule::excelEventsSheetActivate()
{
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    if (!window)
        return;
    log->debug(QStringLiteral("sheet activate"));
    try {
        auto sheet = std::dynamic_pointer_cast<ISheetWrapper>(window->getPlayList());
        if (!sheet) {
            sheet = std::make_shared<SheetWrapper>(fSoundTrackFactory.get());
            window->setPlayList(sheet);
        }
        sheet->selectionChange();
    } catch (const std::exception& error) {
        log->warn(QStringLiteral("sheet activate: ignored error ") + QString::fromUtf8(error.what()));
    }
}

void TAddInModule::barMurmexWordControls0Click()
{
    static const char* const texts[] = { "Excel Controlpanel launched ", "Word Controlpanel launched ",
        nullptr, "PowerPoint Controlpanel launched " };
    const LONG type = hostType();
    if (type == ohtWord) {
        launchWordControlPanel();
        return;
    }
    if (type == ohtOutlook) {
        launchOutlookControlPanel();
        return;
    }
    if (type == ohtPowerPoint) {
        launchPowerPointControlPanel();
        return;
    }
    if (type == ohtExcel) {
        launchExcelControlPanel();
        return;
    }
    launchControlPanel(type >= 0 && type <= 3 ? texts[type] : nullptr);
}

// Without an open document the button does nothing.
void TAddInModule::launchWordControlPanel()
{
    log->warn(QStringLiteral("Word Controlpanel launched "));
    try {
        auto* factory = dynamic_cast<WordFactory*>(fSoundTrackFactory.get());
        if (!factory || !factory->wordStore()->activeDocument())
            return;
        newSoundDialog(std::make_shared<DocumentWrapper>(factory));
    } catch (const std::exception& error) {
        log->warn(
            QStringLiteral(".launchWordControlPanel: ignored error ") + QString::fromUtf8(error.what()));
    }
}

// The presentation program has no bar or ribbon of ours: this runs as such a button would, over
// the slide last selected; without one it beeps.
void TAddInModule::launchPowerPointControlPanel()
{
    log->warn(QStringLiteral("PowerPoint Controlpanel launched "));
    const auto wrapper = SlideWrapper::getSlideWrapperForId(fCurrentSlideId);
    if (!wrapper) {
        UserDialogs::instance()->beep();
        return;
    }
    if (ControlWindow::exists())
        return;
    newSoundDialog(wrapper);
    // The window did open: the note about repainting is for the log, not an error to show.
    log->warn(QStringLiteral(
        "If you want to use PowerPoint, please add RepaintWhenActivated to the form (668031)"));
}

// The window's old playlist may be the one whose step raised the event: it is let go only once
// the event loop runs again.
void TAddInModule::showSlidePlaylist(const IPlaylistPtr& playList)
{
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    if (!window)
        return;
    IPlaylistPtr previous = window->getPlayList();
    window->setPlayList(playList);
    QMetaObject::invokeMethod(
        window, [previous = std::move(previous)] {}, Qt::QueuedConnection);
}

namespace {

void stopSoundManagerWhenBusy()
{
    if (SoundMgr* manager = SoundMgr::getLiveInstance())
        if (!manager->State()->isIdle())
            manager->stop();
}

template <class I> ComPtr<I> objectOf(const VARIANT* argument)
{
    ComPtr<I> object;
    if (argument && argument->vt == VT_UNKNOWN && argument->punkVal)
        argument->punkVal->QueryInterface(I::iid, object.putVoid());
    return object;
}

} // namespace

void TAddInModule::powerPointEventsSlideSelectionChanged(const VARIANT* range)
{
    const ComPtr<IPowerSlideRange> slides = objectOf<IPowerSlideRange>(range);
    if (!ControlWindow::exists()) {
        fCurrentSlideId = SlideWrapper::getSlideIdFromRange(slides.get());
        return;
    }
    stopSoundManagerWhenBusy();
    const auto wrapper = SlideWrapper::getSlideFromRange(slides.get());
    if (!wrapper) {
        fCurrentSlideId = INT_MAX;
        log->warn(QStringLiteral("problem retrieving slide wrapper"));
        ControlWindow::closeInstance();
        return;
    }
    fCurrentSlideId = wrapper->getSlideId();
    showSlidePlaylist(wrapper);
}

void TAddInModule::powerPointEventsSlideShowNextSlide(const VARIANT* window)
{
    if (!ControlWindow::exists())
        return;
    stopSoundManagerWhenBusy();
    try {
        const ComPtr<IPowerSlideShowWindow> show = objectOf<IPowerSlideShowWindow>(window);
        ComPtr<IPowerSlideShowView> view;
        LONG position = 0, count = 0;
        ComPtr<IPowerSlides> slides;
        ComPtr<IPowerSlide> slide;
        const auto presentation = SlideWrapper::activePresentation();
        if (show && SUCCEEDED(show->get_View(view.put())) && view
            && SUCCEEDED(view->get_CurrentShowPosition(&position)) && presentation
            && SUCCEEDED(presentation->get_Slides(slides.put())) && slides
            && SUCCEEDED(slides->get_Count(&count)) && position >= 1 && count >= position
            && SUCCEEDED(slides->Item(position, slide.put())) && slide)
            showSlidePlaylist(std::make_shared<SlideWrapper>(slide.get()));
    } catch (...) {
    }
}

void TAddInModule::launchExcelControlPanel()
{
    log->info(QStringLiteral("Excel Controlpanel launched "));
    try {
        const auto sheet = std::make_shared<SheetWrapper>(fSoundTrackFactory.get());
        sheet->selectionChange();
        newSoundDialog(sheet);
    } catch (const std::exception& error) {
        log->warn(
            QStringLiteral(".launchExcelControlPanel: ignored error ") + QString::fromUtf8(error.what()));
    }
}

// The playlists of the documents, sheets, mails and slides come with each host's own code;
// until then a launch gives a beep and opens nothing.
void TAddInModule::launchControlPanel(const char* logText)
{
    if (log && logText)
        log->warn(QLatin1String(logText));
    UserDialogs::instance()->beep();
}

void TAddInModule::outlookEventsNewInspector(IUnknown* inspector)
{
    log->warn(QStringLiteral("New inspector opened"));
    ComPtr<IMailInspector> opened;
    if (inspector)
        inspector->QueryInterface(IMailInspector::iid, opened.putVoid());
    if (InspectorWrapper::recordOnOpen() || InspectorWrapper::hasAudioMessage(opened.get())) {
        fNewInspector = opened;
        timerOutlookInspector.start();
    }
}

void TAddInModule::outlookEventsExplorerSelectionChange()
{
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    if (!window)
        return;
    const auto playlist = std::dynamic_pointer_cast<IOutlookPlayList>(window->getPlayList());
    if (!playlist || !playlist->isExplorer())
        return;
    ComPtr<IOutlookApplication> outlook;
    ComPtr<IMailExplorer> explorer;
    if (SUCCEEDED(hostApplication()->QueryInterface(IOutlookApplication::iid, outlook.putVoid()))
        && outlook->ActiveExplorer(explorer.put()) == S_OK && playlist->sameBase(explorer.get())) {
        SoundMgr::getInstance().stop();
        window->setPlayList(
            ExplorerWrapper::getActiveExplorerWrapper(hostApplication(), fSoundTrackFactory.get()));
        return;
    }
    log->info(QStringLiteral("closing control panel and reopening it for this explorer"));
    ControlWindow::closeInstance();
    launchOutlookControlPanel();
}

void TAddInModule::outlookEventsExplorerClose()
{
    log->debug(QStringLiteral("OutlookEventsExplorer/Inspector close"));
    ControlWindow::closeInstance();
}

void TAddInModule::launchOutlookControlPanel()
{
    try {
        ControlWindow::closeInstance();
        newSoundDialog(
            ExplorerWrapper::getActiveExplorerWrapper(hostApplication(), fSoundTrackFactory.get()));
    } catch (const std::exception& error) {
        log->warn(QStringLiteral(".Controls0Click: ignored error ") + QString::fromUtf8(error.what()));
    }
}

namespace {

bool takeUnderWay()
{
    SoundMgr* manager = SoundMgr::getLiveInstance();
    return manager && manager->State() && manager->State()->isInTake();
}

} // namespace

void TAddInModule::showNewInspector()
{
    // A take runs until its user stops it: a mail with a recording opened meanwhile (a draft or a
    // received mail) gets the window once the take has ended, when it is still open then.
    if (!InspectorWrapper::recordOnOpen() && takeUnderWay()) {
        if (!fNewInspectorWaits)
            log->info(QStringLiteral("A take runs: the new inspector's window waits for its end"));
        fNewInspectorWaits = true;
        timerOutlookInspector.start();
        return;
    }
    ComPtr<IMailInspector> inspector = std::exchange(fNewInspector, nullptr);
    if (std::exchange(fNewInspectorWaits, false)) {
        if (!InspectorWrapper::hasAudioMessage(inspector.get()))
            return;
    } else {
        inspector = nullptr;
        ComPtr<IOutlookApplication> outlook;
        if (FAILED(hostApplication()->QueryInterface(IOutlookApplication::iid, outlook.putVoid()))
            || outlook->ActiveInspector(inspector.put()) != S_OK)
            inspector = nullptr;
    }
    // The user may have opened the window over the new inspector already, through its button
    // before the timer ran: that window stays as the user left it (its photos shown, a take
    // running), rather than be closed and opened again.
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    const auto playlist
        = window ? std::dynamic_pointer_cast<IOutlookPlayList>(window->getPlayList()) : nullptr;
    if (playlist && !playlist->isExplorer() && !InspectorWrapper::recordOnOpen() && inspector
        && playlist->sameBase(inspector.get()))
        return;
    launchOutlookControlPanelForInspector(inspector.get());
}

void TAddInModule::launchOutlookControlPanelForInspector(IMailInspector* inspector)
{
    log->warn(QStringLiteral("Inspector launched "));
    try {
        ControlWindow::closeInstance();
        const auto playlist = inspector
            ? std::make_shared<InspectorWrapper>(inspector, fSoundTrackFactory.get())
            : InspectorWrapper::getActiveInspectorWrapper(hostApplication(), fSoundTrackFactory.get());
        newSoundDialog(playlist);
        if (InspectorWrapper::recordOnOpen()) {
            InspectorWrapper::setRecordOnOpen(false);
            if (playlist)
                playlist->doRecord(false);
        }
    } catch (const std::exception& error) {
        log->warn(QStringLiteral(".launchOutlookControlPanelForInspector: ignored error ")
            + QString::fromUtf8(error.what()));
    }
}

int TAddInModule::outlookVersionOf(const QString& versionText)
{
    bool ok = false;
    const int major = versionText.left(2).toInt(&ok);
    return ok ? major : 0;
}

int TAddInModule::getOutlookVersion()
{
    ComBstr version;
    checkOfficeCall(hostApplication()->get_Version(version.out()), "Application.Version");
    return outlookVersionOf(QString::fromStdString(version.toUtf8()));
}

TfoMainSquare* TAddInModule::newSoundDialog(const IPlaylistPtr& playList)
{
    QWidget* parent = QApplication::activeWindow();
    if (parent)
        log->info(QStringLiteral("newSoundDialog for Window.title: ") + parent->windowTitle());
    else
        log->warn(QStringLiteral("newSoundDialog - but: unable to find parent window"));
    const bool document = playList && playList->getClassName() == QLatin1String("DocumentWrapper");
    return ControlWindow::open(parent, document ? tvMsoWord : tvMsoOutlook, playList);
}

} // namespace tellora::addin
