#include "testing/LoopbackHttpServer.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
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

// Chunked, so the head carries no Content-Length and the client learns the size only at the last
// chunk.
HttpAnswer HttpAnswer::unsized(QByteArray body)
{
    HttpAnswer answer = sized(std::move(body));
    answer.chunked = true;
    return answer;
}

// One piece goes out per timer tick: 10 bytes with a pieceSize of 4 go out as 4, 4 and 2, with
// pieceDelayMs between them.
HttpAnswer HttpAnswer::slow(QByteArray body, int pieceSize, int pieceDelayMs, bool chunked)
{
    HttpAnswer answer = sized(std::move(body));
    answer.chunked = chunked;
    answer.pieceSize = pieceSize;
    answer.pieceDelayMs = pieceDelayMs;
    return answer;
}

// The huge length makes bodyBytes() repeat the pattern instead of reading past its end. It is
// chunked, so the head states no length.
HttpAnswer HttpAnswer::endless(QByteArray pattern, int pieceSize, int pieceDelayMs)
{
    HttpAnswer answer = slow(std::move(pattern), pieceSize, pieceDelayMs, true);
    answer.length = std::numeric_limits<qint64>::max();
    return answer;
}

// The head still promises the body's length. sendPiece() then returns before it sends or
// disconnects, so the client waits on an open connection.
HttpAnswer HttpAnswer::headOnly(QByteArray body)
{
    HttpAnswer answer = sized(std::move(body));
    answer.silentAfterHead = true;
    return answer;
}

HttpAnswer HttpAnswer::failing(int status)
{
    HttpAnswer answer = sized("failure " + QByteArray::number(status));
    answer.status = status;
    return answer;
}

// The head promises the whole body, but the connection closes after the given number of body
// bytes: with 100 bytes and after = 40, Content-Length says 100 and 40 arrive.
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

// Takes the first line with that name, whatever its case. A missing header and one with an empty
// value both give an empty array; headerCount() tells them apart.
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
    // value() gives an empty array for an index out of range, so a request line with too few words
    // leaves the method or target empty instead of failing.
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

// How a connection reads what the client sends: all at once, or slowly.
struct RequestReading {
    // 0 reads whatever is there at once; a positive size also bounds the receive buffers.
    int pieceSize = 0;
    int pieceDelayMs = 0;
};

// What a connection reports to its server.
struct ExchangeReports {
    // Called on the server's thread, once the request's head and body are complete.
    std::function<HttpAnswer(const HttpRequest&)> lookup;
    // Request bytes read; answer bytes written for a path.
    std::function<void(qint64 bytes)> read;
    // Counts what the socket has written, so the head and the chunk framing are included, not only
    // the body.
    std::function<void(const QString& path, qint64 bytes)> written;
    std::function<void(int change)> opened;
    // Whether the answer for path waits for its release; when it does, answer is kept and called
    // on the server's thread once released.
    std::function<bool(const QString& path, std::function<void()> answer)> held;
};

// An answer's body goes out in pieces of at most this many bytes, and no more is put into the
// socket while this much waits there: a large or endless body goes out as fast as the client
// takes it, never as one piece in memory.
constexpr qint64 kWritePiece = 64 * 1024;
// Checked before a piece is added: with pieces of 64 KiB, just under 320 KiB can wait, framing
// aside.
constexpr qint64 kWriteAhead = 256 * 1024;

// One connection: reads the request head and its body, then sends the answer piece by piece.
class Exchange : public QObject {
public:
    // The socket is the parent, so the exchange is deleted with it; the socket deletes itself
    // after it disconnects. Each callback thus runs while fSocket exists.
    Exchange(QTcpSocket* socket, ExchangeReports reports, RequestReading reading)
        : QObject(socket)
        , fSocket(socket)
        , fReports(std::move(reports))
        , fReading(reading)
    {
        fReports.opened(1);
        if (fReading.pieceSize > 0) {
            // Little room in either buffer: the client's bytes wait on its side.
            socket->setReadBufferSize(fReading.pieceSize);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, fReading.pieceSize);
            fReadTimer.setSingleShot(true);
            connect(&fReadTimer, &QTimer::timeout, this, [this] { readPiece(); });
        }
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // An unpaced answer is driven from here: each time the socket has written some bytes there
        // is room for more. With a delay set, the timer alone drives the sending, or pieces would
        // go out early.
        connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) {
            fReports.written(fPath, bytes);
            if (fAnswering && fAnswer.pieceDelayMs == 0)
                sendPiece();
        });
        connect(&fTimer, &QTimer::timeout, this, [this] { sendPiece(); });
        fTimer.setSingleShot(true);
    }
    // Balances the opened(1) of the constructor, also when the server is deleted with connections
    // still open. State has to outlive the exchanges for this call.
    ~Exchange() override { fReports.opened(-1); }

