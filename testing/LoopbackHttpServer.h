#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

namespace testing_support {

// What the loopback server answers for one path.
struct HttpAnswer {
    int status = 200;
    QByteArray body;
    // Without a Content-Length, in chunked transfer coding: the client learns no size.
    bool chunked = false;
    // Neither a Content-Length nor chunked coding: only the connection's close ends the body, so
    // a client cannot tell the whole body from a cut one.
    bool untilClose = false;
    // The body goes out in pieces of this many bytes (0: all at once) with a pause before each
    // piece after the first, so a client sees several progress reports.
    int pieceSize = 0;
    int pieceDelayMs = 0;
    // The connection is closed after this many body bytes (-1: the whole body is sent), while
    // the headers promised more; a chunked answer is cut inside its last chunk.
    qint64 dropAfter = -1;
    // A Location header, for redirects.
    QByteArray location;
    // A browser saves an answer of this type as a download instead of showing it.
    QByteArray contentType = "application/octet-stream";
    // One Set-Cookie header each, as given ("sid=1; Path=/; HttpOnly").
    QList<QByteArray> setCookies;
    // The body holds this many bytes: body over and over (-1: body once). Without pieces it goes
    // out as fast as the client takes it.
    qint64 length = -1;
    // Only the head goes out; then the connection stays open and silent.
    bool silentAfterHead = false;

    static HttpAnswer sized(QByteArray body);
    // A JPEG picture, as a browser shows it.
    static HttpAnswer picture(QByteArray jpeg);
    static HttpAnswer unsized(QByteArray body);
    static HttpAnswer slow(QByteArray body, int pieceSize, int pieceDelayMs, bool chunked = false);
    static HttpAnswer failing(int status);
    // The head of a sized answer and then nothing, as a server that stalls once it has answered.
    static HttpAnswer headOnly(QByteArray body);
    static HttpAnswer dropped(QByteArray body, qint64 after);
    static HttpAnswer redirect(int status, QByteArray location);
    // A body without end in chunked coding: pattern over and over, as fast as the client takes it
    // (a flood), or a piece of pieceSize bytes every pieceDelayMs (a trickle).
    static HttpAnswer endless(QByteArray pattern, int pieceSize = 0, int pieceDelayMs = 0);
    // A page of the given content type (text/html; charset=utf-8 unless told).
    static HttpAnswer page(QByteArray body, QByteArray contentType = "text/html; charset=utf-8");
};

// One request as it arrived: the request line's parts, the head as sent and the body (read up to
// its Content-Length).
struct HttpRequest {
    QByteArray method;
    // The request line's target with its query ("/Tellora.php?user=a").
    QByteArray target;
    // Every header line of the head, in order, without the request line and the empty line.
    QList<QByteArray> headerLines;
    QByteArray body;

    // The value of the first header of that name (ignoring case), trimmed; empty without one.
    QByteArray header(const QByteArray& name) const;
    // How many headers of that name the request carries.
    int headerCount(const QByteArray& name) const;
};

// A small HTTP/1.1 server on 127.0.0.1 at a free port, for tests that download or post. It runs on a
// thread of its own, so the test thread may block in a synchronous download or wait on a
// worker thread while the server answers. Paths not served answer 404; every answer closes its
// connection. Stopped and joined by the destructor.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Serves answer for requests of path (the path of the request line without its query), of
    // any method; may be called while the server runs.
    void serve(const QString& path, HttpAnswer answer);
    // Serves answer for requests of every path serve() has not set (404 unless told): the pages of
    // a program whose addresses the test does not name.
    void serveOtherPaths(HttpAnswer answer);
    // Queues answer for path: queued answers are given one a request, in order, before the one
    // serve() set (500, 500, then the served 200).
    void queue(const QString& path, HttpAnswer answer);
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    quint16 port() const;
    // How many requests for path arrived so far.
    int requestCount(const QString& path) const;
    // The requests for path so far, in the order they arrived.
    QList<HttpRequest> requests(const QString& path) const;

    // Connections accepted from now on read what the client sends slowly, as a server behind a
    // slow line does: pieceSize bytes every pieceDelayMs, with small socket buffers, so that the
    // client can put little more than a piece ahead.
    void readRequestsSlowly(int pieceSize, int pieceDelayMs);
    // The bytes of requests read so far (heads and bodies of every path).
    qint64 requestBytesRead() const;
    // The bytes of answers for path written into their connections so far (heads and bodies).
    qint64 bytesSent(const QString& path) const;
    // The connections open now.
    int openConnections() const;

    // Requests for path wait for their answers from now on, until releaseAnswers(path): they count
    // as arrived at once (requestCount), so a test can order what a client does next by the state
    // of its request (asked, not yet answered) rather than by a moment.
    void holdAnswers(const QString& path);
    // Answers the requests for path that wait, and every later one at once.
    void releaseAnswers(const QString& path);

private:
    void stop();

    struct State;
    std::unique_ptr<State> fState;
};

} // namespace testing_support
