#include "platform/net/HttpDownload.h"

#include "platform/net/WebAddress.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <memory>
#include <mutex>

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
    const HttpDownload::Sink& sink;
    const HttpDownload::Progress& progress;
    qint64 received = 0;
    qint64 reported = 0;
    std::chrono::steady_clock::time_point lastReport {};
    bool cancelled = false;
    bool writeFailed = false;
};

size_t takeBody(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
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

HttpDownload::HttpDownload(QUrl url)
    : fUrl(std::move(url))
{
}

HttpDownload::Result HttpDownload::run(const Sink& sink, const Progress& progress)
{
    fReceived = 0;
    fError.clear();
    if (!isWebAddress(fUrl)) {
        fError = QStringLiteral("Not a web address: %1").arg(fUrl.toString());
        return Result::Refused;
    }
    initialiseOnce();
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        fError = QStringLiteral("The network library could not start a transfer.");
        return Result::NetworkError;
    }
    Transfer transfer { sink, progress };
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = fUrl.toEncoded();
    const long idleSeconds = std::max<long>(1, static_cast<long>((fIdleTimeout.count() + 999) / 1000));
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(fMaximumRedirects));
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(fIdleTimeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, takeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(h);
    fReceived = transfer.received;
    const auto failure = [&](Result result) {
        fError = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        return result;
    };
    if (transfer.cancelled || code == CURLE_ABORTED_BY_CALLBACK)
        return failure(Result::Cancelled);
    if (transfer.writeFailed || code == CURLE_WRITE_ERROR)
        return failure(Result::WriteFailed);
    switch (code) {
    case CURLE_OK:
        break;
    case CURLE_HTTP_RETURNED_ERROR:
        return failure(Result::HttpError);
    case CURLE_PARTIAL_FILE:
        return failure(Result::Cut);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return failure(Result::Refused);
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
