#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class QTimer;

namespace platform::web {

class WebRequest;
class WebTransport;

// A browser without a window for talking to a web service: it loads one document at a time over
// QtNetwork and gives what a page script could read of it, its text and its cookies. Redirects
// are followed; nothing is cached or kept in a history; cookies live as long as the browser.
// Only http and https are loaded.
//
// Every navigation ends with documentComplete, queued, never inside navigate(). A navigation that
// fails (no connection, a refused address, a status of 400 or above) first reports navigateError
// and then completes with an error page of the browser's own, as the browsers the service was
// written for did. A new navigation drops the one in flight without any event for it.
//
// The service's replies are a few hundred bytes of text: a document is read as it arrives, in
// pieces, and one that announces or brings more than maxDocumentBytes() fails the navigation; the
// connection takes no more of a reply than the browser is about to read, also while its thread is
// busy elsewhere. A request also fails when it sees no progress for requestTimeout() (a service
// that accepts and never answers; bytes of a post the server takes are progress, also those the
// connection's buffers held) or has not ended after requestDeadline() or the shared deadline
// (one that answers a byte now and then, never idle long enough for the time-out).
//
// The connection itself comes from the network module (WebTransport.h), loaded by the first
// navigation; when it cannot be loaded, that navigation fails as above, its error page saying so.
// Main thread (the thread it lives on) only.
class HiddenBrowser : public QObject {
    Q_OBJECT
public:
    explicit HiddenBrowser(QObject* parent = nullptr);
    ~HiddenBrowser() override;

    // The scheme an address without one gets ("https" unless told).
    QString defaultScheme() const { return fDefaultScheme; }
    void setDefaultScheme(const QString& scheme) { fDefaultScheme = scheme; }

    // GET address when postData is null, else POST of postData. headers are header lines
    // ("Name: value", each ended by a line break; an empty line ends them). A Cookie header given
    // here is sent as it stands: the browser's own cookies are not added to that request.
    void navigate(const QString& address, const QByteArray& postData = QByteArray(),
        const QByteArray& headers = QByteArray());
    // How long a navigation may go without a byte received or taken by the server before it fails
    // (60 s unless told); taken by the next navigation.
    int requestTimeout() const { return fRequestTimeoutMs; }
    void setRequestTimeout(int milliseconds) { fRequestTimeoutMs = milliseconds; }
    // How long a navigation may take in all before it fails (10 minutes unless told), and a second
    // more for every 16 KiB it posts (a recording uploaded over a slow line); taken by the next
    // navigation.
    int requestDeadline() const { return fRequestDeadlineMs; }
    void setRequestDeadline(int milliseconds) { fRequestDeadlineMs = milliseconds; }
    // The time requestDeadline() gives requests that post postedBytes in all.
    qint64 deadlineForPosting(qint64 postedBytes) const;
    // A deadline the navigations from now on share besides their own (a transfer of several
    // posts, each sent again when it fails): a navigation fails once it has passed, one started
    // after it at once. QDeadlineTimer::Forever (unless told) for none.
    void setSharedDeadline(QDeadlineTimer deadline) { fSharedDeadline = deadline; }
    QDeadlineTimer sharedDeadline() const { return fSharedDeadline; }
    // The most a document may hold (1 MiB unless told).
    qint64 maxDocumentBytes() const { return fMaxDocumentBytes; }
    void setMaxDocumentBytes(qint64 bytes) { fMaxDocumentBytes = bytes; }

    // Drops the navigation in flight, without events.
    void stop();
    bool busy() const { return fRequest != nullptr; }

    // The address a text stands for: as it is when it has a scheme, else with the default scheme
    // ("host:8080/a" has none).
    static QUrl addressOf(const QString& address, const QString& defaultScheme);
    // An http or https address with a host: the only ones navigated.
    static bool isNavigable(const QUrl& url);

    // The document loaded last (or the error page): its address, its text as a page script's
    // innerText gives it and the cookies for its address a script could read ("a=1; b=2";
    // HttpOnly cookies are left out).
    QUrl locationUrl() const { return fLocation; }
    QString innerText() const { return fInnerText; }
    QString cookie() const;
    // The status of the last answer; 0 when none came (no connection, refused address).
    int statusCode() const { return fStatus; }

signals:
    void navigateError(const QUrl& url, int statusCode);
    void documentComplete(const QUrl& url);

private:
    // Takes what arrived of the document; one that grows past the limit fails the navigation.
    void readPiece();
    // The headers arrived: a document announced larger than the limit fails the navigation.
    void headersArrived();
    // The navigation in flight moves on: its idle time starts anew.
    void progressed();
    // Whether the server took bytes of the post in flight since the last look.
    void lookAtThePost();
    void finished();
    // Ends the navigation in flight as failed for reason.
    void abandon(const QString& reason);
    // Queues navigateError and the error page's documentComplete for url.
    void fail(const QUrl& url, int status, const QString& reason);
    void complete(const QUrl& url, const QString& text);

    // Loaded by the first navigation; the request in flight goes before it.
    std::unique_ptr<WebTransport> fTransport;
    std::unique_ptr<WebRequest> fRequest;
    // The document of the navigation in flight, as far as it arrived.
    QByteArray fBody;
    int fRequestTimeoutMs = 60000;
    int fRequestDeadlineMs = 10 * 60000;
    // Runs from the start of a navigation to its end.
    QTimer* fDeadline = nullptr;
    QDeadlineTimer fSharedDeadline { QDeadlineTimer::Forever };
    // Runs from the last progress of a navigation.
    QTimer* fIdle = nullptr;
    // Looks at what the server took of a post while the navigation runs, and at what it had left
    // last time.
    QTimer* fPostWatch = nullptr;
    quint16 fPostPort = 0;
    qint64 fPostNotTaken = 0;
    qint64 fMaxDocumentBytes = 1024 * 1024;
    // Counts navigations, so that events queued for an earlier one are dropped.
    quint64 fNavigation = 0;
    QString fDefaultScheme = QStringLiteral("https");
    QUrl fLocation;
    QString fInnerText;
    int fStatus = 0;
};

} // namespace platform::web
