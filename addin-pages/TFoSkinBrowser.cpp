#include "addin-pages/TFoSkinBrowser.h"

#include "addin-pages/FormAnchor.h"
#include "addin-pages/HtmlWriter.h"
#include "addin-pages/RecordingPage.h"
#include "addin-pages/RecordingPageMgrMaxi.h"
#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/SoundEffect.h"
#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/ProgramStarts.h"
#include "common/ServiceAddresses.h"
#include "common/SystemUtils.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "platform/net/WebAddress.h"
#include "platform/web/BrowserControl.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/WebLoader.h"
#include "shell/ZavSkin.h"
#include "shell/controls/EscapeCloses.h"
#include "shell/controls/WindowPlacement.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/ISoundTrack.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tellora {

using namespace skin_browser_rules;

namespace {

constexpr int kWatchInterval = 200;
// 30 minutes of ticks without an identifier.
constexpr int kWatchTicks = 9000;

QString site(const char* pathAndQuery)
{
    return siteText(ServiceAddresses::productSite()) + QLatin1String(pathAndQuery);
}

bool inTake()
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    return mgr && mgr->State() && mgr->State()->isInTake();
}

bool isWebPage(const QUrl& page)
{
    return page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https");
}

} // namespace

TFoSkinBrowser::TFoSkinBrowser(QWidget* AOwner, const QUrl& url)
    : QWidget(AOwner, Qt::Window)
{
    setObjectName(QStringLiteral("TFoSkinBrowser"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1008, 726);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    btnPrev = new QToolButton(Panel1);
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnPrev->setArrowType(Qt::LeftArrow);
    btnPrev->setAutoRaise(true);
    btnPrev->setGeometry(3, 12, 23, 22);
    btnNext = new QToolButton(Panel1);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setArrowType(Qt::RightArrow);
    btnNext->setAutoRaise(true);
    btnNext->setGeometry(29, 12, 23, 22);
    edUrl = new QLineEdit(Panel1);
    edUrl->setObjectName(QStringLiteral("edUrl"));
    edUrl->setReadOnly(true);
    edUrl->setGeometry(80, 12, 569, 22);
    btnClose = new QPushButton(Panel1);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(888, 10, 97, 25);
    // Close keeps its distance from the right edge, so that a window narrowed to a small screen's
    // work area still shows it.
    Panel1->resize(width(), Panel1->height());
    keepAtParentsRightEdge(btnClose);

    fBrowser = new platform::web::BrowserControl(this);
    fBrowser->setObjectName(QStringLiteral("browser"));
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    lblStatus = new QLabel(Panel2);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(8, 12, 900, 18);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(fBrowser, 1);
    layout->addWidget(Panel2);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kWatchInterval);
    connect(Timer1, &QTimer::timeout, this, &TFoSkinBrowser::Timer1Timer);

    connect(btnPrev, &QToolButton::clicked, this, [this] { btnPrevClick(true); });
    connect(btnNext, &QToolButton::clicked, this, [this] { btnPrevClick(false); });
    connect(btnClose, &QPushButton::clicked, this, [this] { release(); });
    closeOnEscape(this, [this] { release(); });
    fBrowser->setNavigationCheck(
        [this](const QUrl& target, bool mainFrame) { return !browserBeforeNavigate2(target, mainFrame); });
    fBrowser->setRequestCheck([this](const platform::web::BrowserControl::Request& request) {
        return !browserBeforeRequest(request);
    });
    connect(fBrowser, &platform::web::BrowserControl::loadFinished, this,
        &TFoSkinBrowser::browserDocumentComplete);
    connect(fBrowser, &platform::web::BrowserControl::statusTextChanged, lblStatus, &QLabel::setText);
    connect(fBrowser, &platform::web::BrowserControl::urlChanged, this,
        [this](const QUrl& shown) { edUrl->setText(shown.toString()); });

    AppProps::restorePosition(this, AppProps::subKey(QStringLiteral("Windows")));
    // Taller than a laptop's work area as it comes, and wherever it was left the last time.
    keepFrameInWorkArea(this);
    startWatch();
    fBrowser->navigate(url);
    translate();
    edUrl->setText(url.toString());
}

