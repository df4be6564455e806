#include "testing/LoopbackHttpServer.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <functional>
#include <stdexcept>

namespace testing_support {

HttpAnswer HttpAnswer::sized(QByteArray body)
{
    HttpAnswer answer;
    answer.body = std::move(body);
    return answer;
}

HttpAnswer HttpAnswer::picture(QByteArray jpeg)
{
    HttpAnswer answer = sized(std::move(jpeg));
    answer.contentType = "image/jpeg";
    return answer;
}

HttpAnswer HttpAnswer::unsized(QByteArray body)
{
    HttpAnswer answer = sized(std::move(body));
    answer.chunked = true;
    return answer;
}

HttpAnswer HttpAnswer::slow(QByteArray body, int pieceSize, int pieceDelayMs, bool chunked)
{
    HttpAnswer answer = sized(std::move(body));
    answer.chunked = chunked;
    answer.pieceSize = pieceSize;
    answer.pieceDelayMs = pieceDelayMs;
    return answer;
}

HttpAnswer HttpAnswer::failing(int status)
{
    HttpAnswer answer = sized("failure " + QByteArray::number(status));
    answer.status = status;
    return answer;
}

HttpAnswer HttpAnswer::dropped(QByteArray body, qint64 after)
{
    HttpAnswer answer = sized(std::move(body));
    answer.dropAfter = after;
    return answer;
}

HttpAnswer HttpAnswer::redirect(int status, QByteArray location)
{
    HttpAnswer answer = sized("moved");
    answer.status = status;
    answer.location = std::move(location);
    return answer;
}

HttpAnswer HttpAnswer::page(QByteArray body, QByteArray contentType)
{
    HttpAnswer answer = sized(std::move(body));
    answer.contentType = std::move(contentType);
    return answer;
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

int HttpRequest::headerCount(const QByteArray& name) const
{
    int count = 0;
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 400:
        return "Bad Request";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The request of a complete head and body; the path is the target without its query.
HttpRequest parseRequest(const QByteArray& head, const QByteArray& body)
{
    HttpRequest request;
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            request.headerLines << lines[i];
    }
    request.body = body;
    return request;
}

// One connection: reads the request head and its body, then sends the answer piece by piece.
class Exchange : public QObject {
public:
    Exchange(QTcpSocket* socket, std::function<HttpAnswer(const HttpRequest&)> lookup)
        : QObject(socket)
        , fSocket(socket)
        , fLookup(std::move(lookup))
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(&fTimer, &QTimer::timeout, this, [this] { sendPiece(); });
        fTimer.setSingleShot(true);
    }

private:
    void onReadyRead()
    {
        if (fAnswering) {
            fSocket->readAll();
            return;
        }
        fHead += fSocket->readAll();
        const qsizetype end = fHead.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        HttpRequest request = parseRequest(fHead.left(end), QByteArray());
        const qint64 length = request.header("Content-Length").toLongLong();
        if (fHead.size() - (end + 4) < length)
            return;
        request.body = fHead.mid(end + 4, length);
        fAnswering = true;
        fAnswer = fLookup(request);
        sendHead();
        sendPiece();
    }

    void sendHead()
    {
        QByteArray head
            = "HTTP/1.1 " + QByteArray::number(fAnswer.status) + ' ' + reasonPhrase(fAnswer.status) + "\r\n";
        head += "Content-Type: " + fAnswer.contentType + "\r\nConnection: close\r\n";
        for (const QByteArray& cookie : fAnswer.setCookies)
            head += "Set-Cookie: " + cookie + "\r\n";
        if (!fAnswer.location.isEmpty())
            head += "Location: " + fAnswer.location + "\r\n";
        if (fAnswer.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!fAnswer.untilClose)
            head += "Content-Length: " + QByteArray::number(fAnswer.body.size()) + "\r\n";
        head += "\r\n";
        fSocket->write(head);
    }

    void sendPiece()
    {
        qint64 end = fAnswer.body.size();
        if (fAnswer.dropAfter >= 0)
            end = std::min(end, fAnswer.dropAfter);
        qint64 size = end - fSent;
        if (fAnswer.pieceSize > 0)
            size = std::min<qint64>(size, fAnswer.pieceSize);
        if (size > 0) {
            const QByteArray piece = fAnswer.body.mid(fSent, size);
            if (fAnswer.chunked && fSent + size == end && end < fAnswer.body.size()) {
                // A dropped chunked answer is cut inside its last chunk: the chunk's header
                // promises the rest of the body.
                fSocket->write(QByteArray::number(fAnswer.body.size() - fSent, 16) + "\r\n" + piece);
            } else if (fAnswer.chunked)
                fSocket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            else
                fSocket->write(piece);
            fSent += size;
        }
        if (fSent < end) {
            fTimer.start(fAnswer.pieceDelayMs);
            return;
        }
        if (fAnswer.chunked && fAnswer.dropAfter < 0)
            fSocket->write("0\r\n\r\n");
        // Closes once everything written has gone out; a dropped answer ends here too,
        // short of what its head promised.
        fSocket->disconnectFromHost();
    }

    QTcpSocket* fSocket;
    std::function<HttpAnswer(const HttpRequest&)> fLookup;
    QByteArray fHead;
    bool fAnswering = false;
    HttpAnswer fAnswer;
    qint64 fSent = 0;
    QTimer fTimer;
};

} // namespace

