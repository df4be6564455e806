#pragma once

#include "wizards/WizardsExport.h"

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>
#include <vector>

class QFontMetrics;

namespace tellora {

// How the help and browser window is used; the mode also selects its size.
enum TZavBrowserMode {
    zbUnknown = 0,
    zbLocalHelp = 1,
    zbWebHelp = 2,
    zbFacebook = 3,
    zbBrowser = 4,
    zbGreetingCard = 5
};

// The window's width and height in a mode.
TELLORA_WIZARDS_EXPORT QSize browserModeSize(TZavBrowserMode mode);

// A monitor of the desktop: its whole area and the part windows may use (without panels).
struct TELLORA_WIZARDS_EXPORT BrowserMonitor {
    QRect bounds;
    QRect workArea;
};

// Where the window's client area goes when it is shown in mode for an owner window. owner is the
// owner's frame, window the window's client area now, current the mode it was last placed for
// (zbUnknown: never placed) and frame the title bar and borders the window manager puts around
// it. A first placement puts its frame 10 pixels right of the owner's and 40 pixels below the
// owner's top, or left of the owner when the work area (of the monitor nearest to the owner's
// top-left corner) ends too soon on the right, though never past the work area's left edge; a
// later one keeps its left and top. Either way it gets the mode's size and is then moved and, when
// larger, cut so that its frame lies inside the work area of the monitor of its top-left corner
// (see frameInside), where its title bar and close box can be reached. No monitors: only the size
// rules hold.
TELLORA_WIZARDS_EXPORT QRect placeForMode(const QRect& owner, const QRect& window, TZavBrowserMode current,
    TZavBrowserMode mode, const std::vector<BrowserMonitor>& monitors, const QMargins& frame = {});

// The addresses the window watches, from the service addresses.
struct TELLORA_WIZARDS_EXPORT BrowserAddresses {
    QString advertisementPrefix;
    QString skinCatalogue; // opened in the default browser instead
    QString greetingCardPrefix; // the chosen card follows it
    QString microphoneCommand;
    QString speakerCommand;
    QString authorisedPrefix; // the social network's sign-in is done

    // The addresses of ServiceAddresses as they are set now.
    static BrowserAddresses current();
};

// What the window does with an address its page is about to open.
struct TELLORA_WIZARDS_EXPORT NavigationVerdict {
    enum Kind {
        LetThrough, // the page opens it
        OpenInDefaultBrowser, // cancelled here, opened by the desktop's browser
        GreetingCard, // cancelled; card holds the chosen card's address
        SpeakerSettings, // cancelled; the host window runs action 23
        MicrophoneSettings, // cancelled; the host window runs action 24
    };
    Kind kind = LetThrough;
    QString card;
    // Whether the address ends the "don't show again" bar's page (everything but advertisements).
    bool endsConditionalPage = true;

    bool cancels() const { return kind != LetThrough; }
};

TELLORA_WIZARDS_EXPORT NavigationVerdict watchNavigation(
    const QUrl& url, TZavBrowserMode mode, const BrowserAddresses& addresses);

// Whether a navigation of the page shown may run the window's actions: when the program started
// it (byProgram), or a document of the product site did (initiator its origin). A frame inside
// the page may hold anybody's page and may navigate the whole page: what it asks for is not run.
TELLORA_WIZARDS_EXPORT bool mayRunActions(const QUrl& initiator, bool byProgram, const QUrl& site);

// Whether loading url in the page of the window in mode ends the social network's sign-in. The
// window counts it only when the service's own page led there (consentsToSignIn).
TELLORA_WIZARDS_EXPORT bool endsSignIn(
    const QUrl& url, TZavBrowserMode mode, const BrowserAddresses& addresses);

// Whether a navigation of the page to the end of the sign-in is the user's consent: the program or
// a document of the service's own server (initiator its origin) started it, and no server but the
// service's redirected it on its way there (redirects, first to last). A page of anybody else's
// that the user reached from the service's page (by a link, or the service's server sending them
// there), a frame inside the page, or another server's redirect is not.
TELLORA_WIZARDS_EXPORT bool consentsToSignIn(
    const QUrl& initiator, bool byProgram, const QList<QUrl>& redirects, const QUrl& service);

// Whether a navigation of the page may send its request to url with method: anything but a plain
// request for a page (a form's POST, say) reaches the service's server only when the service's
// own page or the program sent it, as consentsToSignIn judges. A page of anybody else's, reached
// from the sign-in page, would otherwise send the service's Allow in the user's name.
TELLORA_WIZARDS_EXPORT bool maySendToService(const QUrl& url, const QByteArray& method, const QUrl& initiator,
    bool byProgram, const QList<QUrl>& redirects, const QUrl& service);

// What the window does once a page has loaded.
enum class LoadVerdict {
    Plain, // nothing
    Authorised, // the social network's sign-in is done: tell the owner
    Accessible, // white body and the accessibility zoom
};
TELLORA_WIZARDS_EXPORT LoadVerdict watchLoad(
    const QUrl& url, TZavBrowserMode mode, int accessibilityLevel, const BrowserAddresses& addresses);
// The page zoom of an accessibility level: 1 (none) for 0, 1.3 for 1, 1.6 for any other.
TELLORA_WIZARDS_EXPORT double accessibilityZoom(int accessibilityLevel);

// text as it fits into width: whole, or cut after its last word that leaves room for "...".
// A first word too long on its own is cut inside with the ellipsis.
TELLORA_WIZARDS_EXPORT QString cutAtWord(const QString& text, const QFontMetrics& metrics, int width);

// The file name of a help page or address: the part after the last "\", "/" or ":".
TELLORA_WIZARDS_EXPORT QString pageFileName(const QString& nameOrUrl);

} // namespace tellora