TFoSkinBrowser::~TFoSkinBrowser() = default;

void TFoSkinBrowser::closeEvent(QCloseEvent* event)
{
    stopWatch();
    AppProps::savePosition(this, AppProps::subKey(QStringLiteral("Windows")));
    QWidget::closeEvent(event);
}

void TFoSkinBrowser::translate()
{
    setWindowTitle(tellora::translate("Tellora Browser"));
    btnPrev->setToolTip(tellora::translate("Back"));
    btnNext->setToolTip(tellora::translate("Next"));
    btnClose->setText(tellora::translate("Close"));
}

void TFoSkinBrowser::release()
{
    if (fReleased)
        return;
    fReleased = true;
    stopWatch();
    // Not inside the engine's navigation check: the window goes once the event loop is back.
    QTimer::singleShot(0, this, [this] { close(); });
}

QStringList TFoSkinBrowser::localFolders() const
{
    // Our own pages: the skin list and the sound library's page.
    return { ZavSkinProvider::getInstance().SkinDir()->FullName(), SoundEffect::getEffectsDir()->FullName() };
}

void TFoSkinBrowser::startWatch()
{
    fWatchTicks = 0;
    Timer1->start();
}

void TFoSkinBrowser::stopWatch()
{
    Timer1->stop();
    fWatchTicks = 0;
}

bool TFoSkinBrowser::isWatchingClipboard() const
{
    return Timer1->isActive();
}

QUuid TFoSkinBrowser::readSkinIdFromClipboard()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? readSkinIdFromText(clipboard->text()) : QUuid();
}

void TFoSkinBrowser::Timer1Timer()
{
    const QUuid id = readSkinIdFromClipboard();
    if (id.isNull()) {
        if (++fWatchTicks > kWatchTicks)
            stopWatch();
        return;
    }
    stopWatch();
    QGuiApplication::clipboard()->clear();
    applySkinId(id);
    release();
}

bool TFoSkinBrowser::browserBeforeNavigate2(const QUrl& url, bool mainFrame)
{
    const bool cancel = carryOutNavigation(url, mainFrame);
    // The engine ends a cancelled navigation of the page as a failed load of the page shown.
    if (cancel && mainFrame)
        fCancelledLoadEnding = true;
    return cancel;
}

bool TFoSkinBrowser::carryOutNavigation(const QUrl& url, bool mainFrame)
{
    stopWatch();
    const QUrl page = fBrowser->url();
    const Navigation navigation = classify(page, url, ServiceAddresses::productSite(), localFolders());
    // The page shown vouches only for itself: a frame inside it (an advert, a player) may hold
    // anybody's page, or a page of the site that another frame has navigated.
    if (!mainFrame)
        return navigation.kind != NavigationKind::Load;
    switch (navigation.kind) {
    case NavigationKind::Load:
        return reopenFromLocalPage(url);
    case NavigationKind::Refused:
        return true;
    default:
        break;
    }
    // A frame of a web page can navigate the whole page too: whether the site's own page asked
    // is known only once the request is about to leave (browserBeforeRequest). Our local pages
    // hold no frames.
    if (isWebPage(page)) {
        fAwaitingRequest << url;
        return false;
    }
    return carryOutAction(navigation, url);
}

