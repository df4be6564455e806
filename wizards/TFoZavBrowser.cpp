#include "wizards/TFoZavBrowser.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/ProgramStarts.h"
#include "common/ServiceAddresses.h"
#include "common/SystemUtils.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "platform/net/WebAddress.h"
#include "platform/web/BrowserControl.h"
#include "shell/GreetingCardBrowser.h"
#include "shell/StartupResources.h"
#include "shell/controls/WindowPlacement.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <exception>
#include <utility>

namespace tellora {

namespace {

// The help pages shown once in this run of the program.
QStringList& pagesShownOnce()
{
    static QStringList pages;
    return pages;
}

std::function<bool()>& connectivityCheck()
{
    static std::function<bool()> check;
    return check;
}

bool connected()
{
    return connectivityCheck() ? connectivityCheck()() : isInternetConnected();
}

constexpr TColor kFormColor = 119785;
constexpr TColor kBarColor = 1561577;
constexpr TColor kTextColor = 6908519;
constexpr int kBarHeight = 33;

// The "Main Help Page" picture: a small house.
QIcon homePicture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    QPainterPath roof;
    roof.moveTo(1, 8);
    roof.lineTo(8, 1.5);
    roof.lineTo(15, 8);
    roof.closeSubpath();
    p.setBrush(QColor(190, 40, 30));
    p.drawPath(roof);
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(QRectF(3.5, 8, 9, 6.5));
    p.setBrush(QColor(120, 80, 40));
    p.drawRect(QRectF(7, 10.5, 2.5, 4));
    return QIcon(pixmap);
}

// The arrows of the Marlett font's "3" (left) and "4" (right).
QIcon arrowPicture(bool left)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPolygonF arrow = left ? QPolygonF({ QPointF(3, 6), QPointF(8.5, 0.5), QPointF(8.5, 11.5) })
                                 : QPolygonF({ QPointF(9, 6), QPointF(3.5, 0.5), QPointF(3.5, 11.5) });
    p.drawPolygon(arrow);
    return QIcon(pixmap);
}

QToolButton* barButton(QWidget* parent, const QIcon& icon, const QRect& bounds)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setGeometry(bounds);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

std::vector<BrowserMonitor> monitors()
{
    std::vector<BrowserMonitor> all;
    for (const QScreen* screen : QGuiApplication::screens())
        all.push_back({ screen->geometry(), screen->availableGeometry() });
    return all;
}

// The greeting-card pages of the photo frame, in the owner's help and browser window.
class ZavBrowserCardService : public GreetingCardBrowser {
public:
    void showGreetingCardPage(QWidget* owner, const QString& url, CardHandler onCard) override
    {
        TFoZavBrowser* window = TFoZavBrowser::getLiveInstance(owner);
        if (!window)
            window = new TFoZavBrowser(owner);
        window->setOnGreetingCardCommand(std::move(onCard));
        TFoZavBrowser::showExternalPage(owner, url, zbGreetingCard);
    }
};

} // namespace

TFoZavBrowser::TFoZavBrowser(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Tellora Help"));
    resize(400, 500);
    // Placed by the program, and kept where its title bar and close box can be reached.
    keepFrameInWorkArea(this);
    // The page has no close button of its own.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    QFont form(QStringLiteral("DejaVu Sans"));
    form.setPixelSize(11);
    setFont(form);
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, colorToQColor(kFormColor));
    look.setColor(QPalette::WindowText, colorToQColor(kTextColor));
    setPalette(look);

    panNavigate = new QFrame(this);
    panNavigate->setAutoFillBackground(true);
    QPalette bar = panNavigate->palette();
    bar.setColor(QPalette::Window, colorToQColor(kBarColor));
    panNavigate->setPalette(bar);
    btnUp = barButton(panNavigate, homePicture(), QRect(6, 5, 23, 23));
    btnPrev = barButton(panNavigate, arrowPicture(true), QRect(350, 5, 23, 22));
    btnNext = barButton(panNavigate, arrowPicture(false), QRect(374, 5, 23, 22));
    lblTitle = new QLabel(panNavigate);
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    connect(btnUp, &QToolButton::clicked, this, [this] { btnUpClick(Button::Up); });
    connect(btnPrev, &QToolButton::clicked, this, [this] { btnUpClick(Button::Prev); });
    connect(btnNext, &QToolButton::clicked, this, [this] { btnUpClick(Button::Next); });

    Browser = new platform::web::BrowserControl(this);
    Browser->setNavigationCheck(
        [this](const QUrl& url, bool mainFrame) { return BrowserBeforeNavigate2(url, mainFrame); });
    Browser->setRequestCheck([this](const platform::web::BrowserControl::Request& request) {
        return BrowserBeforeRequest(request);
    });
    connect(
        Browser, &platform::web::BrowserControl::loadFinished, this, &TFoZavBrowser::BrowserDocumentComplete);
    connect(Browser, &platform::web::BrowserControl::titleChanged, this, &TFoZavBrowser::BrowserTitleChange);

    panConditional = new QFrame(this);
    panConditional->setAutoFillBackground(true);
    panConditional->setPalette(bar);
    panConditional->hide();
    checkNotAgain = new QCheckBox(panConditional);
    checkNotAgain->setGeometry(24, 6, 357, 18);
    QFont checkFont(QStringLiteral("DejaVu Sans"));
    checkFont.setPointSize(10);
    checkNotAgain->setFont(checkFont);
    QPalette black = checkNotAgain->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    checkNotAgain->setPalette(black);

    translateControls();
}

