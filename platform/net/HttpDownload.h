#pragma once

#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::net {

// Stops a download from any thread, at once: the transfer's connections are shut down, so a
// server that has gone silent cannot hold the download until its idle time runs out. Shared by
// the download and whoever may stop it; once stopped it stays stopped, and a run that begins
// after that ends as cancelled before it connects.
class DownloadStop {
public:
    void stop();
    bool stopped() const { return fStopped.load(); }

    // The transfer's own: a connection it opened, which stop() shuts down (false, and nothing
    // kept, once stopped); and one it closes, closed here so that stop() never meets its number
    // given to another file.
    bool opened(int socket);
    void close(int socket);

private:
    std::mutex fMutex;
    std::vector<int> fSockets;
    std::atomic<bool> fStopped { false };
};

// One download of one http or https address, run on the calling thread until it has ended.
//
// The body goes to the sink as it arrives. Only an answer that says where its body ends (a
// Content-Length, or chunked coding) and that reached that end counts as complete: a body that
// only the connection's close ends cannot be told from one cut off mid-way. Redirects are followed
// to http and https only, and only to addresses the address check lets through (each hop is put to
// it, as the first address is); an HTTP status of 400 or more fails before its body is read. The
// transfer fails when nothing arrives for the idle time, when it has not ended by its deadline
// (redirects included), and as soon as an answer announces or brings more than the largest body
// allowed; the bodies of redirects, which go nowhere, count against that size too. No proxy is
// used.
class HttpDownload {
public:
    enum class Result {
        Complete,
        Refused, // not an http or https address, or one the address check refused (a redirect too)
        Cancelled, // the progress handler or the stop said stop
        HttpError, // a status of 400 or more
        Unframed, // the connection's close was the only end of the body
        Cut, // the body ended short of what the answer promised
        WriteFailed, // the sink took less than it was given
        TooLarge, // the body is larger than the largest allowed
        NetworkError, // no connection, a timeout, the deadline, too many redirects, a broken answer, ...
    };

    // Takes the next piece of the body; false when it could not keep all of it.
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    // The bytes received so far and the total the answer announced (0 when it announced none),
    // while the body arrives and at most every 100 ms; false cancels the download.
    using Progress = std::function<bool(qint64 received, qint64 total)>;

    // Whether an address may be fetched; false refuses it.
    using AddressCheck = std::function<bool(const QUrl& url)>;

    explicit HttpDownload(QUrl url);

    void setMaximumRedirects(int count) { fMaximumRedirects = count; }
    void setIdleTimeout(std::chrono::milliseconds timeout) { fIdleTimeout = timeout; }
    // How long the whole download may take, every hop of it; zero (unless told) for no limit.
    void setDeadline(std::chrono::milliseconds deadline) { fDeadline = deadline; }
    // The largest body taken, in bytes; 0 (unless told) for no limit.
    void setMaximumSize(qint64 bytes) { fMaximumSize = bytes; }
    // Put to the address and to every address a redirect leads to; without one, any web address
    // goes.
    void setAddressCheck(AddressCheck check) { fAddressCheck = std::move(check); }
    // What stops the download from another thread; without one only the progress handler can.
    void setStop(std::shared_ptr<DownloadStop> stop) { fStop = std::move(stop); }

    Result run(const Sink& sink, const Progress& progress);

    // The bytes of the body the sink took.
    qint64 received() const { return fReceived; }
    // Why the last run did not complete, for a log or a message; empty after a complete one.
    const QString& errorString() const { return fError; }

private:
    QUrl fUrl;
    int fMaximumRedirects = 10;
    std::chrono::milliseconds fIdleTimeout { 60000 };
    std::chrono::milliseconds fDeadline { 0 };
    qint64 fMaximumSize = 0;
    AddressCheck fAddressCheck;
    std::shared_ptr<DownloadStop> fStop;
    qint64 fReceived = 0;
    QString fError;
};

} // namespace platform::net