bool TFoSkinBrowser::browserBeforeRequest(const platform::web::BrowserControl::Request& request)
{
    // Only what the navigation check left to this moment: everything else was judged there.
    if (!fAwaitingRequest.removeOne(request.url))
        return false;
    const QUrl site = ServiceAddresses::productSite();
    const Navigation navigation = classify(fBrowser->url(), request.url, site, localFolders());
    // Only the site's own pages (their origin started it) and the program itself ask for actions;
    // a frame of anybody else's that navigates the page asks for nothing, and its address goes
    // nowhere either. A page's script is not the user: what changes the user's files, starts a
    // program or opens a window runs only for the navigation the user's click or key started.
    const bool mayAct = request.byProgram
        || (platform::net::sameServer(request.initiator, site)
            && (navigation.kind == NavigationKind::PlaySound || fBrowser->takeUserNavigation(request.url)));
    const bool hold = mayAct ? carryOutAction(navigation, request.url) : true;
    // The engine ends a held-back navigation as a failed load of the page shown.
    if (hold)
        fCancelledLoadEnding = true;
    return hold;
}

bool TFoSkinBrowser::carryOutAction(const Navigation& navigation, const QUrl& url)
{
    bool cancel = false;
    switch (navigation.kind) {
    case NavigationKind::Load:
    case NavigationKind::Refused:
        return navigation.kind == NavigationKind::Refused;
    case NavigationKind::PlaySound:
        // The page stays; a name that is not in the library plays nothing.
        SoundEffect::playLibrarySound(navigation.argument);
        return true;
    case NavigationKind::SelectItem:
    case NavigationKind::SelectSound:
        cancel = selectItem(navigation.argument);
        break;
    case NavigationKind::SelectSkin:
        cancel = applySkinId(QUuid(navigation.argument));
        break;
    case NavigationKind::ShowSkin:
        cancel = handleShowSkin(navigation.argument);
        if (!cancel)
            return reopenFromLocalPage(url);
        break;
    case NavigationKind::Command:
        // The window stays open unless the command closes it.
        return executeCommand(navigation.argument);
    }
    if (cancel)
        release();
    return cancel;
}

bool TFoSkinBrowser::reopenFromLocalPage(const QUrl& url)
{
    if (url == fLetThrough) {
        fLetThrough.clear();
        return false;
    }
    // The engine does not let a page of this computer open a web page; our local pages link the
    // site's, so the browser opens them itself.
    const QUrl page = fBrowser->url();
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!page.isLocalFile() || !web || !isTrustedPage(page, ServiceAddresses::productSite(), localFolders()))
        return false;
    fLetThrough = url;
    fBrowser->navigate(url);
    return true;
}

bool TFoSkinBrowser::handleShowSkin(const QString& query)
{
    if (isInternetConnected())
        return false;
    return selectItem(query);
}

bool TFoSkinBrowser::selectItem(const QString& query)
{
    const QStringList items = splitItems(query);
    QString sound = itemValue(items, QStringLiteral("sound1"));
    if (sound.isEmpty())
        sound = itemValue(items, QStringLiteral("sound2"));
    bool handled = !sound.isEmpty() && selectSoundEffect(items);
    const QUuid skinId(itemValue(items, QStringLiteral("skinid")));
    if (!skinId.isNull())
        handled = applySkinId(skinId) || handled;
    return handled;
}

bool TFoSkinBrowser::selectSoundEffect(const QStringList& items)
{
    if (itemValue(items, QStringLiteral("sound1")).isEmpty())
        return false;
    const SoundSelection selection = readSoundEffectSettings(items, SoundEffect::getEffectsDir()->FullName(),
        ServiceAddresses::productSite(), ServiceAddresses::skinServer(), 1);
    SoundEffectSettings settings;
    settings.filename = selection.filename;
    settings.url = selection.url;
    settings.level = selection.level;
    settings.loop = selection.loop;
    settings.Index = selection.Index;
    if (settings.filename.isEmpty() || QFileInfo::exists(settings.filename)) {
        if (ISoundEffectTarget* page = SoundEffect::recordingPageOfCurrentWindow())
            page->setSoundEffectEx(settings);
        else if (!settings.filename.isEmpty())
            SoundEffect::setNextEffectSettingsFromFile(FileInfo::create(settings.filename));
        return true;
    }
    // Only an address of the site or the skin server is fetched.
    if (settings.url.isEmpty())
        return false;
    auto* loader = new WebLoader(settings.url, settings.filename);
    SoundEffect::limitWebSoundDownload(
        *loader->Loader(), ServiceAddresses::productSite(), ServiceAddresses::skinServer());
    loader->setProgressUi();
    loader->Tag = QFileInfo(settings.filename).fileName();
    loader->SoundSettings = QVariant::fromValue(settings);
    loader->setOnTerminate([](QObject* sender) {
        if (auto* done = dynamic_cast<WebLoader*>(sender))
            SoundEffect::onSoundLoaded(*done);
    });
    loader->setFreeOnTerminate(true);
    loader->start();
    return true;
}

