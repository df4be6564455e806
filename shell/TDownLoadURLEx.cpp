#include "shell/TDownLoadURLEx.h"
#include "platform/files/WholeFileCommit.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <memory>

namespace tellora {

namespace {

// A transfer that delivers nothing for this long fails.
constexpr int kTransferTimeoutMs = 60000;
constexpr int kMaximumRedirects = 10;

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

quint32 reportedSize(qint64 bytes)
{
    if (bytes <= 0)
        return 0;
    return static_cast<quint32>(std::min<qint64>(bytes, std::numeric_limits<quint32>::max()));
}

// The network layer of Qt 6.4 sometimes reports a connection the server closed early as a
// complete answer: a body shorter than its Content-Length is a failure all the same.
bool endedShort(const QNetworkReply& reply, qint64 written)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return false;
    const QByteArray coding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return (coding.isEmpty() || coding == "identity") && written != length.toLongLong();
}

// Whether the answer says where its body ends: a Content-Length, or chunked coding (whose end
// the network layer checks, reporting a cut as an error). A body that only the connection's
// close ends cannot be told from one cut off mid-way, so it never replaces the user's file.
bool framedAnswer(const QNetworkReply& reply)
{
    if (reply.header(QNetworkRequest::ContentLengthHeader).isValid())
        return true;
    const QList<QByteArray> codings = reply.rawHeader("Transfer-Encoding").toLower().split(',');
    return std::any_of(codings.begin(), codings.end(),
        [](const QByteArray& coding) { return coding.trimmed() == "chunked"; });
}

} // namespace

TDownLoadURLEx::TDownLoadURLEx(QObject* parent)
    : QObject(parent)
{
}

TDownLoadURLEx::~TDownLoadURLEx() = default;

HRESULT TDownLoadURLEx::OnStartBinding()
{
    if (FBeforeDownload)
        FBeforeDownload(this);
    return S_OK;
}

HRESULT TDownLoadURLEx::OnProgress(
    quint32 progress, quint32 progressMax, quint32 statusCode, const QString& statusText)
{
    bool cancel = false;
    if (FOnDownloadProgress)
        FOnDownloadProgress(nullptr, progress, progressMax, statusCode, statusText, cancel);
    return cancel ? E_ABORT : S_OK;
}

HRESULT TDownLoadURLEx::OnStopBinding(HRESULT hresult, const QString& error)
{
    if (hresult == S_OK) {
        if (FAfterDownload)
            FAfterDownload(this);
    } else if (FOnDownloadAborted) {
        FOnDownloadAborted(this);
    }
    return E_NOTIMPL;
}

void TDownLoadURLEx::ExecuteTarget()
{
    const QUrl url(fURL, QUrl::StrictMode);
    if (!url.isValid() || !isWebScheme(url) || FFilename.isEmpty()) {
        if (FOnDownloadAborted)
            FOnDownloadAborted(nullptr);
        return;
    }

    OnStartBinding();

    // Written beside the target and renamed onto it only on success.
    QSaveFile target(FFilename);
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly)) {
        OnStopBinding(E_FAIL, target.errorString());
        return;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    request.setTransferTimeout(kTransferTimeoutMs);
    // The file as the server holds it, and a Content-Length that counts the bytes we write.
    request.setRawHeader("Accept-Encoding", "identity");
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    bool cancelled = false;
    bool writeFailed = false;
    bool begun = false;
    qint64 written = 0;
    const QString statusText = url.toString();

    auto failed = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() && status.toInt() >= 400;
    };
    auto takeData = [&] {
        if (!reply->isOpen())
            return; // aborted
        const QByteArray data = reply->readAll();
        if (data.isEmpty() || writeFailed)
            return;
        if (target.write(data) != data.size()) {
            writeFailed = true;
            reply->abort();
        }
        written += data.size();
    };

    QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(), [&](const QUrl& next) {
        if (isWebScheme(next))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
        // An error page is no download: stop before its body arrives.
        if (failed())
            reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), takeData);
    // The network layer reports progress at most every 100 ms, and not again once the data is
    // complete: the end is reported below.
    QObject::connect(
        reply.get(), &QNetworkReply::downloadProgress, reply.get(), [&](qint64 bytes, qint64 total) {
            if (cancelled || bytes <= 0 || reply->isFinished() || failed())
                return;
            const quint32 code = begun ? BINDSTATUS_DOWNLOADINGDATA : BINDSTATUS_BEGINDOWNLOADDATA;
            begun = true;
            if (OnProgress(reportedSize(bytes), reportedSize(total), code, statusText) == E_ABORT) {
                cancelled = true;
                reply->abort();
            }
        });

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    takeData();

    bool ok = !cancelled && !writeFailed && reply->error() == QNetworkReply::NoError && !failed()
        && framedAnswer(*reply) && !endedShort(*reply, written);
    if (ok) {
        // The end of the data: progress equals the total, as the service reports it.
        const quint32 end = reportedSize(written);
        if (OnProgress(end, end, BINDSTATUS_ENDDOWNLOADDATA, statusText) == E_ABORT)
            ok = false;
    }
    if (ok)
        ok = platform::files::commitWhole(target);
    else
        target.cancelWriting();
    // Destroy the reply before the manager it came from.
    reply.reset();
    OnStopBinding(ok ? S_OK : E_FAIL, QString());
}

} // namespace tellora
