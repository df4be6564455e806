// The network module over QtNetwork (see WebTransport.h).
#include "platform/web/WebTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace platform::web {

namespace {

class NetworkRequest : public WebRequest {
public:
    NetworkRequest(QNetworkReply* reply, WebRequestHooks hooks)
        : fReply(reply)
    {
        // Held by each connection: a hook that drops the request runs to its end.
        const auto shared = std::make_shared<WebRequestHooks>(std::move(hooks));
        const auto call = [shared](std::function<void()> WebRequestHooks::*hook) {
            return [shared, hook] {
                if (const auto& function = (*shared).*hook)
                    function();
            };
        };
        fConnections = {
            QObject::connect(
                reply, &QNetworkReply::metaDataChanged, reply, call(&WebRequestHooks::headersArrived)),
            QObject::connect(
                reply, &QNetworkReply::uploadProgress, reply, call(&WebRequestHooks::progressed)),
            QObject::connect(
                reply, &QNetworkReply::downloadProgress, reply, call(&WebRequestHooks::progressed)),
            QObject::connect(reply, &QNetworkReply::readyRead, reply, call(&WebRequestHooks::readyRead)),
            QObject::connect(reply, &QNetworkReply::finished, reply, call(&WebRequestHooks::finished)),
        };
    }

    ~NetworkRequest() override
    {
        // Only ours: the reply tells its connection to end through connections of its own.
        for (const QMetaObject::Connection& connection : fConnections)
            QObject::disconnect(connection);
        // Possibly inside one of the reply's own signals: it goes once that has returned.
        fReply->abort();
        fReply->deleteLater();
    }

    QUrl url() const override { return fReply->url(); }

    qint64 announcedLength() const override
    {
        const QVariant length = fReply->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : -1;
    }

    int statusCode() const override
    {
        return fReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QString reasonPhrase() const override
    {
        return fReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }

    QByteArray contentType() const override
    {
        return fReply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    }

    bool readable() const override { return fReply->isOpen(); }
    QByteArray read(qint64 most) override { return fReply->read(most); }
    bool failed() const override { return fReply->error() != QNetworkReply::NoError; }
    QString errorString() const override { return fReply->errorString(); }

private:
    QNetworkReply* const fReply;
    std::vector<QMetaObject::Connection> fConnections;
};

class NetworkTransport : public WebTransport {
public:
    NetworkTransport()
    {
        fNetwork.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        // Cookies live in memory with the transport; no cache is set, so nothing is kept on disk.
        fNetwork.setCookieJar(new QNetworkCookieJar(&fNetwork));
    }

    std::unique_ptr<WebRequest> send(const QUrl& url, const HeaderLines& headers, bool ownCookies,
        const QByteArray& postData, qint64 readBuffer, WebRequestHooks hooks) override
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        // The jar's cookies would be added to the request's own Cookie header, or replace it.
        if (ownCookies)
            request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        QNetworkReply* reply = postData.isNull() ? fNetwork.get(request) : fNetwork.post(request, postData);
        reply->setReadBufferSize(readBuffer);
        return std::make_unique<NetworkRequest>(reply, std::move(hooks));
    }

    QString scriptCookies(const QUrl& url) const override
    {
        QStringList pairs;
        for (const QNetworkCookie& cookie : fNetwork.cookieJar()->cookiesForUrl(url)) {
            if (!cookie.isHttpOnly())
                pairs << QString::fromLatin1(cookie.name() + '=' + cookie.value());
        }
        return pairs.join(QStringLiteral("; "));
    }

private:
    QNetworkAccessManager fNetwork;
};

} // namespace

} // namespace platform::web

extern "C" __attribute__((visibility("default"))) platform::web::WebTransport* tellora_create_web_transport()
{
    return new platform::web::NetworkTransport;
}

extern "C" __attribute__((visibility("default"))) int tellora_network_reachability(bool loadBackend)
{
    if (loadBackend)
        QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return -1;
    // A local network counts, as a LAN connection did on Windows: whether a page itself loads is
    // for the browser to find out.
    return info->reachability() == QNetworkInformation::Reachability::Disconnected ? 0 : 1;
}
