#pragma once

#include <QByteArray>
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

    static HttpAnswer sized(QByteArray body);
    // A web page (text/html, UTF-8) and a JPEG picture, as a browser shows them.
    static HttpAnswer page(QByteArray html);
    static HttpAnswer picture(QByteArray jpeg);
    static HttpAnswer unsized(QByteArray body);
    static HttpAnswer slow(QByteArray body, int pieceSize, int pieceDelayMs, bool chunked = false);
    static HttpAnswer failing(int status);
    static HttpAnswer dropped(QByteArray body, qint64 after);
    static HttpAnswer redirect(int status, QByteArray location);
};

// A small HTTP/1.1 server on 127.0.0.1 at a free port, for tests that download. It runs on a
// thread of its own, so the test thread may block in a synchronous download or wait on a
// worker thread while the server answers. Paths not served answer 404; every answer closes its
// connection. Stopped and joined by the destructor.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Serves answer for GET path (the path of the request line without its query); may be
    // called while the server runs.
    void serve(const QString& path, HttpAnswer answer);
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    quint16 port() const;
    // How many requests for path arrived so far.
    int requestCount(const QString& path) const;

private:
    void stop();

    struct State;
    std::unique_ptr<State> fState;
};

} // namespace testing_support
