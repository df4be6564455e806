/*
 * Runs the recorder's main window: a top menu, a transport, a strip of two panel headers, and a
 * photo frame, file list and transcription panel that are created when first needed. Keys and
 * posted messages become action numbers that executeAction carries out. A selection in the
 * playlist goes through onSelectedItemChanged to the sound manager and then to the frames, and the
 * manager's state changes come back through onSoundStateChanged. FormResize and togglePanel place
 * the frames from heights read off the widgets, so the order of moving, hiding and resizing
 * matters. The destructor undoes the subscriptions made by the constructor and setPlayList.
 */
#include "shell/TfoMainSquare.h"

#include "common/SharedCodeVariant.h"

#include "common/AppProps.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ProgramStarts.h"
#include "common/SoundFiles.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "common/WindowMessageEvent.h"
#include "shell/InstanceHandOver.h"
#include "shell/RecordingStateDisplay.h"
#include "shell/ReportFailures.h"
#include "shell/ShellLook.h"
#include "shell/Startup.h"
#include "shell/TakeEnding.h"
#include "shell/TfrDirectoryList.h"
#include "shell/TfrFoto.h"
#include "shell/TfrSoundRecMain.h"
#include "shell/TfrTopMenu.h"
#include "shell/TfrTranscribe.h"
#include "shell/TopMenuTables.h"
#include "shell/TriangleArrow.h"
#include "shell/UpdateCheck.h"
#include "shell/controls/WindowPlacement.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IDirectoryPlayList.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundMgrState.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackList.h"
#include "sounds/WizardLauncher.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>
#include <utility>

namespace tellora {

namespace {

// Used both to place the strip and as the strip height given to the layout functions, so the two
// agree.
constexpr int kStripHeight = 18;
constexpr int kTopMenuHeight = 92;

// The closed panel's arrow (pointing down) and the open one's (pointing up), drawn in white.
QPixmap expandArrow(bool open)
{
    return triangleArrow(13, Qt::white, open);
}

// The headers are plain labels without a click signal: the window's eventFilter turns mouse
// releases and keys on them into togglePanel. The background must be filled automatically, or the
// palette colour set here and changed by setPanelHeader would not be painted.
QLabel* panelHeader(QWidget* parent, const char* name)
{
    auto* header = new QLabel(parent);
    header->setObjectName(QString::fromLatin1(name));
    header->setAutoFillBackground(true);
    header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = parent->font();
    bold.setBold(true);
    header->setFont(bold);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, ShellLook::kBlue);
    pal.setColor(QPalette::WindowText, Qt::white);
    header->setPalette(pal);
    header->setCursor(Qt::PointingHandCursor);
    // Reached by Tab, so that every panel opens by keys; it shows when it has them.
    header->setFocusPolicy(Qt::TabFocus);
    header->setStyleSheet(QStringLiteral("QLabel:focus { border: 1px dotted white; }"));
    return header;
}

// A null widget gives false, since qobject_cast passes null through, so with no focus at all the
// Delete key counts as pressed outside a text field.
bool isEditField(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
        || qobject_cast<QAbstractSpinBox*>(w);
}

} // namespace

int wideMenuThreshold()
{
    // The wide menu only where it stands whole, with the margin the menu keeps at its right edge
    // (as at its left): narrower, the narrow menu shows every tile instead of a More tile.
    const TopMenuGeometry g = topMenuGeometry(topMenuTable(tvZavMainWide));
    // If the first tile began at x = 6 and the last ended at 900, the wide menu would need 906
    // pixels. An empty table adds no margin.
    return topMenuRightEdge(tvZavMainWide) + (g.buttons.empty() ? 0 : g.buttons.front().x());
}

TfoMainSquare::TfoMainSquare(const QStringList& arguments, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TfoMainSquare"));
    setFont(ShellLook::formFont());
    // Qt holds back the resize event of a window that has not been shown, so FormResize, which
    // uses frTop and frSoundRec unchecked, does not run before they are created below.
    resize(732, 366);
    setMinimumSize(664, 362);
    // FormCreate
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Inside an office program the window is a control window over the document: a paler
    // background, no file list to open (the Files header shows nothing and takes no clicks), and
    // the module that opens it sets its playlist and top menu.
    const bool addIn = isAddInVariant();
    pal.setColor(QPalette::Window, addIn ? QColor(0xEE, 0xF4, 0xFA) : ShellLook::kWindowBackground);
    setPalette(pal);

    frTop = new TfrTopMenu(this, this);
    frTop->setGeometry(0, 0, 732, kTopMenuHeight);
    frSoundRec = new TfrSoundRecMain(this);
    frSoundRec->setGeometry(0, 107, 732, 160);
    panFilesTranscribe = new QWidget(this);
    panFilesTranscribe->setObjectName(QStringLiteral("panFilesTranscribe"));
    // The strip's y is more than a starting value: FormResize and reservePanelArea read it back
    // from the widget as input for the next layout.
    panFilesTranscribe->setGeometry(0, 313, 735, kStripHeight);
    panFiles = panelHeader(panFilesTranscribe, "panFiles");
    panTranscribe = panelHeader(panFilesTranscribe, "panTranscribe");
    // The arrows are children of the headers, so they move with them, and translate() only has to
    // place them behind the text.
    lblFilesExpand = new QLabel(panFiles);
    lblTranscribeExpand = new QLabel(panTranscribe);
    for (QLabel* l : { lblFilesExpand, lblTranscribeExpand }) {
        l->setPixmap(expandArrow(false));
        l->setGeometry(32, 3, 13, 13);
    }

    // Serves only while there is no photo frame; showFotoFrame deletes it and sets the pointer to
    // null.
    fRecStateDisplay = new RecordingStateDisplay(this, QPoint(220, 100), true, nullptr);
    if (!addIn)
        frTop->initialize(tvZavMain);
    // Must follow the creation of the frames: it reports the current state at once, and
    // onSoundStateChanged uses the transport and the top menu without a null test.
    subscribeToSoundMgr();
    translate();
    if (!addIn)
        openInitialPlayList(arguments);
    // Installed on the application because a key goes to whichever child has the focus, and last,
    // so that no event is filtered while the window is half built.
    qApp->installEventFilter(this);
}