private:
    void onReadyRead()
    {
        if (fReading.pieceSize > 0) {
            // Starting a running timer sets it back to its full delay, so frequent arrivals would
            // keep putting the read off.
            if (!fReadTimer.isActive())
                fReadTimer.start(fReading.pieceDelayMs);
            return;
        }
        take(fSocket->readAll());
    }

    void readPiece()
    {
        take(fSocket->read(fReading.pieceSize));
        // Bytes already in the buffer need not bring another readyRead, so the timer is started
        // again for them.
        if (fSocket->bytesAvailable() > 0)
            fReadTimer.start(fReading.pieceDelayMs);
    }

    // Collects bytes until the blank line and the announced body are there, however the client's
    // data was split on the way; until then it returns and waits for the next call.
    void take(const QByteArray& data)
    {
        fReports.read(data.size());
        // One connection answers one request: later bytes are counted but not parsed.
        if (fAnswering)
            return;
        fHead += data;
        const qsizetype end = fHead.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Parsed without a body first, just to learn its length. A missing Content-Length converts
        // to 0, so such a request is complete at the blank line.
        HttpRequest request = parseRequest(fHead.left(end), QByteArray());
        const qint64 length = request.header("Content-Length").toLongLong();
        // With the blank line found at 50 and a Content-Length of 10, the request is complete at
        // 50 + 4 + 10 = 64 bytes.
        if (fHead.size() - (end + 4) < length)
            return;
        request.body = fHead.mid(end + 4, length);
        fAnswering = true;
        // "/a?b=1" becomes "/a", the same key that State::lookup() uses, so held paths and byte
        // counts match the served path.
        fPath = QString::fromLatin1(request.target).section(u'?', 0, 0);
        fAnswer = fReports.lookup(request);
        // The client may disconnect while the answer waits, which deletes this exchange; the
        // QPointer is then null and the release does nothing. When the path is not held, the
        // callback is dropped and the answer goes out right away.
        if (fReports.held(fPath, [self = QPointer<Exchange>(this)] {
                if (self)
                    self->answer();
            }))
            return;
        answer();
    }

    void answer()
    {
        sendHead();
        sendPiece();
    }

    // A length of 0 or more overrides the body's own size; a negative one means the body is sent
    // as it is.
    qint64 bodyLength() const { return fAnswer.length >= 0 ? fAnswer.length : fAnswer.body.size(); }

    // size bytes of the body from at.
    QByteArray bodyBytes(qint64 at, qint64 size) const
    {
        if (fAnswer.length < 0)
            return fAnswer.body.mid(at, size);
        QByteArray piece;
        piece.reserve(size);
        const qint64 period = fAnswer.body.size();
        // Repeats the body as a pattern. With "abc", at = 4 and size = 5, the first offset is 4 %
        // 3 = 1 and gives "bc", the next is 6 % 3 = 0 and gives "abc": "bcabc". The check on
        // period keeps an empty pattern from a division by zero.
        while (period > 0 && piece.size() < size) {
            const qint64 offset = (at + piece.size()) % period;
            piece += fAnswer.body.mid(offset, std::min(period - offset, size - piece.size()));
        }
        return piece;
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
        // The client finds the end of the body by the last chunk, by the length, or, with
        // untilClose, by the closing of the connection alone.
        if (fAnswer.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!fAnswer.untilClose)
            head += "Content-Length: " + QByteArray::number(bodyLength()) + "\r\n";
        head += "\r\n";
        fSocket->write(head);
    }

    void sendPiece()
    {
        // Bytes still in the socket are reported after the end too, and each report calls this
        // method again; fEnded keeps that from ending the answer twice.
        if (fEnded || fAnswer.silentAfterHead)
            return;
        qint64 end = bodyLength();
        if (fAnswer.dropAfter >= 0)
            end = std::min(end, fAnswer.dropAfter);
        // Paced pieces go one at a time; otherwise as many as the socket takes ahead.
        do {
            // Returns rather than breaks, since what follows the loop ends the answer. The next
            // bytesWritten report resumes at fSent.
            if (fAnswer.pieceDelayMs == 0 && fSocket->bytesToWrite() >= kWriteAhead)
                return;
            qint64 size
                = std::min(end - fSent, fAnswer.pieceSize > 0 ? qint64(fAnswer.pieceSize) : kWritePiece);
            // Reached with an empty body or a dropAfter of 0: nothing is sent, but the answer is
            // still ended below.
            if (size <= 0)
                break;
            const QByteArray piece = bodyBytes(fSent, size);
            // For a body of 100 bytes dropped after 40 and sent in one piece, the chunk header
            // says 64, which is 100 in hexadecimal, and 40 bytes follow. The cap keeps the
            // announced size of an endless answer within 31 bits.
            if (fAnswer.chunked && fSent + size == end && end < bodyLength()) {
                // A dropped chunked answer is cut inside its last chunk: the chunk's header
                // promises the rest of the body.
                fSocket->write(QByteArray::number(std::min<qint64>(bodyLength() - fSent, 0x7fffffff), 16)
                    + "\r\n" + piece);
            } else if (fAnswer.chunked)
                fSocket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            else
                fSocket->write(piece);
            fSent += size;
            // The last piece does not wait for another tick; it goes straight on to the end of the
            // answer.
            if (fSent < end && fAnswer.pieceDelayMs > 0) {
                fTimer.start(fAnswer.pieceDelayMs);
                return;
            }
        } while (fSent < end);
        fEnded = true;
        // A dropped answer gets no closing chunk, which would tell the client that the body is
        // complete.
        if (fAnswer.chunked && fAnswer.dropAfter < 0)
            fSocket->write("0\r\n\r\n");
        // Closes once everything written has gone out; a dropped answer ends here too,
        // short of what its head promised.
        fSocket->disconnectFromHost();
    }

    QTcpSocket* fSocket;
    ExchangeReports fReports;
    RequestReading fReading;
    QTimer fReadTimer;
    QByteArray fHead;
    bool fAnswering = false;
    QString fPath;
    HttpAnswer fAnswer;
    // Body bytes put into the socket, without the head and the chunk framing; also the position
    // the next piece starts from.
    qint64 fSent = 0;
    bool fEnded = false;
    QTimer fTimer;
};

} // namespace

