#include "platform/web/HiddenBrowser.h"

#include "platform/loader/LazyLibrary.h"
#include "platform/net/ConnectionQueue.h"
#include "platform/net/WebAddress.h"
#include "platform/web/DocumentText.h"
#include "platform/web/WebTransport.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

namespace platform::web {

namespace {

// The header lines of a navigation's header text; lines without a name are skipped.
WebTransport::HeaderLines headerLines(const QByteArray& headers)
{
    WebTransport::HeaderLines lines;
    for (QByteArray line : headers.split('\n')) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        lines.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }
    return lines;
}

QString errorPage(const QString& reason)
{
    return QStringLiteral("This page can't be displayed.\n") + reason;
}

// The slowest line an upload still counts on: 16 KiB a second.
constexpr qint64 kSlowestPostBytesPerSecond = 16 * 1024;
// The most of a reply the network layer holds before the browser has read it.
constexpr qint64 kReplyBuffer = 64 * 1024;

QString notInTime()
{
    return QStringLiteral("The server did not answer in time.");
}

QString tooLarge(qint64 limit)
{
    return QStringLiteral("The page is larger than %1 bytes.").arg(limit);
}

} // namespace

HiddenBrowser::HiddenBrowser(QObject* parent)
    : QObject(parent)
    , fDeadline(new QTimer(this))
    , fIdle(new QTimer(this))
    , fPostWatch(new QTimer(this))
{
    fDeadline->setSingleShot(true);
    // Never early: a deadline shared with the caller has passed for it too when this fires.
    fDeadline->setTimerType(Qt::PreciseTimer);
    fIdle->setSingleShot(true);
    for (QTimer* timer : { fDeadline, fIdle })
        connect(timer, &QTimer::timeout, this, [this] { abandon(notInTime()); });
    connect(fPostWatch, &QTimer::timeout, this, &HiddenBrowser::lookAtThePost);
}

HiddenBrowser::~HiddenBrowser()
{
    stop();
}

QUrl HiddenBrowser::addressOf(const QString& address, const QString& defaultScheme)
{
    // A scheme is letters before a ":" that no digit follows: "host:8080/a" names a port.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9])"));
    const QString trimmed = address.trimmed();
    if (scheme.match(trimmed).hasMatch())
        return QUrl(trimmed, QUrl::StrictMode);
    return QUrl(defaultScheme + QStringLiteral("://") + trimmed, QUrl::StrictMode);
}

bool HiddenBrowser::isNavigable(const QUrl& url)
{
    return platform::net::isWebAddress(url);
}

void HiddenBrowser::stop()
{
    ++fNavigation;
    fBody.clear();
    fDeadline->stop();
    fIdle->stop();
    fPostWatch->stop();
    fRequest.reset();
}

void HiddenBrowser::navigate(const QString& address, const QByteArray& postData, const QByteArray& headers)
{
    stop();
    const QUrl url = addressOf(address, fDefaultScheme);
    if (!isNavigable(url)) {
        fail(url, 0, QStringLiteral("Only web addresses (http, https) are opened: ") + address);
        return;
    }
    if (fSharedDeadline.hasExpired()) {
        fail(url, 0, notInTime());
        return;
    }
    if (!fTransport) {
        try {
            fTransport = createWebTransport();
        } catch (const platform::loader::LibraryMissing& missing) {
            fail(url, 0, QString::fromStdString(missing.what()));
            return;
        }
    }
    const WebTransport::HeaderLines lines = headerLines(headers);
    // A page that sets its own Cookie header sends exactly that.
    const bool ownCookies = std::any_of(lines.begin(), lines.end(),
        [](const auto& line) { return line.first.compare("Cookie", Qt::CaseInsensitive) == 0; });
    // Events of a navigation dropped since are not this one's.
    const quint64 navigation = fNavigation;
    const auto ours = [this, navigation](void (HiddenBrowser::*step)()) {
        return [this, navigation, step] {
            if (navigation == fNavigation && fRequest)
                (this->*step)();
        };
    };
    WebRequestHooks hooks;
    hooks.headersArrived = ours(&HiddenBrowser::headersArrived);
    hooks.progressed = ours(&HiddenBrowser::progressed);
    hooks.readyRead = ours(&HiddenBrowser::readPiece);
    hooks.finished = ours(&HiddenBrowser::finished);
    // The network layer reads no more of the reply than this ahead of the browser: a service that
    // floods its answer waits for the browser, which fails it at its limit.
    fRequest = fTransport->send(
        url, lines, ownCookies, postData, std::min(fMaxDocumentBytes + 1, kReplyBuffer), std::move(hooks));
    qint64 deadline = deadlineForPosting(postData.size());
    if (!fSharedDeadline.isForever())
        deadline = std::min(deadline, fSharedDeadline.remainingTime());
    fDeadline->start(static_cast<int>(std::clamp<qint64>(deadline, 0, INT_MAX)));
    // Idle is counted from the last byte received, or sent and taken by the server: an upload of
    // a large file that moves on is not cut, a service that has stopped is. What the connection's
    // buffers hold of a post reaches the server long after the network layer handed it over, so
    // the server's taking is looked at as well.
    fIdle->start(fRequestTimeoutMs);
    if (!postData.isEmpty()) {
        const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        fPostPort = static_cast<quint16>(url.port(https ? 443 : 80));
        fPostNotTaken = platform::net::bytesNotTakenBy(fPostPort);
        fPostWatch->start(std::clamp(fRequestTimeoutMs / 4, 50, 1000));
    }
}