TfoMainSquare::~TfoMainSquare()
{
    // Set first, so that a volume level arriving during the teardown is dropped by onVolumeLevel
    // before it touches a frame.
    fDestroying = true;
    qApp->removeEventFilter(this);
    // The manager may be gone before the window, so the live instance is asked for and tested. The
    // listeners and the level callback hold a bare pointer to this window and have to be taken out
    // while it still exists.
    if (SoundMgr* mgr = SoundMgr::getLiveInstance()) {
        mgr->setOnVolumeLevel(nullptr);
        mgr->StateChangedHandler().removeListener(this, &TfoMainSquare::onSoundStateChanged);
        mgr->SoundModificationHandler().removeListener(this, &TfoMainSquare::onSoundModified);
    }
    if (fPlayList) {
        fPlayList->SelectedItemChangedHandler().removeListener(this, &TfoMainSquare::onSelectedItemChanged);
        fPlayList->ContentChangedHandler().removeListener(this, &TfoMainSquare::onContentChanged);
    }
    // The holder got this pointer without ownership, so it would be left dangling. It is cleared
    // only if it still names this window; another window registered since then stays.
    if (getCurrentZavForm().get() == this)
        setCurrentZavForm(nullptr);
}

void TfoMainSquare::subscribeToSoundMgr()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    mgr.StateChangedHandler().addListener(this, &TfoMainSquare::onSoundStateChanged);
    mgr.setOnVolumeLevel([this](QObject* sender, double level) { onVolumeLevel(sender, level); });
    mgr.SoundModificationHandler().addListener(this, &TfoMainSquare::onSoundModified);
    // The window lives as long as the program: the holder gets a reference that frees nothing.
    // The add-in's control window comes and goes and is never the current host window.
    if (!isAddInVariant())
        setCurrentZavForm(std::shared_ptr<IZavForm>(std::shared_ptr<IZavForm>(), this));
    // The manager already has a state when the window subscribes, and the listener reports only
    // later changes, so the frames are brought up to date by hand.
    onSoundStateChanged(mgr.State());
}

void TfoMainSquare::openInitialPlayList(const QStringList& arguments)
{
    if (!arguments.isEmpty()) {
        IFileInfoPtr file = FileInfo::create(arguments.first());
        // The extension is compared with its dot and without regard to case, so "a.ZAV" matches
        // too. The beep does not end the method; a playlist is still looked for below.
        if (file->Extension().compare(u".zav", Qt::CaseInsensitive) == 0 || isImageFile(file))
            beep();
    }
    IPlaylistPtr playList;
    AppProps* props = AppProps::getInstance();
    // Only the main module looks at the arguments for a playlist. Under another module name, or
    // without AppProps, playList stays null and the voice folder is opened.
    if (props && props->ModuleName() == QLatin1String(AppProps::kMainModule)) {
        setWindowTitle(QStringLiteral("Tellora"));
        playList = Startup::getInitialPlaylist(arguments);
    }
    if (!playList)
        playList = Startup::voiceFolderPlayList();
    setPlayList(playList);
}

void TfoMainSquare::setAutoPlayManager(AutoPlayer*)
{
    throw Exception(QStringLiteral("not implemented"));
}
QObject* TfoMainSquare::getSkin()
{
    throw Exception(QStringLiteral("Not implemented"));
}
void TfoMainSquare::setSkin(QObject*)
{
    throw Exception(QStringLiteral("Not implemented"));
}
QObject* TfoMainSquare::getTrayManagerUntyped()
{
    throw Exception(QStringLiteral("Not implemented"));
}
QRect TfoMainSquare::getSideBarBounds()
{
    throw Exception(QStringLiteral("Not implemented"));
}

ISoundTrackPtr TfoMainSquare::getSound()
{
    return fPlayList ? fPlayList->getSelectedItem() : nullptr;
}

