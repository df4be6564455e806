#include "platform/web/HiddenBrowser.h"

#include "platform/net/ConnectionQueue.h"
#include "platform/net/WebAddress.h"
#include "platform/web/DocumentText.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

namespace platform::web {

namespace {

// The header lines of a navigation's header text; lines without a name are skipped.
QList<std::pair<QByteArray, QByteArray>> headerLines(const QByteArray& headers)
{
    QList<std::pair<QByteArray, QByteArray>> lines;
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
    , fNetwork(std::make_unique<QNetworkAccessManager>())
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
    fNetwork->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Cookies live in memory with the browser; no cache is set, so nothing is kept on disk.
    fNetwork->setCookieJar(new QNetworkCookieJar(fNetwork.get()));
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
    if (QNetworkReply* reply = fReply) {
        fReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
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
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    bool ownCookies = false;
    for (const auto& [name, value] : headerLines(headers)) {
        request.setRawHeader(name, value);
        ownCookies = ownCookies || name.compare("Cookie", Qt::CaseInsensitive) == 0;
    }
    // A page that sets its own Cookie header sends exactly that: the jar's cookies would be
    // added to it, or replace it, otherwise.
    if (ownCookies)
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = postData.isNull() ? fNetwork->get(request) : fNetwork->post(request, postData);
    fReply = reply;
    // The network layer reads no more of the reply than this ahead of the browser: a service that
    // floods its answer waits for the browser, which fails it at its limit.
    reply->setReadBufferSize(std::min(fMaxDocumentBytes + 1, kReplyBuffer));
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
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { headersArrived(reply); });
    connect(reply, &QNetworkReply::uploadProgress, this, [this] { progressed(); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { progressed(); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readPiece(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

qint64 HiddenBrowser::deadlineForPosting(qint64 postedBytes) const
{
    return fRequestDeadlineMs + postedBytes * 1000 / kSlowestPostBytesPerSecond;
}

void HiddenBrowser::progressed()
{
    if (fReply)
        fIdle->start(fRequestTimeoutMs);
}

void HiddenBrowser::lookAtThePost()
{
    const qint64 notTaken = platform::net::bytesNotTakenBy(fPostPort);
    if (notTaken < fPostNotTaken)
        progressed();
    fPostNotTaken = notTaken;
}

void HiddenBrowser::headersArrived(QNetworkReply* reply)
{
    if (reply != fReply)
        return;
    progressed();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || length.toLongLong() <= fMaxDocumentBytes)
        return;
    // Only the final answer's: a redirect's own body is never read.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 300 || status >= 400)
        abandon(tooLarge(fMaxDocumentBytes));
}

void HiddenBrowser::readPiece(QNetworkReply* reply)
{
    // A reply that ended in an error has nothing more to read.
    if (reply != fReply || !reply->isOpen())
        return;
    fBody += reply->read(fMaxDocumentBytes + 1 - fBody.size());
    if (fBody.size() > fMaxDocumentBytes)
        abandon(tooLarge(fMaxDocumentBytes));
}

void HiddenBrowser::finished(QNetworkReply* reply)
{
    if (reply != fReply)
        return;
    readPiece(reply);
    if (reply != fReply)
        return;
    fReply = nullptr;
    fDeadline->stop();
    fIdle->stop();
    fPostWatch->stop();
    reply->deleteLater();
    const QUrl url = reply->url();
    const QByteArray body = std::exchange(fBody, QByteArray());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const QString reasonText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(url, status, QStringLiteral("HTTP %1 %2").arg(status).arg(reasonText).trimmed());
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(url, status, reply->errorString());
        return;
    }
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    fStatus = status;
    complete(url, documentText(body, contentType));
}

void HiddenBrowser::abandon(const QString& reason)
{
    QNetworkReply* reply = fReply;
    if (!reply)
        return;
    const QUrl url = reply->url();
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
    QStringList pairs;
    for (const QNetworkCookie& cookie : fNetwork->cookieJar()->cookiesForUrl(fLocation)) {
        if (!cookie.isHttpOnly())
            pairs << QString::fromLatin1(cookie.name() + '=' + cookie.value());
    }
    return pairs.join(QStringLiteral("; "));
}

} // namespace platform::web