// What the caller's threads and the server's thread share. The mutex guards the tables, the byte
// counts and the reading mode; open is atomic, and port is set before the constructor returns and
// not changed afterwards.
struct LoopbackHttpServer::State {
    QThread thread;
    // Both live on thread: the context receives the calls, the server owns every connection.
    QObject* context = nullptr;
    QTcpServer* server = nullptr;
    quint16 port = 0;
    mutable QMutex mutex;
    QHash<QString, HttpAnswer> answers;
    std::optional<HttpAnswer> otherwise;
    QHash<QString, QList<HttpAnswer>> queued;
    QHash<QString, QList<HttpRequest>> requests;
    QHash<QString, qint64> written;
    qint64 read = 0;
    RequestReading reading;
    std::atomic<int> open { 0 };
    // Paths whose answers wait, and the answers of requests that wait for them (called on thread).
    QSet<QString> held;
    QHash<QString, QList<std::function<void()>>> waiting;

    // Picks the answer in a fixed order: the first queued one for the path, which is used up, then
    // the one that serve() set, then the one for other paths, then a 404. The request is recorded
    // before its answer is sent, so a client that has its answer finds the request already
    // counted.
    HttpAnswer lookup(const HttpRequest& request)
    {
        const QString path = QString::fromLatin1(request.target).section(u'?', 0, 0);
        QMutexLocker lock(&mutex);
        requests[path] << request;
        // These are the queued answers; the local name hides the member waiting, which holds the
        // callbacks of held requests.
        QList<HttpAnswer>& waiting = queued[path];
        if (!waiting.isEmpty())
            return waiting.takeFirst();
        const auto it = answers.constFind(path);
        if (it == answers.constEnd())
            return otherwise ? *otherwise : HttpAnswer::failing(404);
        return *it;
    }
};