// Moves the listeners from the old list to the new one. Null is allowed and leaves the window
// without a list. The early return for the same list keeps its listeners from being removed and
// added again.
void TfoMainSquare::setPlayList(const IPlaylistPtr& value)
{
    if (value == fPlayList)
        return;
    if (fPlayList) {
        fPlayList->SelectedItemChangedHandler().removeListener(this, &TfoMainSquare::onSelectedItemChanged);
        fPlayList->ContentChangedHandler().removeListener(this, &TfoMainSquare::onContentChanged);
    }
    if (value) {
        // Only folder lists have an image cache; for other kinds the cast gives null and the step
        // is skipped.
        if (auto* dir = dynamic_cast<IDirectoryPlayList*>(value.get()))
            dir->setImageCacheEnabled(true);
        fPlayList = value;
        fPlayList->SelectedItemChangedHandler().addListener(this, &TfoMainSquare::onSelectedItemChanged);
        fPlayList->ContentChangedHandler().addListener(this, &TfoMainSquare::onContentChanged);
    } else {
        fPlayList.reset();
    }
    if (frFiles)
        frFiles->setPlayLIst(fPlayList);
    // Called by hand, also for a null list, so that the sound manager, the frames and the caption
    // let go of the old list's selection.
    onSelectedItemChanged(fPlayList.get());
}

void TfoMainSquare::translate()
{
    // The namespace has to be written out: inside the class the plain name finds this method,
    // which takes no text. The leading space keeps the words off the header's edge.
    panFiles->setText(isAddInVariant() ? QString() : QLatin1Char(' ') + tellora::translate("Files"));
    // In the add-in the Files header is a blank strip that opens nothing.
    panFiles->setFocusPolicy(isAddInVariant() ? Qt::NoFocus : Qt::TabFocus);
    panTranscribe->setText(QLatin1Char(' ') + tellora::translate("Transcribe"));
    lblFilesExpand->setVisible(!isAddInVariant());
    // Each arrow follows its own text, so this must run after the texts are set: a text 40 pixels
    // wide puts its arrow at x = 42.
    for (auto [header, arrow] :
        { std::pair { panFiles, lblFilesExpand }, std::pair { panTranscribe, lblTranscribeExpand } })
        arrow->move(header->fontMetrics().horizontalAdvance(header->text()) + 2, 3);
}

void TfoMainSquare::beep()
{
    UserDialogs::instance()->beep();
}

// The one place where action numbers turn into calls. With async the action is posted to this
// window and runs from event() after the current event has been handled, which lets a caller
// finish its own work first.
void TfoMainSquare::executeAction(int action, bool async)
{
    if (action == ACTION_NONE)
        return;
    if (async) {
        postWindowMessage(this, WM_EXECUTE_ACTION, action, 0);
        return;
    }
    SoundMgr& mgr = SoundMgr::getInstance();
    // A manager without a state counts as busy, so the actions that need idle are refused then.
    const bool idle = mgr.State() && mgr.State()->isIdle();
    switch (action) {
    case ACTION_VIEW_AND_RECORD:
        if (idle)
            launchPhotoViewer(QString());
        else
            beep();
        break;
    case ACTION_EMAIL:
        if (fPlayList)
            fPlayList->sendViaEmail();
        break;
    case ACTION_OPTIONS:
        startOptionsWizard();
        break;
    case ACTION_DIARY:
        if (idle)
            launchDiary(QString());
        else
            beep();
        break;
    case ACTION_TRANSCRIBE:
        // togglePanel would close a panel that is open, so it is called only for a missing or
        // hidden one: this action opens and never closes.
        if (!frTranscribe || frTranscribe->isHidden())
            togglePanel(false);
        break;
    case ACTION_DELETE:
        deleteSelectedInList();
        if (frFiles)
            frFiles->refresh();
        break;
    case ACTION_DELETE_SOUND_FILE:
        if (fPlayList)
            fPlayList->deleteSoundFile();
        // The manager's state need not change when a sound file goes, so the frames are told the
        // present state once more to make them look at the sound again.
        onSoundStateChanged(mgr.State());
        break;
    case ACTION_SPEAKER_SETTINGS:
        // Both settings actions open the Windows sound applet; only the last argument, 0 here and
        // 1 below, tells them apart.
        openControlPanelApplet(this, QStringLiteral("mmsys.cpl"), QString(), 0);
        break;
    case ACTION_MICROPHONE_SETTINGS:
        openControlPanelApplet(this, QStringLiteral("mmsys.cpl"), QString(), 1);
        break;
    case ACTION_FACEBOOK:
    case ACTION_EXPORT:
    case ACTION_CLOUD:
        startShareWizard(action);
        break;
    case ACTION_EDIT_SOUND:
        startSoundEditWizard();
        break;
    case ACTION_RECORD_APPEND:
        // keepTypedTexts stands last on purpose: typed texts are stored only when a recording
        // could really start, and a failure to store them stops the recording. ACTION_RECORD keeps
        // the same order and passes false instead of true.
        if (idle && fPlayList && frSoundRec->keepTypedTexts())
            fPlayList->doRecord(true);
        break;
    // Keys reach these while the transport's buttons are locked for the microphone test's take.
    case ACTION_PLAY:
        if (fPlayList && !mgr.testTakeRunning())
            fPlayList->play();
        break;
    case ACTION_PAUSE:
        if (!mgr.testTakeRunning())
            mgr.pause();
        break;
    case ACTION_STOP:
        if (!mgr.testTakeRunning())
            mgr.userStop();
        break;
    case ACTION_RECORD:
        if (idle && fPlayList && frSoundRec->keepTypedTexts())
            fPlayList->doRecord(false);
        break;
    case ACTION_FIRST:
        if (fPlayList)
            fPlayList->first();
        break;
    case ACTION_PREVIOUS:
        if (fPlayList)
            fPlayList->previous();
        break;
    case ACTION_NEXT:
        if (fPlayList)
            fPlayList->next();
        break;
    case ACTION_LAST:
        if (fPlayList)
            fPlayList->last();
        break;
    case ACTION_REMOVE_IMAGE:
    case ACTION_ROTATE_RIGHT:
    case ACTION_ROTATE_LEFT:
        // Without a photo frame there is no image to remove or turn, so nothing happens.
        if (frFoto)
            frFoto->executeAction(action, false);
        break;
    case ACTION_ADD_PHOTOS:
    case ACTION_SCREENSHOT:
    case ACTION_ECARD:
        // A new frame first; the action runs once the frame stands.
        if (frFoto) {
            // After the else branch has made the frame, the posted action comes back here and
            // finds frFoto set, so it is posted only once.
            frFoto->executeAction(action, false);
        } else {
            showFotoFrame();
            executeAction(action, true);
        }
        break;
    case ACTION_CHECK_FOR_UPDATE:
        UpdateCheck::checkForUpdate(true);
        break;
    default:
        // Actions of other windows (the photo shows, the add-in) beep here.
        beep();
        break;
    }
}