bool TFoSkinBrowser::executeCommand(const QString& cmd)
{
    if (cmd == QLatin1String("localskins")) {
        fBrowser->navigate(QUrl(ZavSkinProvider::getInstance().buildSkinPage(false)));
        return true;
    }
    if (cmd == QLatin1String("startapplet")) {
        openUrl(ServiceAddresses::skinServer());
        startWatch();
        return true;
    }
    if (cmd == QLatin1String("readskinid")) {
        const QUuid id = readSkinIdFromClipboard();
        if (id.isNull())
            return executeCommand(QStringLiteral("enterskinid"));
        if (applySkinId(id))
            release();
        return true;
    }
    if (cmd == QLatin1String("enterskinid")) {
        showSkinIdDialog();
        return true;
    }
    if (cmd == QLatin1String("localsounds")) {
        fBrowser->navigate(QUrl(SoundEffect::buildSoundEffectsPage()));
        return true;
    }
    if (cmd == QLatin1String("importsound")) {
        const IFileInfoPtr file = SoundEffect::importLocalSound();
        if (!file)
            return true;
        if (ISoundEffectTarget* page = SoundEffect::recordingPageOfCurrentWindow()) {
            page->setSoundEffect(file);
            release();
            return true;
        }
        // The import dropped the library's page: the window stays and shows it anew, with the sound.
        return executeCommand(QStringLiteral("localsounds"));
    }
    if (cmd.startsWith(QLatin1String("deletesound"))) {
        SoundEffect::deleteSoundEffectsPage();
        // Only a plain name of the library: a name from an address never reaches another folder.
        if (const std::optional<QString> name = deleteSoundName(cmd))
            recycleOrReport(FileInfo::create(SoundEffect::getEffectsDir(), *name));
        return executeCommand(QStringLiteral("localsounds"));
    }
    if (cmd == QLatin1String("selectsoundfile")) {
        if (SoundEffect::selectSoundFileFromFilesystem())
            release();
        // A cancelled choice leaves the page as it is: the command is never sent to the site.
        return true;
    }
    if (cmd.startsWith(QLatin1String("deleteskin"))) {
        if (const std::optional<QString> name = deleteSkinName(cmd))
            ZavSkinProvider::getInstance().deleteSkinFiles(*name);
        return executeCommand(QStringLiteral("localskins"));
    }
    if (cmd.startsWith(QLatin1String("micsettings")) || cmd.startsWith(QLatin1String("speakersettings"))) {
        if (const std::shared_ptr<IZavForm> form = getCurrentZavForm())
            form->executeAction(cmd.startsWith(QLatin1String("mic")) ? 24 : 23, false);
        return true;
    }
    return false;
}