LoopbackHttpServer::LoopbackHttpServer()
    : fState(std::make_unique<State>())
{
    State* state = fState.get();
    state->thread.setObjectName(QStringLiteral("LoopbackHttpServer"));
    state->context = new QObject();
    // Moved before the thread starts, so that the calls invoked on the context run on that thread.
    state->context->moveToThread(&state->thread);
    state->thread.start();
    bool listening = false;
    // Builds the server on the thread it will live on. The blocking call makes it valid to capture
    // the local listening by reference, and port is set once it returns.
    QMetaObject::invokeMethod(
        state->context,
        [state, &listening] {
            state->server = new QTcpServer();
            QObject::connect(state->server, &QTcpServer::newConnection, state->server, [state] {
                // One signal may stand for several connections, so all that are pending are taken.
                while (QTcpSocket* socket = state->server->nextPendingConnection()) {
                    ExchangeReports reports;
                    reports.lookup = [state](const HttpRequest& request) { return state->lookup(request); };
                    reports.read = [state](qint64 bytes) {
                        QMutexLocker lock(&state->mutex);
                        state->read += bytes;
                    };
                    reports.written = [state](const QString& path, qint64 bytes) {
                        QMutexLocker lock(&state->mutex);
                        state->written[path] += bytes;
                    };
                    reports.opened = [state](int change) { state->open += change; };
                    // The check and the storing happen under one lock. Otherwise a release between
                    // them would find nothing to call, and the answer would wait on.
                    reports.held = [state](const QString& path, std::function<void()> answer) {
                        QMutexLocker lock(&state->mutex);
                        if (!state->held.contains(path))
                            return false;
                        state->waiting[path] << std::move(answer);
                        return true;
                    };
                    QMutexLocker lock(&state->mutex);
                    // Copied for each connection: a later readRequestsSlowly() changes only
                    // connections accepted after it.
                    const RequestReading reading = state->reading;
                    lock.unlock();
                    // Not leaked: the socket owns the exchange, and the server owns the socket.
                    new Exchange(socket, std::move(reports), reading);
                }
            });
            // Port 0 lets the system pick a free one, which serverPort() then tells.
            listening = state->server->listen(QHostAddress::LocalHost, 0);
            state->port = state->server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        // The destructor does not run when the constructor throws, and a QThread must not be
        // destroyed while it runs.
        stop();
        throw std::runtime_error("the loopback HTTP server cannot listen");
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

// Must not be called on the server's thread, where the blocking call would wait for itself. The
// deletions come before quit(), as they need the thread's event loop to run them; after wait()
// nothing uses State from that thread any more.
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

// Stays for every later request of the path until another call replaces it; queued answers go
// first.
void LoopbackHttpServer::serve(const QString& path, HttpAnswer answer)
{
    QMutexLocker lock(&fState->mutex);
    fState->answers.insert(path, std::move(answer));
}

void LoopbackHttpServer::serveOtherPaths(HttpAnswer answer)
{
    QMutexLocker lock(&fState->mutex);
    fState->otherwise = std::move(answer);
}

// The path follows the port directly, so it has to begin with a slash.
QUrl LoopbackHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(fState->port).arg(path));
}

quint16 LoopbackHttpServer::port() const
{
    return fState->port;
}

// Each queued answer serves one request, in the order queued; after the last one, the path falls
// back to its lasting answer.
void LoopbackHttpServer::queue(const QString& path, HttpAnswer answer)
{
    QMutexLocker lock(&fState->mutex);
    fState->queued[path] << std::move(answer);
}

// Counts by the path without its query, so "/a?b=1" and "/a?b=2" both count for "/a".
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

void LoopbackHttpServer::readRequestsSlowly(int pieceSize, int pieceDelayMs)
{
    QMutexLocker lock(&fState->mutex);
    fState->reading = { pieceSize, pieceDelayMs };
}

qint64 LoopbackHttpServer::requestBytesRead() const
{
    QMutexLocker lock(&fState->mutex);
    return fState->read;
}

qint64 LoopbackHttpServer::bytesSent(const QString& path) const
{
    QMutexLocker lock(&fState->mutex);
    return fState->written.value(path);
}

// A connection counts until its exchange is deleted, which comes shortly after the disconnect, not
// at the same moment.
int LoopbackHttpServer::openConnections() const
{
    return fState->open;
}

// A held request has already been recorded and its answer chosen, so requestCount() shows it, and
// a serve() made while it waits does not change what it gets.
void LoopbackHttpServer::holdAnswers(const QString& path)
{
    QMutexLocker lock(&fState->mutex);
    fState->held.insert(path);
}

// Later requests for the path are answered at once again. Those waiting are answered in the order
// they came, through the context, because their sockets may be used only on the server's thread.
void LoopbackHttpServer::releaseAnswers(const QString& path)
{
    QMutexLocker lock(&fState->mutex);
    fState->held.remove(path);
    const QList<std::function<void()>> answers = fState->waiting.take(path);
    lock.unlock();
    for (const std::function<void()>& answer : answers)
        QMetaObject::invokeMethod(fState->context, answer);
}

} // namespace testing_support