// Does nothing, without a beep, while the manager is busy or when the selected sound is missing or
// has no classification.
void TfoMainSquare::startSoundEditWizard()
{
    ISoundTrackPtr sound = getSound();
    if (!SoundMgr::isIdleNow() || !sound || !sound->getClassification())
        return;
    WizardStart start;
    start.owner = this;
    start.variant = wpDontCare;
    start.firstStep = QStringLiteral("TStepSoundEdit");
    start.sounds = { sound };
    // Remembered until the window is next activated with no child window open; event() then reads
    // the folder again. The options wizard leaves this flag alone.
    fFolderMayChangeByWizard = true;
    WizardLauncher::instance()->startWizard(start);
}

void TfoMainSquare::startOptionsWizard()
{
    WizardStart start;
    start.owner = this;
    start.variant = wpMenu;
    start.firstStep = QStringLiteral("TStepSelectOptions");
    WizardLauncher::instance()->startWizard(start);
}

void TfoMainSquare::startShareWizard(int action)
{
    WizardStart start;
    start.owner = this;
    switch (action) {
    case ACTION_EMAIL:
        start.variant = wpEmail;
        break;
    case ACTION_FACEBOOK:
        start.variant = wpFacebook;
        break;
    case ACTION_EXPORT:
    case ACTION_CLOUD:
        start.variant = wpExport;
        break;
    default:
        // Thrown before any wizard starts and before the flag below is set, so a wrong action
        // leaves the window as it was.
        throw Exception(QStringLiteral("Invalid process type: %1 (329500)").arg(action));
    }
    // Without a selected sound the wizard still starts, with an empty list of sounds.
    if (ISoundTrackPtr sound = getSound())
        start.sounds = { sound };
    fFolderMayChangeByWizard = true;
    WizardLauncher::instance()->startWizard(start);
}

// A visible file list can have several rows selected: three of them in a folder list go to
// bulkRecycle together. A single row, a hidden list or another kind of playlist falls through to
// deleteSelected, which works on the playlist's own selection.
void TfoMainSquare::deleteSelectedInList()
{
    if (frFiles && !frFiles->isHidden()) {
        SoundTrackList sounds;
        frFiles->addSelectedSounds(sounds);
        auto* dir = dynamic_cast<IDirectoryPlayList*>(fPlayList.get());
        if (sounds.Count() > 1 && dir) {
            dir->bulkRecycle(sounds);
            return;
        }
    }
    if (fPlayList)
        fPlayList->deleteSelected();
}

