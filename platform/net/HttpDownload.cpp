#include "platform/net/HttpDownload.h"

#include "platform/loader/OutsideLibraries.h"
#include "platform/net/WebAddress.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

namespace {

// How often the progress handler hears of new data, at most.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// The agent most servers expect of a program that is no browser.
constexpr const char* kUserAgent = "Mozilla/5.0";

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    CURL* curl;
    const DownloadStop& stop;
    const HttpDownload::Sink& sink;
    const HttpDownload::Progress& progress;
    qint64 maximumSize = 0;
    qint64 received = 0;
    // What the redirects brought, which goes nowhere.
    qint64 discarded = 0;
    qint64 reported = 0;
    std::chrono::steady_clock::time_point lastReport {};
    bool cancelled = false;
    bool writeFailed = false;
    bool tooLarge = false;
};

bool redirectStatus(long status)
{
    return status >= 300 && status < 400;
}

size_t takeBody(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    // Redirects are followed here, hop by hop: what an answer that leads elsewhere says of
    // itself is no part of the body.
    // A redirect's body is read and dropped, but it costs as much as any: it counts against the
    // largest size, so one that runs on ends there.
    if (transfer.maximumSize > 0
        && static_cast<qint64>(bytes) > transfer.maximumSize - transfer.received - transfer.discarded) {
        transfer.tooLarge = true;
        return 0; // stops the transfer with a write error
    }
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (redirectStatus(status)) {
        transfer.discarded += static_cast<qint64>(bytes);
        return bytes;
    }
    if (!transfer.sink(data, bytes)) {
        transfer.writeFailed = true;
        return 0; // stops the transfer with a write error
    }
    transfer.received += static_cast<qint64>(bytes);
    return bytes;
}

int reportProgress(void* context, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(context);
    if (transfer.stop.stopped())
        transfer.cancelled = true;
    if (transfer.cancelled)
        return 1;
    if (!transfer.progress || transfer.received <= transfer.reported)
        return 0;
    const auto clock = std::chrono::steady_clock::now();
    if (transfer.reported > 0 && clock - transfer.lastReport < kProgressInterval)
        return 0;
    transfer.reported = transfer.received;
    transfer.lastReport = clock;
    if (!transfer.progress(transfer.received, total > 0 ? static_cast<qint64>(total) : 0)) {
        transfer.cancelled = true;
        return 1; // stops the transfer as aborted by us
    }
    return 0;
}

// The transfer's connections are opened and closed here, so that a stop can shut them down.
curl_socket_t openSocket(void* context, curlsocktype, struct curl_sockaddr* address)
{
    auto& stop = *static_cast<DownloadStop*>(context);
    const int socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket < 0)
        return CURL_SOCKET_BAD;
    if (!stop.opened(socket)) {
        ::close(socket);
        return CURL_SOCKET_BAD;
    }
    return socket;
}

int closeSocket(void* context, curl_socket_t socket)
{
    static_cast<DownloadStop*>(context)->close(socket);
    return 0;
}

QString notInTime()
{
    return QStringLiteral("The download did not end in time.");
}

