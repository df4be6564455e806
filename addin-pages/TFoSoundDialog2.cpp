/*
 * Builds the frameless recorder window, registers it as the current host and live instance, and
 * turns Qt events into calls on its SoundDialogActions and TrayManager. An action number goes to
 * executeAction, which runs it at once or posts it to the window, where event() picks it up from
 * the event loop. The sound manager drives the display through listeners that the constructor adds
 * and the destructor removes. Controls, skin and actions have to exist before the playlist is set,
 * and the playlist is set before the manager's current state is shown. A close during a take is
 * put off and comes back through closeEvent later.
 */
#include "addin-pages/TFoSoundDialog2.h"

// The window itself: its making and end, the live instance, its place, the hints, the quick menu,
// the messages it posts to itself, drops, and the head dragged to move the window. Its parts live
// beside it: TFoSoundDialog2Head, -Texts, -Skin, -Tray, -Playlist, -Transport and -TitleEdit.

#include "addin-pages/AbstractPage.h"
#include "addin-pages/PanelGlyphs.h"
#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/ZavSpeedMenu.h"
#include "addin-pages/controls/OzCurvedSlider.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/RecorderWindowHooks.h"
#include "common/Translation.h"
#include "common/WindowMessageEvent.h"
#include "shell/ShellLook.h"
#include "shell/Startup.h"
#include "shell/StartupResources.h"
#include "shell/TakeEnding.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/AutoPlayer.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/SoundMgr.h"
#include "wizards/TFoZavBrowser.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QWindow>