bool TfoMainSquare::event(QEvent* e)
{
    // The window's own messages are not members of the QEvent type enumeration, so they are
    // compared as plain numbers.
    const int type = static_cast<int>(e->type());
    if (e->type() == QEvent::WindowActivate && fFolderMayChangeByWizard) {
        // Back from the wizards it started (a copy exported into the voice folder, a sound edited):
        // the list shows the folder as it is now, once none of them is open any more.
        const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // The frames are direct children as well, so only a child that is a window and visible
        // counts as still open.
        const bool wizardOpen = std::any_of(children.begin(), children.end(),
            [](const QWidget* child) { return child->isWindow() && child->isVisible(); });
        if (!wizardOpen) {
            // Cleared before the refresh, so that another activation in the meantime does not
            // start it again. The activation event itself still goes on to QWidget below.
            fFolderMayChangeByWizard = false;
            showFolderAsItIs();
        }
    }
    if (type == WM_EXECUTE_ACTION) {
        // Async must be false here, or the action would be posted again and again without ever
        // running.
        executeAction(static_cast<int>(static_cast<WindowMessageEvent*>(e)->WParam()), false);
        return true;
    }
    if (type == WM_PHOTOS_CHANGED) {
        // The state is the same, but passing it round again makes every frame look afresh at the
        // current sound.
        onSoundStateChanged(SoundMgr::liveState());
        return true;
    }
    if (type == WM_REFRESH_SELECTED_SOUND) {
        if (frFiles)
            frFiles->refreshSelectedSound();
        // A new title may have renamed the file the caption names.
        updateCaption();
        return true;
    }
    if (type == InstanceHandOver::kFileHandOverMessage) {
        // A later start handed a file over: it opens as it would from the command line, but
        // never in the middle of a recording or playback.
        const QString file = InstanceHandOver::takeHandedOverFile();
        if (file.isEmpty())
            return true;
        // A busy window answers with a beep and keeps its playlist, and so it does, silently, when
        // no playlist comes of the file.
        if (!SoundMgr::isIdleNow())
            beep();
        else if (IPlaylistPtr list = Startup::getInitialPlaylist({ file }))
            setPlayList(list);
        return true;
    }
    return QWidget::event(e);
}

// Sees the events of the whole application, so each branch first makes sure that the target
// belongs to this window. Returning true ends the event there; whatever is not handled goes on to
// its widget.
bool TfoMainSquare::eventFilter(QObject* watched, QEvent* e)
{
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
        && (watched == panFiles || watched == panTranscribe)) {
        // A panel's header, reached by Tab, opens and closes its panel by Space, Return or Enter,
        // as a click does.
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Holding a key down produces repeated releases marked as auto-repeat; skipping them
            // toggles the panel once per key stroke. The press is swallowed too, though it does
            // nothing.
            if (e->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                reportFailures([&] { togglePanel(watched == panFiles); });
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Qt hands a key to the native window object first, which is no QWidget, so the cast
        // passes over it and the action does not run twice. Keys for dialogs and other top-level
        // windows fail the window test.
        if (w && w->window() == this && isActiveWindow()) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (const std::optional<int> action = keyAction(*key)) {
                // The window acts when the key is released; the press of a combination it acts
                // on goes no further, so that Alt+S never types an "s" into the title box.
                if (e->type() == QEvent::KeyRelease && !key->isAutoRepeat() && *action != 0)
                    executeAction(*action, false);
                return true;
            }
        }
    } else if (e->type() == QEvent::MouseButtonRelease
        && ((watched == panFiles && !isAddInVariant()) || watched == panTranscribe)) {
        // The window filters every event of the program (for its keys); in the add-in the Files
        // header is a blank strip whose clicks open nothing.
        reportFailures([&] { togglePanel(watched == panFiles); });
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// Three kinds of answer: nullopt leaves the key to the focused widget, an action number is carried
// out on release, and 0 swallows the key without doing anything.
std::optional<int> TfoMainSquare::keyAction(const QKeyEvent& key) const
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr)
        return std::nullopt;
    const bool idle = mgr->State() && mgr->State()->isIdle();
    // Only the Alt bit is tested, so other modifiers held along with it make no difference.
    const bool alt = key.modifiers() & Qt::AltModifier;
    switch (key.key()) {
    case Qt::Key_Delete:
        // In a text field, or while the manager is busy, Delete keeps its normal meaning.
        if (idle && !isEditField(QApplication::focusWidget()))
            return ACTION_DELETE;
        return std::nullopt;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
        return idle ? ACTION_PLAY : ACTION_PAUSE;
    case Qt::Key_MediaStop:
        return ACTION_STOP;
    case Qt::Key_P:
        if (!alt)
            return std::nullopt;
        return idle ? ACTION_PLAY : ACTION_PAUSE;
    case Qt::Key_S:
        if (!alt)
            return std::nullopt;
        return ACTION_STOP;
    case Qt::Key_R:
        if (!alt)
            return std::nullopt;
        // This has to come before the idle test. Alt+R gives ACTION_PAUSE in a paused recording,
        // ACTION_RECORD when idle, and 0 in other states, for example during playback.
        if (mgr->State() == SoundMgrPausingRecord::instance())
            return ACTION_PAUSE;
        return idle ? ACTION_RECORD : 0;
    default:
        return std::nullopt;
    }
}

// Passes the playlist's selection on. The argument is not used, so callers may hand over null; the
// sound is asked from fPlayList. The manager gets it first, because the steps after it read the
// sound back from there.
void TfoMainSquare::onSelectedItemChanged(IPlaylist*)
{
    ISoundTrackPtr selected = getSound();
    SoundMgr& mgr = SoundMgr::getInstance();
    mgr.setSound(selected);
    // An existing photo frame is refreshed even when nothing is selected. A new one is made only
    // for a sound that already has images, and it stays for the window's lifetime.
    if (frFoto) {
        frFoto->refresh(selected);
    } else if (SoundAttachment* attachment = mgr.Sound() ? mgr.Sound()->getAttachment() : nullptr;
               attachment && attachment->getImageCount() > 0) {
        showFotoFrame();
    }
    frSoundRec->OnSelectedItemChanged(fPlayList.get());
    if (frTranscribe)
        frTranscribe->refresh(selected);
    frTop->onStateChanged(mgr.State(), selected);
    updateCaption();
}