TFoZavBrowser::~TFoZavBrowser() = default;

void TFoZavBrowser::translateControls()
{
    checkNotAgain->setText(translate("Don't show this window next time"));
    btnUp->setToolTip(translate("Main Help Page"));
    btnPrev->setToolTip(translate("Back"));
    btnNext->setToolTip(translate("Next"));
}

void TFoZavBrowser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void TFoZavBrowser::layoutControls()
{
    const int w = width();
    panNavigate->setGeometry(0, 0, w, kBarHeight);
    // The arrows keep their distance from the right edge, the title fills what lies between.
    btnPrev->move(w - 50, 5);
    btnNext->move(w - 26, 5);
    lblTitle->setGeometry(35, 6, std::max(0, w - 91), 26);
    const int bottom = panConditional->isVisible() ? kBarHeight : 0;
    panConditional->setGeometry(0, height() - kBarHeight, w, kBarHeight);
    Browser->setGeometry(0, kBarHeight, w, std::max(0, height() - kBarHeight - bottom));
    BrowserTitleChange(fTitle);
}

TFoZavBrowser* TFoZavBrowser::getLiveInstance(QWidget* owner)
{
    return owner ? owner->findChild<TFoZavBrowser*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString TFoZavBrowser::helpPageUrl(const QString& name)
{
    return ServiceAddresses::productPage(
        QStringLiteral("/help/") + AppProps::getShortLanguageAbbrev() + u'/' + name)
        .toString();
}

TFoZavBrowser* TFoZavBrowser::showHelpConditional(
    QWidget* owner, const QString& shortName, bool showOnlyOnceInSession)
{
    if (showOnlyOnceInSession
        && (pagesShownOnce().contains(shortName) || AppProps::isHelpPageHidden(shortName)))
        return nullptr;
    TFoZavBrowser* window = nullptr;
    try {
        window = getLiveInstance(owner);
        if (!window)
            window = new TFoZavBrowser(owner);
        window->showHelpPage(owner, shortName, showOnlyOnceInSession);
        if (showOnlyOnceInSession)
            pagesShownOnce().append(shortName);
    } catch (const std::exception& e) {
        ErrorHandler::instance().error(e);
    }
    return window;
}

TFoZavBrowser* TFoZavBrowser::showExternalPage(
    QWidget* owner, const QString& url, TZavBrowserMode browserMode)
{
    TFoZavBrowser* window = getLiveInstance(owner);
    if (!window)
        window = new TFoZavBrowser(owner);
    window->panConditional->hide();
    window->fNextShowConditional = false;
    window->placeForMode(owner, browserMode);
    window->Browser->navigate(QUrl(url));
    window->restoreAndShow();
    return window;
}

void TFoZavBrowser::placeForMode(QWidget* owner, TZavBrowserMode mode)
{
    if (!owner || mode == fBrowserMode)
        return;
    setGeometry(tellora::placeForMode(
        owner->frameGeometry(), geometry(), fBrowserMode, mode, monitors(), expectedFrame(this)));
    fBrowserMode = mode;
    // On the sign-in page the user's Allow leaves the page: no frame inside it (an advert of anybody
    // else's) is left to end that Allow by a navigation of its own.
    Browser->setFramesGoWhenPageLeaves(mode == zbFacebook);
}

void TFoZavBrowser::showHelpPage(QWidget* owner, const QString& shortName, bool conditional)
{
    const QString url = helpPageUrl(shortName);
    if (connected()) {
        checkNotAgain->setChecked(AppProps::isHelpPageHidden(pageFileName(shortName)));
        connect(checkNotAgain, &QCheckBox::clicked, this, &TFoZavBrowser::checkNotAgainClick,
            Qt::UniqueConnection);
        panConditional->setVisible(conditional);
        fNextShowConditional = conditional;
        placeForMode(owner, zbLocalHelp);
        Browser->navigate(QUrl(url));
        restoreAndShow(!conditional);
    } else if (!conditional) {
        placeForMode(owner, zbLocalHelp);
        showConnectionError(url);
        restoreAndShow();
    }
}

void TFoZavBrowser::showConnectionError(const QString& url)
{
    // The address goes into the page as text, never as markup of its own.
    const QString shown = url.toHtmlEscaped();
    Browser->setHtml(
        QStringLiteral("<html><head><title>Connection Error</title></head><body><h1>Not connected to the "
                       "Internet</h1>Unable to open help page at:<br/><a href=\"")
            + shown + QStringLiteral("\">") + shown + QStringLiteral("</a></body></html>"),
        QUrl(QStringLiteral("about:blank")));
}

void TFoZavBrowser::restoreAndShow(bool takesKeys)
{
    layoutControls();
    // The attribute counts when the window is first made; the window's own property at every show
    // (the one window is shown again for each page, the user's help or the program's).
    setAttribute(Qt::WA_ShowWithoutActivating, !takesKeys);
    if (QWindow* window = windowHandle())
        window->setProperty("_q_showWithoutActivating", !takesKeys);
    const bool wasShown = isVisible();
    showNormal();
    raise();
    // Shown already (the help a page brought), it is asked for the keys: showing it again does not.
    if (takesKeys && wasShown)
        activateWindow();
}

void TFoZavBrowser::setOnFacebookAuthorized(std::function<void(TFoZavBrowser*)> handler)
{
    fOnFacebookAuthorized = std::move(handler);
}

void TFoZavBrowser::setOnGreetingCardCommand(TGreetingCardEvent handler)
{
    fOnGreetingCardCommand = std::move(handler);
}

void TFoZavBrowser::setConnectivityCheck(std::function<bool()> check)
{
    connectivityCheck() = std::move(check);
}

void TFoZavBrowser::installGreetingCardService()
{
    GreetingCardBrowser::setInstance(std::make_shared<ZavBrowserCardService>());
}

void TFoZavBrowser::btnUpClick(Button button)
{
    panConditional->hide();
    layoutControls();
    switch (button) {
    case Button::Up:
        Browser->navigate(QUrl(helpPageUrl(QStringLiteral("index.html"))));
        break;
    case Button::Prev:
        if (!Browser->goBack())
            UserDialogs::instance()->beep();
        break;
    case Button::Next:
        if (!Browser->goForward())
            UserDialogs::instance()->beep();
        break;
    }
}

void TFoZavBrowser::checkNotAgainClick()
{
    const QString name = pageFileName(Browser->url().toString(QUrl::RemoveQuery | QUrl::RemoveFragment));
    if (name.isEmpty())
        return;
    AppProps::setHelpPageHidden(name, checkNotAgain->isChecked());
}

bool TFoZavBrowser::BrowserBeforeNavigate2(const QUrl& url, bool mainFrame)
{
    const BrowserAddresses addresses = BrowserAddresses::current();
    const NavigationVerdict verdict = watchNavigation(url, fBrowserMode, addresses);
    if (verdict.endsConditionalPage) {
        if (panConditional->isVisible() != fNextShowConditional) {
            panConditional->setVisible(fNextShowConditional);
            layoutControls();
        }
        fNextShowConditional = false;
    }
    // A frame inside the sign-in page may hold anybody's page and may navigate the whole page to
    // the end of the sign-in, as if the user had agreed; so may a page of anybody else's that the
    // user reached from the sign-in page: who led there is known once the request is about to
    // leave (BrowserBeforeRequest).
    if (mainFrame && endsSignIn(url, fBrowserMode, addresses))
        return true;
    if (!verdict.cancels())
        return true;
    // A frame inside the page (an advert, a player) may hold anybody's page, or a page of the
    // site that another frame has navigated: it asks for nothing.
    if (!mainFrame)
        return false;
    // A frame of a web page can navigate the whole page too: whether the site's own page asked is
    // known only once the request is about to leave (BrowserBeforeRequest). The window's own pages
    // hold no frames.
    if (platform::net::isWebAddress(Browser->url())) {
        fAwaitingRequest << url;
        return true;
    }
    carryOut(verdict, url);
    return false;
}

bool TFoZavBrowser::BrowserBeforeRequest(const platform::web::BrowserControl::Request& request)
{
    // Every request to the end of the sign-in, however the page got there: the service's own page
    // leads there; another document's request of it, or another server's redirect there, goes
    // nowhere, so the service never hears of a consent the user did not give. A request may be
    // asked about twice (a script's navigation first taken for a server's redirect): the last
    // answer counts.
    if (endsSignIn(request.url, fBrowserMode, BrowserAddresses::current())) {
        if (consentsToSignIn(
                request.initiator, request.byProgram, request.redirects, ServiceAddresses::uploadService())) {
            fSignInAsked = request.url;
            return true;
        }
        if (request.url == fSignInAsked)
            fSignInAsked.clear();
        requestHeldBack(request);
        return false;
    }
    if (!maySendToService(request.url, request.method, request.initiator, request.byProgram,
            request.redirects, ServiceAddresses::uploadService())) {
        fAwaitingRequest.removeOne(request.url);
        requestHeldBack(request);
        return false;
    }
    // Only what the navigation check left to this moment: everything else was judged there.
    if (!fAwaitingRequest.removeOne(request.url))
        return true;
    // Held back either way: an action's address never leaves, and one that a foreign document
    // asked for goes nowhere. A server's redirect runs none: the engine cannot yet tell it from a
    // script of the page shown. Nor does the site page's script: every action starts a program or
    // opens a window, and runs only for the navigation the user's click or key started, once.
    if (request.redirects.isEmpty()
        && mayRunActions(request.initiator, request.byProgram, ServiceAddresses::productSite())
        && (request.byProgram || Browser->takeUserNavigation(request.url)))
        carryOut(watchNavigation(request.url, fBrowserMode, BrowserAddresses::current()), request.url);
    return false;
}

void TFoZavBrowser::requestHeldBack(const platform::web::BrowserControl::Request& request)
{
    // On the sign-in page, a document other than the page shown (a frame inside it, an advert of
    // anybody else's) tried to end the sign-in or to send the service a form. The frames go at its
    // first try: the engine counts the page's navigations whoever starts them and, past its
    // allowance, drops every one for some seconds, the user's own Allow among them, so a frame
    // left to try again and again would make the user's click do nothing.
    if (fBrowserMode == zbFacebook && !request.byProgram
        && !platform::net::sameServer(request.initiator, Browser->url()))
        Browser->removeFrames();
}

void TFoZavBrowser::carryOut(const NavigationVerdict& verdict, const QUrl& url)
{
    // The actions run once the engine is done asking: they may show boxes or hide this window.
    QPointer<TFoZavBrowser> self(this);
    switch (verdict.kind) {
    case NavigationVerdict::LetThrough:
        break;
    case NavigationVerdict::OpenInDefaultBrowser:
        QTimer::singleShot(0, this, [url] { openUrl(url); });
        break;
    case NavigationVerdict::GreetingCard:
        QTimer::singleShot(0, this, [self, card = verdict.card] {
            if (self && self->fOnGreetingCardCommand)
                self->fOnGreetingCardCommand(self, card);
        });
        break;
    case NavigationVerdict::SpeakerSettings:
    case NavigationVerdict::MicrophoneSettings: {
        const int action = verdict.kind == NavigationVerdict::SpeakerSettings ? ACTION_SPEAKER_SETTINGS
                                                                              : ACTION_MICROPHONE_SETTINGS;
        QTimer::singleShot(0, this, [action] {
            if (const std::shared_ptr<IZavForm> host = getCurrentZavForm())
                host->executeAction(action, false);
        });
        break;
    }
    }
}

void TFoZavBrowser::BrowserDocumentComplete(const QUrl& url, bool ok)
{
    if (!ok) {
        // A page that fails shows the engine's own error page; a missing engine shows nothing.
        if (!Browser->hasEngine())
            ErrorHandler::instance().error(translate("The web browser cannot be started."));
        return;
    }
    const int level = StartupResources::accessibilityLevel();
    switch (watchLoad(url, fBrowserMode, level, BrowserAddresses::current())) {
    case LoadVerdict::Authorised:
        // Reached some other way (a redirect, the history): not the user's consent.
        if (url != std::exchange(fSignInAsked, QUrl()))
            break;
        if (fOnFacebookAuthorized)
            fOnFacebookAuthorized(this);
        break;
    case LoadVerdict::Accessible:
        Browser->runScript(
            QStringLiteral("if (document.body) document.body.style.backgroundColor = '#FFFFFF';"));
        Browser->setZoomFactor(accessibilityZoom(level));
        break;
    case LoadVerdict::Plain:
        break;
    }
}

void TFoZavBrowser::BrowserTitleChange(const QString& title)
{
    fTitle = title;
    lblTitle->setText(cutAtWord(title, lblTitle->fontMetrics(), lblTitle->width()));
}

} // namespace tellora
