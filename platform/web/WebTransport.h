#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

namespace platform::web {

// What a request in flight tells the browser that sent it, on the thread that sent it and never
// inside send(). A hook may drop the request (destroy it); none is called after that.
struct WebRequestHooks {
    std::function<void()> headersArrived; // the headers of an answer (a redirect's too)
    std::function<void()> progressed; // bytes of the request taken or of the answer received
    std::function<void()> readyRead; // more of the answer can be read
    std::function<void()> finished; // the answer ended, whole or failed
};

// One request sent through a WebTransport. Destroying it drops the request.
class WebRequest {
public:
    virtual ~WebRequest() = default;
    // The address answered, after the redirects followed.
    virtual QUrl url() const = 0;
    // The length the answer announces; -1 when it announces none (yet).
    virtual qint64 announcedLength() const = 0;
    // The answer's status and its reason phrase; 0 and empty when no answer came.
    virtual int statusCode() const = 0;
    virtual QString reasonPhrase() const = 0;
    virtual QByteArray contentType() const = 0;
    // Whether the answer can still be read; one that ended in an error cannot.
    virtual bool readable() const = 0;
    virtual QByteArray read(qint64 most) = 0;
    // Whether the request failed (no connection, a refused address, a broken answer) and why.
    virtual bool failed() const = 0;
    virtual QString errorString() const = 0;
};

// The connection under the hidden browser: requests over http and https with the redirects no less
// safe than the first address followed, nothing cached, and cookies kept in memory for the life of
// the transport. It lives in a module of its own (tellora-network.so beside the suite's
// libraries) with the network library, loaded by the first page a program loads: a program that
// loads none never maps the network library nor the libraries that one brings. Main thread only.
class WebTransport {
public:
    using HeaderLines = QList<std::pair<QByteArray, QByteArray>>;

    virtual ~WebTransport() = default;
    // A GET of url when postData is null, else a POST of postData, with headers added. With
    // ownCookies the request carries the Cookie header of headers as it stands and none of the
    // transport's. The transport holds no more than readBuffer bytes of an answer not yet read.
    virtual std::unique_ptr<WebRequest> send(const QUrl& url, const HeaderLines& headers, bool ownCookies,
        const QByteArray& postData, qint64 readBuffer, WebRequestHooks hooks)
        = 0;
    // The cookies for url a page script could read ("a=1; b=2"; HttpOnly ones left out).
    virtual QString scriptCookies(const QUrl& url) const = 0;
};

// The transport of the network module, loading the module first. Throws loader::LibraryMissing,
// whose text says in words that the module cannot be loaded and why.
std::unique_ptr<WebTransport> createWebTransport();

// Whether the machine has a network connection, as the system's network information reports it.
// loadBackend, on the application's thread, sets up that information first (once). Unknown when
// the system gives no such information or the network module cannot be loaded.
enum class Reachability { Unknown, Disconnected, Connected };
Reachability networkReachability(bool loadBackend);

// For tests: the module is loaded from path from now on (empty: the one beside the suite's
// libraries). A module once loaded stays loaded until the process ends.
void setNetworkModule(const QString& path);

// The module's entry points (extern "C").
using CreateWebTransport = WebTransport* (*)();
using NetworkReachability = int (*)(bool loadBackend); // -1 unknown, 0 disconnected, 1 connected
constexpr const char* kCreateWebTransport = "tellora_create_web_transport";
constexpr const char* kNetworkReachability = "tellora_network_reachability";
constexpr const char* kNetworkModule = "tellora-network.so";

} // namespace platform::web