// Works only for a folder playlist and only when idle, so that the list is not read again under a
// running recording or playback.
void TfoMainSquare::showFolderAsItIs()
{
    auto* folder = dynamic_cast<IDirectoryPlayList*>(fPlayList.get());
    if (!folder || !SoundMgr::isIdleNow())
        return;
    folder->refresh();
    if (frFiles)
        frFiles->refresh();
    // Reading the folder again can change what is selected, so the manager, the frames and the
    // caption are set once more, after the list and its view.
    onSelectedItemChanged(fPlayList.get());
}

void TfoMainSquare::onContentChanged(IPlaylist*) { }

// Also called by hand to refresh the frames, and newState may then be null: the caption is left
// alone in that case, but the frames still get the call.
void TfoMainSquare::onSoundStateChanged(SoundMgrState* newState)
{
    if (fRecStateDisplay)
        fRecStateDisplay->onStateChanged(newState);
    frSoundRec->onStateChanged(newState);
    // The caption waits for idle, when a recording has ended and its name can be shown.
    if (newState && newState->isIdle())
        updateCaption();
    if (frFoto)
        frFoto->onStateChanged(newState);
    if (frFiles)
        frFiles->onStateChanged(newState);
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    frTop->onStateChanged(newState, mgr ? mgr->Sound() : nullptr);
}

void TfoMainSquare::onSoundModified(const ISoundTrackPtr&, int eventType)
{
    // An aborted recording is reported back to the playlist, which was the one asked to record.
    if (fPlayList && eventType == smRecordingAborted)
        fPlayList->actionFailed(atRecord);
    updateCaption();
}

void TfoMainSquare::onVolumeLevel(QObject* sender, double level)
{
    if (fDestroying)
        return;
    // Only one of the two shows levels: making the photo frame removes the window's own display.
    if (frFoto)
        frFoto->updateLevel(sender, level);
    else if (fRecStateDisplay)
        fRecStateDisplay->updateLevel(sender, level);
}

void TfoMainSquare::showFotoFrame()
{
    if (frFoto)
        return;
    // The photo frame brings its own recording display.
    delete fRecStateDisplay;
    // The pointer must become null, since onSoundStateChanged and onVolumeLevel test it before
    // use.
    fRecStateDisplay = nullptr;
    frFoto = new TfrFoto(this, this);
    // bottom() is the last row inside the menu: a menu 92 pixels high ends at 91, so the frame
    // starts at 92. With the transport at its first place, y = 107, that leaves 15 pixels until
    // FormResize gives the real layout.
    const int top = frTop->geometry().bottom() + 1;
    frFoto->setGeometry(0, top, width(), std::max(0, frSoundRec->y() - top));
    frFoto->show();
    // The new frame has missed earlier reports, so it gets the present sound and state at once.
    frFoto->refresh(getSound());
    frFoto->onStateChanged(SoundMgr::liveState());
    // The window grows for the photos, moving where it would reach past the work area.
    const QRect workArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 940, 660);
    const QMargins frame = expectedFrame(this);
    // A client size that still fits with its borders: a work area 600 high with 39 pixels of title
    // and border allows 561 instead of 660, while one 1024 wide with 16 of border still allows
    // 940.
    const QSize least(std::min(workArea.width() - frame.left() - frame.right(), 940),
        std::min(workArea.height() - frame.top() - frame.bottom(), 660));
    if (width() < least.width() || height() < least.height())
        setGeometry(frameInside(QRect(geometry().topLeft(), least), frame, workArea));
    // Called directly, because a window already large enough gets no resize event, and the new
    // frame has to be laid out all the same.
    FormResize();
}

void TfoMainSquare::updateCaption()
{
    ISoundTrackPtr sound = getSound();
    if (SoundTrack::nilOrEmpty(sound) || !sound->getClassification())
        setWindowTitle(QStringLiteral("Zav Voice Recorder"));
    else
        setWindowTitle(QStringLiteral("Zav Voice Recorder - ") + sound->getClassification()->Name());
}