namespace tellora {

namespace {

// Does not own the window. A newer window simply overwrites the pointer, so closeEvent and the
// destructor compare it with this before clearing it; otherwise an older window going away would
// unregister its successor.
TFoSoundDialog2* gLiveInstance = nullptr;

// Where the window's place is kept between starts.
const QString kPositionKey = QStringLiteral("Windows");
// The tray's options page for the audio set-up (the action the window posts to itself).
constexpr int kAudioSetupAction = 15;

} // namespace

TFoSoundDialog2::TFoSoundDialog2(const IPlaylistPtr& aPlayList, const QStringList& arguments, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFoSoundDialog2"));
    setWindowTitle(QStringLiteral("Tellora"));
    setFont(ShellLook::formFont());
    setGeometry(240, 100, sound_dialog_shape::kHeadSize.width(), sound_dialog_shape::kHeadSize.height());
    // Must follow setGeometry, which would overwrite the restored place.
    AppProps::restoreXyPosition(this, kPositionKey);
    fNoHint = NoHints();
    // Set before anything that could call skin(), which dereferences fSkin without a check.
    fSkin = &ZavSkinProvider::getInstance().getDefaultSkin();
    createSkinnedControls();
    fSkin->applyTo(this);
    fActions = new SoundDialogActions(*this);
    connectActionsToTray();
    setAcceptDrops(true);

    // A local copy, because the start-up code may supply a playlist in place of an absent
    // argument. If that gives none either, the null falls through to createDefaultPlaylist().
    IPlaylistPtr playList = aPlayList;
    const AppProps* props = AppProps::getInstance();
    if (!playList && props && props->ModuleName() == QLatin1String(AppProps::kMainModule)) {
        setWindowTitle(QStringLiteral("Tellora"));
        playList = Startup::getInitialPlaylist(arguments);
    }
    if (!playList)
        createDefaultPlaylist();
    else
        setPlayList(playList);
    setClosedRegion();
    if (SoundMgr* mgr = SoundMgr::getLiveInstance()) {
        mgr->StateChangedHandler().addListener(this, &TFoSoundDialog2::onSoundStateChanged);
        mgr->SoundModificationHandler().addListener(this, &TFoSoundDialog2::soundModified);
        // The manager keeps this callback independently of the window's lifetime, so the lambda
        // holds a QPointer, which turns null once the window is destroyed, and not a bare this.
        QPointer<TFoSoundDialog2> self(this);
        mgr->setOnVolumeLevel([self](QObject*, double level) {
            if (self)
                self->updateLevel(level);
        });
        // The listener was only just added, so the state the manager is already in is shown by
        // hand; a window opened in the middle of a take starts with the right buttons.
        onSoundStateChanged(mgr->State());
    }
    // The window lives until it is closed: the holder gets a reference that frees nothing.
    setCurrentZavForm(std::shared_ptr<IZavForm>(std::shared_ptr<IZavForm>(), this));
    gLiveInstance = this;
    // A start that asks for the audio set-up opens the options page once the window is up.
    if (StartupResources::needsAudioSetup()) {
        // Cleared before the action is posted, so a second window made in the same run does not
        // ask again.
        StartupResources::setNeedsAudioSetup(false);
        // Posted, not run: the action waits for the event loop and so meets a fully constructed
        // window.
        executeAction(kAudioSetupAction, true);
    }
}

TFoSoundDialog2::~TFoSoundDialog2()
{
    // Set first, so that whatever the steps below call can see that the window is going away.
    fDestroying = true;
    if (SoundMgr* mgr = SoundMgr::getLiveInstance()) {
        mgr->StateChangedHandler().removeListener(this, &TFoSoundDialog2::onSoundStateChanged);
        mgr->SoundModificationHandler().removeListener(this, &TFoSoundDialog2::soundModified);
        mgr->setOnVolumeLevel(nullptr);
    }
    if (fAutoPLayMgr)
        fAutoPLayMgr->release();
    if (gLiveInstance == this)
        gLiveInstance = nullptr;
    // The holder's pointer keeps nothing alive and would dangle if it still named this window.
    // Another window that has become the host meanwhile is left in place.
    if (getCurrentZavForm().get() == this)
        setCurrentZavForm(nullptr);
    setPlayList(nullptr);
}

TFoSoundDialog2* TFoSoundDialog2::getLiveInstance()
{
    return gLiveInstance;
}

// The pointer is cleared before close() is called, so exists() answers false at once, even if a
// running take makes closeEvent ignore the event and the window stays up for a while. True
// therefore does not mean that the window is gone.
bool TFoSoundDialog2::closeInstance()
{
    TFoSoundDialog2* live = gLiveInstance;
    if (!live)
        return true;
    gLiveInstance = nullptr;
    // A busy sound manager ends its take first; the window then closes by itself.
    live->close();
    return true;
}

void TFoSoundDialog2::closeEvent(QCloseEvent* event)
{
    // On a postponed close nothing below runs: the edit is not committed, the place is not saved
    // and the window stays the live instance. All of that happens on the later close.
    if (TakeEnding::closeWhenIdle(this)) {
        event->ignore();
        return;
    }
    // A title or speaker typed and not confirmed is stored as the window goes.
    try {
        commitTitleEdit();
    } catch (const std::exception& ex) {
        // Reported here and not passed on, so a failed write of the title neither leaves the event
        // handler as an exception nor keeps the window from closing.
        ErrorHandler::instance().error(ex);
    }
    AppProps::saveXyPosition(this, kPositionKey);
    if (gLiveInstance == this)
        gLiveInstance = nullptr;
    QWidget::closeEvent(event);
}

void TFoSoundDialog2::setAutoPlayManager(AutoPlayer* value)
{
    // Null is accepted at any time and so is the manager already set. To change to a different
    // one, a caller has to set null first.
    if (value && fAutoPLayMgr && value != fAutoPLayMgr)
        throw Exception(QStringLiteral("Error assigning auto play manager"));
    fAutoPLayMgr = value;
}

QRect TFoSoundDialog2::getSideBarBounds()
{
    // Users read the four fields as left, top, width and height.
    QRect bounds;
    bounds.setLeft(80);
    bounds.setTop(414);
    bounds.setRight(352 - 80);
    // With a window height of 700 this gives 700 - 50 - 414 = 236, a height and not an edge.
    // QRect's own width() must not be used on the result: with left 80 and right 272 it would
    // answer 193 instead of 272. Below a window height of 464 the value is negative.
    bounds.setBottom(height() - 50 - 414);
    return bounds;
}

void TFoSoundDialog2::translate()
{
    // Starts with a space and ends with a plus, so a hint such as "Play" becomes "Play ALT+P".
    const QString alt = QStringLiteral(" ") + tellora::translate("ALT") + QStringLiteral("+");
    // The loop below dereferences each control unchecked, so translate() may be called only after
    // all of them have been made.
    const struct {
        QWidget* control;
        QString hint;
    } hints[] = {
        { txEditing, tellora::translate("Title") },
        { lblTitle, tellora::translate("Title") },
        { txAuthor, tellora::translate("Author") },
        { lblAuthor, tellora::translate("Author") },
        { lblLength, tellora::translate("Length") },
        { sliderVolume, tellora::translate("Volume") },
        { btnPlay, tellora::translate("Play") + alt + QStringLiteral("P") },
        { btnPausePlay, tellora::translate("Pause") + alt + QStringLiteral("P") },
        { btnRecord, tellora::translate("Record a comment") + alt + QStringLiteral("R") },
        { btnPauseRec, tellora::translate("Pause recording") + alt + QStringLiteral("R") },
        { btnDelete, tellora::translate("Delete the audio comment") },
        { btnStop, tellora::translate("Stop") + alt + QStringLiteral("S") },
        { btnPrevious, tellora::translate("Previous") },
        { btnNext, tellora::translate("Next") },
        { btnClose, tellora::translate("Close") + alt + QStringLiteral("F4") },
        { btnTranscript, tellora::translate("Speech to text") },
        { btnEmail, tellora::translate("Send via Email") + QStringLiteral(" F5") },
        { btnCustom, tellora::translate("Options") + QStringLiteral(" F6") },
        { lblMenu, tellora::translate("Click to display the main menu") + alt + QStringLiteral("M") },
        { btnHelp, tellora::translate("Help") + QStringLiteral(" F1") },
        { imgTrayButton, tellora::translate("Open tray") },
        { imgTrayButtonUp, tellora::translate("Close tray") },
        { imgTrayClose, tellora::translate("Close tray") },
        { imgTrayMaximize, tellora::translate("Maximize") },
        { imgTrayUnmaximize, tellora::translate("Restore down") },
    };
    // In the office programs the add-in shows no hints at all.
    for (const auto& entry : hints)
        entry.control->setToolTip(fNoHint ? QString() : entry.hint);
    // The temporary UTF-8 array lives until the end of this full expression, long enough for the
    // call. Keeping constData() in a variable first would leave it pointing at freed memory.
    lblModule->setText(tellora::translate(fPlayList ? fPlayList->getModuleTitle().toUtf8().constData() : ""));
    // The glyph takes the colour the button has now.
    const TColor menuColour = lblMenu->ForegroundColor();
    // The glyph is made while the button carries kTrayIconColour, and the colour remembered above
    // is put back afterwards, so these calls have to stay in this order.
    lblMenu->setForegroundColor(kTrayIconColour);
    lblMenu->createMenuGlyph(tellora::translate("Menu"));
    lblMenu->changeForegroundColor(menuColour);
    // Before the first popup there is no menu to translate; popupSpeedMenu makes it when needed.
    if (auto* menu = findChild<ZavSpeedMenu*>())
        menu->translate();
}

void TFoSoundDialog2::popupSpeedMenu(QPoint pos)
{
    // The menu is found among the window's children instead of through a field, so it is built
    // once and reused. Its colours are set at each popup because the skin may have changed since
    // the last one.
    auto* menu = findChild<ZavSpeedMenu*>();
    if (!menu)
        menu = new ZavSpeedMenu(this, [this](int action, bool async) { executeAction(action, async); });
    menu->setColors(fSkin->DisplayForeground(), fSkin->DisplayBackground());
    menu->popup(mapToGlobal(pos));
}

void TFoSoundDialog2::contextMenuEvent(QContextMenuEvent* event)
{
    bool handled = false;
    // Asked only while the tray is open, since getTrayManager() makes the manager on its first
    // call, which a right click on the closed head should not cause.
    if (isTrayOpen()) {
        fActions->runReported([&] { getTrayManager().onContextPopup(this, event->pos(), handled); });
    }
    if (!handled)
        popupSpeedMenu(event->pos());
    event->accept();
}

void TFoSoundDialog2::showHelp()
{
    TFoZavBrowser::showHelpConditional(
        this, fPlayList ? fPlayList->getHelpPage() : QStringLiteral("index.html"), false);
}

void TFoSoundDialog2::executeAction(int action, bool async)
{
    // A posted action is run by event() inside runReported, while a direct one runs within this
    // call, so an exception that leaves runAction reaches the caller.
    if (async) {
        postWindowMessage(this, WM_EXECUTE_ACTION, action, 0);
        return;
    }
    fActions->runAction(action);
}

void TFoSoundDialog2::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the tray as its cross does, unless the control that has the focus used it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isTrayOpen()) {
        fActions->runReported([this] { getTrayManager().hideTray(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFoSoundDialog2::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Back from another window (the help a first take opens), the keys go to the transport
        // when the control that had them is gone.
        const bool handled = QWidget::event(event);
        // Runs after the base class has handled the activation, so focusWidget() reflects any
        // focus that handling restored.
        keepFocusOnTransport(focusWidget());
        return handled;
    }
    if (event->type() == QEvent::Type(WM_EXECUTE_ACTION)) {
        // The cast relies on events of this type being posted as WindowMessageEvent; the same
        // holds for the skin download message below.
        const auto action = static_cast<int>(static_cast<WindowMessageEvent*>(event)->WParam());
        fActions->runReported([&] { fActions->runAction(action); });
        return true;
    }
    if (event->type() == QEvent::Type(WM_SKIN_DOWNLOAD_COMPLETE)) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        const bool arrived = message->WParam() != 0;
        fActions->runReported([&] { fActions->onSkinDownloadComplete(arrived, message->LParam()); });
        return true;
    }
    if (event->type() == QEvent::Type(WM_LAUNCH_FILE)) {
        fActions->runReported([&] { fActions->launchHandedOverFile(); });
        return true;
    }
    return QWidget::event(event);
}

void TFoSoundDialog2::dragEnterEvent(QDragEnterEvent* event)
{
    // Without acceptance here Qt delivers no drop. Any URL passes, web links included; dropEvent
    // then picks out the local files, so the list it hands on can be empty.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFoSoundDialog2::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    // Accepted before the files are handled, so the drop counts as taken whatever acceptFiles does
    // with them.
    event->acceptProposedAction();
    fActions->runReported([&] { fActions->acceptFiles(files); });
}

void TFoSoundDialog2::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        fMovePressedAt = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
}

void TFoSoundDialog2::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes, measured in global coordinates. With a drag distance
    // of 10, a press at (100, 100) and a move to (104, 105) gives 9 and does nothing; (106, 105)
    // gives 11 and starts the move. windowHandle() is null until the native window exists.
    if (fMovePressedAt && event->buttons() & Qt::LeftButton && windowHandle()
        && (event->globalPosition().toPoint() - *fMovePressedAt).manhattanLength()
            >= QApplication::startDragDistance()) {
        // Cleared before the move starts, so one press starts at most one move. The window manager
        // may keep the button's release to itself, so mouseReleaseEvent cannot be relied on to do
        // it.
        fMovePressedAt.reset();
        windowHandle()->startSystemMove();
    }
    QWidget::mouseMoveEvent(event);
}

void TFoSoundDialog2::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        fMovePressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tellora