// Whether the last answer's body was sent in chunked coding.
bool chunked(CURL* curl)
{
    struct curl_header* header = nullptr;
    if (curl_easy_header(curl, "Transfer-Encoding", 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
        return false;
    const QList<QByteArray> codings = QByteArray(header->value).toLower().split(',');
    for (const QByteArray& coding : codings) {
        if (coding.trimmed() == "chunked")
            return true;
    }
    return false;
}

} // namespace

void DownloadStop::stop()
{
    const std::lock_guard lock(fMutex);
    fStopped = true;
    // The transfer's thread wakes to a connection that has ended; the number stays its own
    // until it closes it.
    for (const int socket : fSockets)
        ::shutdown(socket, SHUT_RDWR);
}

bool DownloadStop::opened(int socket)
{
    const std::lock_guard lock(fMutex);
    if (fStopped)
        return false;
    fSockets.push_back(socket);
    return true;
}

void DownloadStop::close(int socket)
{
    const std::lock_guard lock(fMutex);
    std::erase(fSockets, socket);
    ::close(socket);
}

HttpDownload::HttpDownload(QUrl url)
    : fUrl(std::move(url))
{
}

HttpDownload::Result HttpDownload::run(const Sink& sink, const Progress& progress)
{
    fReceived = 0;
    fError.clear();
    // libcurl is loaded by the first download; one that cannot be loaded fails it in words.
    if (std::string missing; !loader::libcurl().loads(&missing)) {
        fError = QString::fromStdString(missing);
        return Result::NetworkError;
    }
    initialiseOnce();
    // Outlives the transfer's handle, which closes its last connection when it goes.
    const std::shared_ptr<DownloadStop> stop = fStop ? fStop : std::make_shared<DownloadStop>();
    if (stop->stopped()) {
        fError = QStringLiteral("Cancelled.");
        return Result::Cancelled;
    }
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        fError = QStringLiteral("The network library could not start a transfer.");
        return Result::NetworkError;
    }
    Transfer transfer { curl.get(), *stop, sink, progress, fMaximumSize };
    char errorText[CURL_ERROR_SIZE] = {};
    const long idleSeconds = std::max<long>(1, static_cast<long>((fIdleTimeout.count() + 999) / 1000));
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Every hop is looked at here before it is taken.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(fIdleTimeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    if (fMaximumSize > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(fMaximumSize));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, takeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, stop.get());
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, stop.get());

    QUrl address = fUrl;
    CURLcode code = CURLE_OK;
    long status = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int hop = 0;; ++hop) {
        if (stop->stopped()) {
            fError = QStringLiteral("Cancelled.");
            return Result::Cancelled;
        }
        if (!isWebAddress(address)) {
            fError = QStringLiteral("Not a web address: %1").arg(address.toString());
            return Result::Refused;
        }
        if (fAddressCheck && !fAddressCheck(address)) {
            fError = hop == 0 ? QStringLiteral("The address may not be fetched: %1").arg(address.toString())
                              : QStringLiteral("A redirect leads to an address that may not be fetched: %1")
                                    .arg(address.toString());
            return Result::Refused;
        }
        // Every hop has what is left of the whole download's time.
        if (fDeadline.count() > 0) {
            const auto left = fDeadline
                - std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - started);
            if (left.count() <= 0) {
                fError = notInTime();
                return Result::NetworkError;
            }
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        }
        const QByteArray encoded = address.toEncoded();
        curl_easy_setopt(h, CURLOPT_URL, encoded.constData());
        errorText[0] = '\0';
        code = curl_easy_perform(h);
        status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        const char* next = nullptr;
        if (code != CURLE_OK || !redirectStatus(status)
            || curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || next == nullptr)
            break;
        if (hop >= fMaximumRedirects) {
            fError = QStringLiteral("The address redirects more than %1 times.").arg(fMaximumRedirects);
            return Result::NetworkError;
        }
        address = QUrl(QString::fromUtf8(next), QUrl::StrictMode);
    }
    fReceived = transfer.received;
    const auto failure = [&](Result result) {
        fError = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        return result;
    };
    if (transfer.cancelled || code == CURLE_ABORTED_BY_CALLBACK || (code != CURLE_OK && stop->stopped()))
        return failure(Result::Cancelled);
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        fError = QStringLiteral("The answer is larger than %1 bytes.").arg(fMaximumSize);
        return Result::TooLarge;
    }
    if (transfer.writeFailed || code == CURLE_WRITE_ERROR)
        return failure(Result::WriteFailed);
    switch (code) {
    case CURLE_OK:
        if (redirectStatus(status)) {
            fError = QStringLiteral("The answer leads elsewhere without saying where.");
            return Result::NetworkError;
        }
        break;
    case CURLE_HTTP_RETURNED_ERROR:
        return failure(Result::HttpError);
    case CURLE_PARTIAL_FILE:
        return failure(Result::Cut);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return failure(Result::Refused);
    case CURLE_OPERATION_TIMEDOUT:
        // libcurl times the transfer by a clock of its own (the raw monotonic one), which runs apart
        // from this process's by some parts in a million and counts whole milliseconds: a transfer
        // it ended at the deadline may end a moment before this clock reaches the deadline. Within
        // a thousandth of the deadline (and two milliseconds), the deadline is what ended it.
        if (fDeadline.count() > 0
            && std::chrono::steady_clock::now() - started + std::chrono::milliseconds(2) + fDeadline / 1000
                >= fDeadline) {
            fError = notInTime();
            return Result::NetworkError;
        }
        return failure(Result::NetworkError);
    default:
        return failure(Result::NetworkError);
    }
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0 && !chunked(h)) {
        fError = QStringLiteral("The answer did not say where its body ends.");
        return Result::Unframed;
    }
    return Result::Complete;
}

} // namespace platform::net