void TfoMainSquare::closeEvent(QCloseEvent* event)
{
    // Asked before the typed texts: if it returns true this close is refused, and the texts are
    // not touched yet.
    if (TakeEnding::closeWhenIdle(this)) {
        event->ignore();
        return;
    }
    // A title typed and not confirmed is stored as the window goes; the window stays when it
    // could not be (the user was told why).
    if (!frSoundRec->keepTypedTexts()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfoMainSquare::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // togglePanel sets the flag while reservePanelArea moves and resizes, so that no layout runs
    // on frames that are only half in place.
    if (!fIgnoreResize)
        FormResize();
}

// Lays out the whole window in steps: the widths first, then a request describing what is open and
// how high it is, then the positions formLayoutFor returns. It reads the present positions, so
// calling it twice builds on the first result.
void TfoMainSquare::FormResize()
{
    const int w = width();
    frTop->setGeometry(0, 0, w, kTopMenuHeight);
    const bool filesOpen = frFiles && !frFiles->isHidden();
    const bool transcribeOpen = frTranscribe && !frTranscribe->isHidden();
    // One height is enough for both panels, as togglePanel gives the second one the height of the
    // first.
    const int openPanelHeight = filesOpen ? frFiles->height() : transcribeOpen ? frTranscribe->height() : 0;
    // Comes before frameHeights, which reads the transport's height after this adjustment.
    frSoundRec->FrameResize(w);
    frSoundRec->resize(w, frSoundRec->height());

    FormLayoutRequest request;
    request.client = size();
    request.heights = frameHeights();
    request.hasPhoto = frFoto != nullptr;
    request.stripTop = panFilesTranscribe->y();
    request.filesVisible = filesOpen;
    request.transcribeVisible = transcribeOpen;
    request.openPanelHeight = openPanelHeight;
    const FormLayout layout = formLayoutFor(request);
    panFilesTranscribe->setGeometry(0, layout.stripTop, w, kStripHeight);
    frSoundRec->move(0, layout.transportTop);
    if (frFoto)
        frFoto->setGeometry(layout.photo);
    if (filesOpen && !layout.tooSmall)
        frFiles->setGeometry(layout.files);
    if (transcribeOpen && !layout.tooSmall)
        frTranscribe->setGeometry(layout.transcribe);
    // Sets only x and width of the open panels, so it comes after their tops and heights.
    panFilesTranscribeResize();
    // The wide menu shows while its last tile fits, the narrow one when the window is narrower
    // again (restored after maximised, given back by the screen snip, shrunk by the user).
    const int menuFits = w >= wideMenuThreshold() ? tvZavMainWide : tvZavMain;
    // Only the two main menus are exchanged; any other style, such as one set by an add-in, is
    // kept at every width.
    if ((frTop->Style() == tvZavMain || frTop->Style() == tvZavMainWide) && frTop->Style() != menuFits) {
        frTop->initialize(menuFits);
        SoundMgr* mgr = SoundMgr::getLiveInstance();
        // A menu just initialized has not been told the state or the sound, so both are given
        // again.
        frTop->onStateChanged(SoundMgr::liveState(), mgr ? mgr->Sound() : nullptr);
    }
    // The panels are hidden and their headers closed before the resize at the end, because that
    // resize can run this method again through resizeEvent, and the second pass must find no open
    // panel.
    if (layout.tooSmall) {
        for (QWidget* frame : { static_cast<QWidget*>(frFiles), static_cast<QWidget*>(frTranscribe) }) {
            if (frame)
                frame->hide();
        }
        setPanelHeader(true, false);
        setPanelHeader(false, false);
        resize(w, layout.clientHeight);
    }
}

// Reads the heights as they stand now; FormResize and reservePanelArea share it, so both count the
// same parts. A missing photo frame counts as 0.
FrameHeights TfoMainSquare::frameHeights() const
{
    FrameHeights heights;
    heights.topMenu = frTop->height();
    heights.transport = frSoundRec->height();
    heights.strip = kStripHeight;
    heights.photo = frFoto ? frFoto->height() : 0;
    return heights;
}

// Divides the width among the two headers and the open panels. Two open panels get a column each,
// a single one gets what panelColumnsFor gives it alone. Tops and heights are left as they are.
void TfoMainSquare::panFilesTranscribeResize()
{
    const int w = width();
    const StripLayout l = stripLayoutFor(w);
    panFiles->setGeometry(l.files);
    panTranscribe->setGeometry(l.transcribe);
    const bool filesOpen = frFiles && !frFiles->isHidden();
    const bool transcribeOpen = frTranscribe && !frTranscribe->isHidden();
    const PanelColumns c = panelColumnsFor(w, filesOpen && transcribeOpen);
    if (filesOpen)
        frFiles->setGeometry(c.filesLeft, frFiles->y(), c.filesWidth, frFiles->height());
    if (transcribeOpen)
        frTranscribe->setGeometry(
            c.transcribeLeft, frTranscribe->y(), c.transcribeWidth, frTranscribe->height());
}

// Keeps the expanded flag, the arrow and the colour in step. It does not show or hide the panel
// itself; the caller does that along with it.
void TfoMainSquare::setPanelHeader(bool files, bool open)
{
    QLabel* header = files ? panFiles : panTranscribe;
    QLabel* arrow = files ? lblFilesExpand : lblTranscribeExpand;
    (files ? fFilesExpanded : fTranscribeExpanded) = open;
    arrow->setPixmap(expandArrow(open));
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, open ? ShellLook::kDarkBlue : ShellLook::kBlue);
    header->setPalette(pal);
}