qint64 HiddenBrowser::deadlineForPosting(qint64 postedBytes) const
{
    return fRequestDeadlineMs + postedBytes * 1000 / kSlowestPostBytesPerSecond;
}

void HiddenBrowser::progressed()
{
    if (fRequest)
        fIdle->start(fRequestTimeoutMs);
}

void HiddenBrowser::lookAtThePost()
{
    const qint64 notTaken = platform::net::bytesNotTakenBy(fPostPort);
    if (notTaken < fPostNotTaken)
        progressed();
    fPostNotTaken = notTaken;
}

void HiddenBrowser::headersArrived()
{
    if (!fRequest)
        return;
    progressed();
    const qint64 length = fRequest->announcedLength();
    if (length < 0 || length <= fMaxDocumentBytes)
        return;
    // Only the final answer's: a redirect's own body is never read.
    const int status = fRequest->statusCode();
    if (status < 300 || status >= 400)
        abandon(tooLarge(fMaxDocumentBytes));
}

void HiddenBrowser::readPiece()
{
    // A reply that ended in an error has nothing more to read.
    if (!fRequest || !fRequest->readable())
        return;
    fBody += fRequest->read(fMaxDocumentBytes + 1 - fBody.size());
    if (fBody.size() > fMaxDocumentBytes)
        abandon(tooLarge(fMaxDocumentBytes));
}

void HiddenBrowser::finished()
{
    if (!fRequest)
        return;
    const WebRequest* const request = fRequest.get();
    readPiece();
    if (fRequest.get() != request)
        return;
    const std::unique_ptr<WebRequest> reply = std::move(fRequest);
    fDeadline->stop();
    fIdle->stop();
    fPostWatch->stop();
    const QUrl url = reply->url();
    const QByteArray body = std::exchange(fBody, QByteArray());
    const int status = reply->statusCode();
    if (status >= 400) {
        fail(url, status, QStringLiteral("HTTP %1 %2").arg(status).arg(reply->reasonPhrase()).trimmed());
        return;
    }
    if (reply->failed()) {
        fail(url, status, reply->errorString());
        return;
    }
    fStatus = status;
    complete(url, documentText(body, reply->contentType()));
}

void HiddenBrowser::abandon(const QString& reason)
{
    if (!fRequest)
        return;
    const QUrl url = fRequest->url();
    stop();
    fail(url, 0, reason);
}

void HiddenBrowser::fail(const QUrl& url, int status, const QString& reason)
{
    const quint64 navigation = fNavigation;
    QTimer::singleShot(0, this, [this, navigation, url, status, reason] {
        if (navigation != fNavigation)
            return;
        fStatus = status;
        emit navigateError(url, status);
        // A handler may have navigated anew; the error page then belongs to no navigation.
        if (navigation == fNavigation)
            complete(url, errorPage(reason));
    });
}

void HiddenBrowser::complete(const QUrl& url, const QString& text)
{
    fLocation = url;
    fInnerText = text;
    const quint64 navigation = fNavigation;
    QTimer::singleShot(0, this, [this, navigation, url] {
        if (navigation == fNavigation)
            emit documentComplete(url);
    });
}

QString HiddenBrowser::cookie() const
{
    return fTransport ? fTransport->scriptCookies(fLocation) : QString();
}

} // namespace platform::web
