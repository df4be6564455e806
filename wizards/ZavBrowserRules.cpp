/*
 * Works out plain answers for the help and browser window: its size and place, what to do with an
 * address, and how text fits into a width. The functions keep no state. BrowserAddresses::current
 * reads the service addresses once into a struct, and watchNavigation, endsSignIn and watchLoad
 * compare the page's addresses with that copy. The sign-in rules build on each other:
 * maySendToService asks consentsToSignIn, which asks mayRunActions and then checks each redirect.
 */
#include "wizards/ZavBrowserRules.h"

#include "common/ServiceAddresses.h"
#include "platform/net/WebAddress.h"
#include "shell/controls/WindowPlacement.h"

#include <QFontMetrics>
#include <algorithm>
#include <limits>

namespace tellora {

// The two modes that break out of the switch share the 800 x 600 fallback with any value outside
// the enum.
QSize browserModeSize(TZavBrowserMode mode)
{
    switch (mode) {
    case zbLocalHelp:
    case zbWebHelp:
        return { 700, 800 };
    case zbFacebook:
    case zbGreetingCard:
        return { 1024, 768 };
    case zbUnknown:
    case zbBrowser:
        break;
    }
    return { 800, 600 };
}

namespace {

// The monitor holding point, or else the one whose area comes nearest to it.
const BrowserMonitor* monitorNearest(const QPoint& point, const std::vector<BrowserMonitor>& monitors)
{
    const BrowserMonitor* nearest = nullptr;
    // Starting from the largest long lets the first monitor win at once; with the strict
    // comparison below, an earlier monitor keeps a tie. The result is null only for an empty list.
    long best = std::numeric_limits<long>::max();
    for (const BrowserMonitor& m : monitors) {
        // QRect::right() is the last column inside, so for a monitor 1920 wide at 0 a point at x =
        // 1920 is 1 away and one at 1919 is 0 away.
        const int dx = point.x() < m.bounds.left() ? m.bounds.left() - point.x()
            : point.x() > m.bounds.right()         ? point.x() - m.bounds.right()
                                                   : 0;
        const int dy = point.y() < m.bounds.top() ? m.bounds.top() - point.y()
            : point.y() > m.bounds.bottom()       ? point.y() - m.bounds.bottom()
                                                  : 0;
        const long distance = long(dx) * dx + long(dy) * dy;
        if (distance < best) {
            best = distance;
            nearest = &m;
        }
    }
    return nearest;
}

} // namespace

QRect placeForMode(const QRect& owner, const QRect& window, TZavBrowserMode current, TZavBrowserMode mode,
    const std::vector<BrowserMonitor>& monitors, const QMargins& frame)
{
    const QSize size = browserModeSize(mode);
    QRect placed(window.topLeft(), size);
    // On a 1920 wide work area at 0, without a frame, an owner at 100 and 800 wide gives left =
    // 910. A window of 800 ends at 1710 and stays; one of 1024 would end at 1934, so it goes left:
    // 100 - 10 - 1024 = -934, raised to 0.
    if (current == zbUnknown) {
        // Beside the owner's frame with its own: the edges here are left + width.
        const int outerWidth = size.width() + frame.left() + frame.right();
        const int ownerRight = owner.left() + owner.width();
        int left = ownerRight + 10;
        if (const BrowserMonitor* m = monitorNearest(owner.topLeft(), monitors)) {
            const int workRight = m->workArea.left() + m->workArea.width();
            if (left + outerWidth > workRight)
                left = std::max(owner.left() - 10 - outerWidth, m->workArea.left());
        }
        // left and the 40 pixels place the frame, while the result is the client area, so the
        // frame's left and top margins are added.
        placed = QRect(QPoint(left + frame.left(), owner.top() + 40 + frame.top()), size);
    }
    // Looked up again from the new corner, which can lie on another monitor than the owner's.
    if (const BrowserMonitor* m = monitorNearest(placed.topLeft(), monitors))
        placed = frameInside(placed, frame, m->workArea);
    return placed;
}

BrowserAddresses BrowserAddresses::current()
{
    BrowserAddresses a;
    a.advertisementPrefix = ServiceAddresses::advertisementPrefix();
    a.skinCatalogue = ServiceAddresses::productPage(QStringLiteral("/listskins.php?view=client")).toString();
    a.greetingCardPrefix
        = ServiceAddresses::productPage(QStringLiteral("/getaudiocard.php?card=")).toString();
    a.microphoneCommand
        = ServiceAddresses::productPage(QStringLiteral("/selectcommand.php?cmd=micsettings")).toString();
    a.speakerCommand
        = ServiceAddresses::productPage(QStringLiteral("/selectcommand.php?cmd=speakersettings")).toString();
    a.authorisedPrefix
        = ServiceAddresses::uploadPage(QStringLiteral("/facebook/authorize.php?confirmed=1")).toString();
    return a;
}

NavigationVerdict watchNavigation(const QUrl& url, TZavBrowserMode mode, const BrowserAddresses& addresses)
{
    NavigationVerdict verdict;
    const QString address = url.toString();
    // Each string starts with an empty prefix, so without this test an unset prefix would make
    // every address an advertisement.
    if (!addresses.advertisementPrefix.isEmpty() && address.startsWith(addresses.advertisementPrefix)) {
        verdict.endsConditionalPage = false;
        return verdict;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (address == addresses.skinCatalogue)
            verdict.kind = NavigationVerdict::OpenInDefaultBrowser;
        else if (mode == zbGreetingCard && address.startsWith(addresses.greetingCardPrefix)) {
            verdict.kind = NavigationVerdict::GreetingCard;
            verdict.card = address.mid(addresses.greetingCardPrefix.size());
        }
    }
    // The commands are compared as whole addresses and after the tests above, so a match here
    // replaces a kind set there.
    if (address == addresses.microphoneCommand)
        verdict.kind = NavigationVerdict::MicrophoneSettings;
    else if (address == addresses.speakerCommand)
        verdict.kind = NavigationVerdict::SpeakerSettings;
    return verdict;
}

bool mayRunActions(const QUrl& initiator, bool byProgram, const QUrl& site)
{
    return byProgram || platform::net::sameServer(initiator, site);
}

bool endsSignIn(const QUrl& url, TZavBrowserMode mode, const BrowserAddresses& addresses)
{
    return mode == zbFacebook && url.toString().startsWith(addresses.authorisedPrefix);
}

bool consentsToSignIn(
    const QUrl& initiator, bool byProgram, const QList<QUrl>& redirects, const QUrl& service)
{
    // all_of is true for an empty list: without redirects the initiator alone decides.
    return mayRunActions(initiator, byProgram, service)
        && std::all_of(redirects.cbegin(), redirects.cend(),
            [&](const QUrl& redirected) { return platform::net::sameServer(redirected, service); });
}

bool maySendToService(const QUrl& url, const QByteArray& method, const QUrl& initiator, bool byProgram,
    const QList<QUrl>& redirects, const QUrl& service)
{
    const bool plain = method.isEmpty() || method == "GET" || method == "HEAD";
    return plain || !platform::net::sameServer(url, service)
        || consentsToSignIn(initiator, byProgram, redirects, service);
}

LoadVerdict watchLoad(
    const QUrl& url, TZavBrowserMode mode, int accessibilityLevel, const BrowserAddresses& addresses)
{
    // Asked first, so the end of the sign-in is reported at any accessibility level.
    if (endsSignIn(url, mode, addresses))
        return LoadVerdict::Authorised;
    return accessibilityLevel != 0 ? LoadVerdict::Accessible : LoadVerdict::Plain;
}

double accessibilityZoom(int accessibilityLevel)
{
    return accessibilityLevel == 0 ? 1.0 : accessibilityLevel == 1 ? 1.3 : 1.6;
}

QString cutAtWord(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("...");
    QString shown = text;
    // Each pass drops the last word: "Open the help page" is tried as "Open the help...", then
    // "Open the...". When no space is left after the first character, the loop ends and the whole
    // text is elided instead.
    for (;;) {
        const qsizetype space = shown.lastIndexOf(QLatin1Char(' '));
        if (space <= 0)
            break;
        shown = shown.left(space).trimmed();
        if (!shown.isEmpty() && metrics.horizontalAdvance(shown + ellipsis) <= width)
            return shown + ellipsis;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

QString pageFileName(const QString& nameOrUrl)
{
    // lastIndexOf gives -1 for a missing character, so a bare name has cut = -1 and is returned
    // whole. In "C:\help\start.htm" the cut is 7 and "start.htm" remains; a name ending in a
    // separator gives an empty string.
    const qsizetype cut = std::max({ nameOrUrl.lastIndexOf(QLatin1Char('\\')),
        nameOrUrl.lastIndexOf(QLatin1Char('/')), nameOrUrl.lastIndexOf(QLatin1Char(':')) });
    return nameOrUrl.mid(cut + 1);
}

} // namespace tellora