// Finds room below the strip for a panel about to open and returns its rectangle. The free
// function of the same name does the reckoning; this method applies it by moving the strip and
// transport, then the window, then growing the height.
QRect TfoMainSquare::reservePanelArea()
{
    PanelRoomRequest request;
    request.client = size();
    request.heights = frameHeights();
    request.stripTop = panFilesTranscribe->y();
    request.window = frameGeometry();
    // The monitor nearest the window is the one it stands on; its panels and docks stay clear.
    request.workArea = screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), size());
    const PanelRoom room = tellora::reservePanelArea(request);
    // A negative stripTop means that the strip and the transport stay where they are.
    if (room.stripTop >= 0) {
        panFilesTranscribe->move(0, room.stripTop);
        frSoundRec->move(0, room.transportTop);
    }
    // For a top-level window move() and pos() count from the outer frame, which matches the
    // frameGeometry given in the request.
    if (room.windowTop != request.window.top())
        move(pos().x(), room.windowTop);
    if (room.growBy > 0)
        resize(width(), height() + room.growBy);
    // The part of the panel's height that the window did not grow by; togglePanel subtracts it
    // when the panel closes.
    fPanelBorrowed = room.borrowed;
    return room.panel;
}

ISoundTrackPtr TfoMainSquare::soundForPhotos()
{
    // Without a hook there is no sound to offer, and the caller gets null.
    return fPhotoHooks.soundForPhotos ? fPhotoHooks.soundForPhotos() : nullptr;
}

void TfoMainSquare::afterImageFilesAdded(const std::vector<IFileInfoPtr>& imageFiles)
{
    if (fPhotoHooks.imageFilesAdded && !imageFiles.empty())
        fPhotoHooks.imageFilesAdded(imageFiles);
}

bool TfoMainSquare::afterFileUpdated(
    const IFileInfoPtr& file, qint64 originalFileLength, bool updateElseReset)
{
    // No hook counts as success; with one, its answer decides.
    return !fPhotoHooks.fileUpdated || fPhotoHooks.fileUpdated(file, originalFileLength, updateElseReset);
}

// Opens or closes one of the two panels. The expanded flag decides which, and it is set only where
// the frame exists or is created right after, so the closing branch can use ownFrame without a
// test.
void TfoMainSquare::togglePanel(bool files)
{
    QWidget* ownFrame = files ? static_cast<QWidget*>(frFiles) : static_cast<QWidget*>(frTranscribe);
    QWidget* otherFrame = files ? static_cast<QWidget*>(frTranscribe) : static_cast<QWidget*>(frFiles);
    const bool ownOpen = files ? fFilesExpanded : fTranscribeExpanded;
    const bool otherVisible = otherFrame && !otherFrame->isHidden();
    auto makeRoom = [this](QWidget* frame) {
        // Ignores the resize events that making room causes; the frame gets its rectangle only
        // afterwards. Used only when no other panel is open, since a second one shares the first
        // one's place.
        fIgnoreResize = true;
        const QRect area = reservePanelArea();
        fIgnoreResize = false;
        frame->setGeometry(area);
    };

    if (ownOpen) {
        setPanelHeader(files, false);
        // Hidden before the window shrinks, so that the layout run by the resize no longer counts
        // this panel.
        ownFrame->hide();
        if (width() < kSideBySideWidth || !otherVisible) {
            // Gives back only what opening added: a panel 200 high that borrowed 50 shrinks the
            // window by 150. The exchange sets the borrowed part to 0, so it is not subtracted
            // twice. With the other panel still open beside it, the height stays.
            resize(width(), height() - std::max(0, ownFrame->height() - std::exchange(fPanelBorrowed, 0)));
        }
        panFilesTranscribeResize();
        return;
    }

    setPanelHeader(files, true);
    if (ownFrame) {
        ownFrame->show();
        // A closed file list has not followed the recordings and deletions since: it shows the
        // folder as it is now.
        if (files)
            frFiles->refresh();
        if (!otherVisible)
            makeRoom(ownFrame);
    } else {
        if (files) {
            frFiles = new TfrDirectoryList(this);
            // setPlayList reaches only a file list that exists, so a new one is given the current
            // playlist here.
            frFiles->setPlayLIst(fPlayList);
            ownFrame = frFiles;
        } else {
            frTranscribe = new TfrTranscribe(this);
            // After a transcription is saved the transport is told directly; the callback holds
            // the transport's pointer, not the window's.
            frTranscribe->setAfterTranscriptionSaved(
                [transport = frSoundRec](QObject* sender, const ISoundTrackPtr& sound) {
                    transport->OnAfterTranscriptionSaved(sender, sound);
                });
            ownFrame = frTranscribe;
        }
        ownFrame->setParent(this);
        if (!otherVisible)
            makeRoom(ownFrame);
        else
            ownFrame->setGeometry(0, otherFrame->y(), width(), otherFrame->height());
        ownFrame->show();
    }
    if (width() >= kSideBySideWidth || !otherVisible) {
        // Takes top and height from the panel already open; the call below then splits the width
        // between them.
        if (otherVisible)
            ownFrame->setGeometry(ownFrame->x(), otherFrame->y(), ownFrame->width(), otherFrame->height());
        panFilesTranscribeResize();
    } else {
        // Too narrow for two: the other panel closes.
        otherFrame->hide();
        setPanelHeader(!files, false);
        // The panel takes over the place of the one just closed at full width, so the window's
        // height need not change.
        ownFrame->setGeometry(0, otherFrame->y(), width(), otherFrame->height());
    }
    // The photo frame gives the open panel what the window could not grow by.
    if (frFoto)
        FormResize();
}

} // namespace tellora