bool TFoSkinBrowser::applySkinId(const QUuid& id)
{
    if (id.isNull() && inTake())
        return false;
    TFoSoundDialog2* window = TFoSoundDialog2::getLiveInstance();
    // The recording page then gives the skin the window takes to the take as well.
    if (window)
        if (auto* page = qobject_cast<RecordingPage*>(window->getTrayManager().getRecordingPage()))
            if (auto* tabbed = dynamic_cast<RecordingPageMgrMaxi*>(&page->PageMgr()))
                tabbed->setWaitingForSkinSelect(true);
    ZavSkin* skin = window ? window->requestSkinForSound(id) : ZavSkinProvider::getInstance().requestSkin(id);
    if (!skin)
        return true; // it is being fetched; the window takes it when it comes
    if (!window)
        return true;
    if (inTake()) {
        if (id.isNull())
            return false;
        window->setSkin(*skin);
        return true;
    }
    const ISoundTrackPtr sound = window->getSound();
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    if (file && file->Exists() && sound->getSkinId() != id) {
        if (!SoundDialogActions::storeSoundSkin(sound, id))
            return false;
        window->setSkin(*skin);
    }
    return true;
}

QDialog* TFoSkinBrowser::showSkinIdDialog()
{
    auto* dialog = new QDialog(this, Qt::Tool);
    dialog->setObjectName(QStringLiteral("SkinIdDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tellora::translate("Enter a skin id"));
    dialog->resize(350, 130);
    const int clientWidth = dialog->width();
    auto* label = new QLabel(tellora::translate("Enter or paste Skin Identifier"), dialog);
    label->setGeometry(5, 10, clientWidth - 10, 40);
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("edSkinId"));
    edit->setGeometry(5, 60, clientWidth - 10, 22);
    const QUuid onClipboard = readSkinIdFromClipboard();
    if (!onClipboard.isNull())
        edit->setText(onClipboard.toString(QUuid::WithBraces).toLower());
    auto* ok = new QPushButton(tellora::translate("OK"), dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    ok->setGeometry(dialog->width() / 3 - 60 * 2 / 3, 97, 60, 25);
    auto* cancel = new QPushButton(tellora::translate("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(dialog->width() * 2 / 3 - 60 / 3, 97, 60, 25);
    connect(ok, &QPushButton::clicked, this, [this, dialog] { skinIdDialogClick(dialog, true); });
    connect(cancel, &QPushButton::clicked, this, [this, dialog] { skinIdDialogClick(dialog, false); });
    dialog->show();
    return dialog;
}

void TFoSkinBrowser::skinIdDialogClick(QDialog* dialog, bool ok)
{
    if (ok) {
        const auto* edit = dialog->findChild<QLineEdit*>();
        QString text = edit ? edit->text() : QString();
        text.remove(u'{').remove(u'}');
        const QUuid id(QStringLiteral("{") + text.trimmed() + QStringLiteral("}"));
        if (id.isNull())
            UserDialogs::instance()->beep();
        else if (applySkinId(id))
            release();
    }
    dialog->close();
}

void TFoSkinBrowser::browserDocumentComplete(const QUrl& url, bool ok)
{
    const bool cancelledByUs = std::exchange(fCancelledLoadEnding, false);
    if (!ok) {
        // A page of this computer does not fail for want of a connection, nor does a navigation
        // we cancelled ourselves.
        if (!url.isLocalFile() && !cancelledByUs)
            browserNavigateError(url);
        return;
    }
    edUrl->setText(url.toString());
}

void TFoSkinBrowser::browserNavigateError(const QUrl& url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    const bool skinList = address.startsWith(site("listskins.php?view=client"));
    const bool soundList = address.startsWith(site("listsounds.php?view=client"));
    // The connection test only knows of a network, not of the site: a user who asked for the
    // site's list and is shown this computer's is told why in either case.
    if (!isInternetConnected() || skinList || soundList)
        ErrorHandler::instance().warn(
            tellora::translate("Unable to open web page. You need to be connected to the "
                               "internet. Please check your internet connection."));
    if (skinList)
        executeCommand(QStringLiteral("localskins"));
    else if (soundList)
        executeCommand(QStringLiteral("localsounds"));
}

void TFoSkinBrowser::btnPrevClick(bool back)
{
    const bool moved = back ? fBrowser->goBack() : fBrowser->goForward();
    if (!moved)
        UserDialogs::instance()->beep();
}

} // namespace tellora