struct LoopbackHttpServer::State {
    QThread thread;
    // Both live on thread: the context receives the calls, the server owns every connection.
    QObject* context = nullptr;
    QTcpServer* server = nullptr;
    quint16 port = 0;
    mutable QMutex mutex;
    QHash<QString, HttpAnswer> answers;
    QHash<QString, QList<HttpAnswer>> queued;
    QHash<QString, QList<HttpRequest>> requests;

    HttpAnswer lookup(const HttpRequest& request)
    {
        const QString path = QString::fromLatin1(request.target).section(u'?', 0, 0);
        QMutexLocker lock(&mutex);
        requests[path] << request;
        QList<HttpAnswer>& waiting = queued[path];
        if (!waiting.isEmpty())
            return waiting.takeFirst();
        const auto it = answers.constFind(path);
        if (it == answers.constEnd())
            return HttpAnswer::failing(404);
        return *it;
    }
};

LoopbackHttpServer::LoopbackHttpServer()
    : fState(std::make_unique<State>())
{
    State* state = fState.get();
    state->thread.setObjectName(QStringLiteral("LoopbackHttpServer"));
    state->context = new QObject();
    state->context->moveToThread(&state->thread);
    state->thread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        state->context,
        [state, &listening] {
            state->server = new QTcpServer();
            QObject::connect(state->server, &QTcpServer::newConnection, state->server, [state] {
                while (QTcpSocket* socket = state->server->nextPendingConnection())
                    new Exchange(
                        socket, [state](const HttpRequest& request) { return state->lookup(request); });
            });
            listening = state->server->listen(QHostAddress::LocalHost, 0);
            state->port = state->server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        stop();
        throw std::runtime_error("the loopback HTTP server cannot listen");
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

void LoopbackHttpServer::stop()
{
    State* state = fState.get();
    // The accepted sockets are children of the server: deleting it on its own thread closes
    // every open connection with it.
    QMetaObject::invokeMethod(
        state->context,
        [state] {
            delete state->server;
            state->server = nullptr;
            delete state->context;
            state->context = nullptr;
        },
        Qt::BlockingQueuedConnection);
    state->thread.quit();
    state->thread.wait();
}

void LoopbackHttpServer::serve(const QString& path, HttpAnswer answer)
{
    QMutexLocker lock(&fState->mutex);
    fState->answers.insert(path, std::move(answer));
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(fState->port).arg(path));
}

quint16 LoopbackHttpServer::port() const
{
    return fState->port;
}

void LoopbackHttpServer::queue(const QString& path, HttpAnswer answer)
{
    QMutexLocker lock(&fState->mutex);
    fState->queued[path] << std::move(answer);
}

int LoopbackHttpServer::requestCount(const QString& path) const
{
    QMutexLocker lock(&fState->mutex);
    return fState->requests.value(path).size();
}

QList<HttpRequest> LoopbackHttpServer::requests(const QString& path) const
{
    QMutexLocker lock(&fState->mutex);
    return fState->requests.value(path);
}

} // namespace testing_support
