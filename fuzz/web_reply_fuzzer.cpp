// What web servers answer outside the upload session's own replies, as the suite reads it. The
// first input byte picks the reader, the rest is the answer:
// 0: the upload service's last page, read by the activation step: the address it offers to open
//    is one line, and only a web address is ever opened;
// 1: an address a page of the help and browser window navigates to (ZavBrowserRules): only the
//    service's own addresses turn into actions, and a greeting card is only what follows the
//    card prefix of a web address;
// 2: a whole HTTP answer of a server to a download (HttpDownload), over a loopback connection:
//    nothing beyond the largest body is taken (what redirects bring counts against it too), a
//    redirect is followed only where the address check lets it (another port here is elsewhere),
//    and what the sink took is what the download counts;
// 3: the list of recipients the posting steps offer (TStepFacebookFriendsEtc): only an answer
//    that starts with "ok" gives rows, sorted and none empty, and each row splits into what it
//    shows and what it stands for at its first "=".
// Every input stays within a bound of processor time and memory.
#include "fuzz/FuzzCheck.h"
#include "fuzz/InputBudget.h"
#include "fuzz/ScratchFiles.h"
#include "platform/net/HttpDownload.h"
#include "platform/web/DocumentText.h"
#include "platform/web/HiddenBrowser.h"
#include "wizards/TStepFacebookFriendsEtc.h"
#include "wizards/TStepUploadInitialize.h"
#include "wizards/ZavBrowserRules.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tellora;

namespace {

void checkActivationReply(const QByteArray& page)
{
    const QString text = platform::web::documentText(page, "text/html");
    const auto values = TStepUploadInitialize::replyValues(text, QStringLiteral("|"));
    const QString address = values.value(QStringLiteral("url"));
    TELLORA_FUZZ_REQUIRE(!address.contains(u'\n'));
    const QUrl url(address, QUrl::StrictMode);
    if (platform::web::HiddenBrowser::isNavigable(url)) {
        const QString scheme = url.scheme().toLower();
        TELLORA_FUZZ_REQUIRE(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    }
}

void checkBrowserNavigation(const QByteArray& text)
{
    BrowserAddresses addresses;
    addresses.advertisementPrefix = QStringLiteral("http://ads.example/");
    addresses.skinCatalogue = QStringLiteral("http://site.example/listskins.php?view=client");
    addresses.greetingCardPrefix = QStringLiteral("http://site.example/getaudiocard.php?card=");
    addresses.microphoneCommand = QStringLiteral("http://site.example/selectcommand.php?cmd=micsettings");
    addresses.speakerCommand = QStringLiteral("http://site.example/selectcommand.php?cmd=speakersettings");
    addresses.authorisedPrefix = QStringLiteral("http://upload.example/facebook/authorize.php?confirmed=1");
    const QUrl url(QString::fromUtf8(text));
    const QString address = url.toString();
    for (const TZavBrowserMode mode : { zbLocalHelp, zbWebHelp, zbFacebook, zbBrowser, zbGreetingCard }) {
        const NavigationVerdict verdict = watchNavigation(url, mode, addresses);
        const QString scheme = url.scheme().toLower();
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        switch (verdict.kind) {
        case NavigationVerdict::LetThrough:
            break;
        case NavigationVerdict::OpenInDefaultBrowser:
            TELLORA_FUZZ_REQUIRE(web && address == addresses.skinCatalogue);
            break;
        case NavigationVerdict::GreetingCard:
            TELLORA_FUZZ_REQUIRE(
                web && mode == zbGreetingCard && address.startsWith(addresses.greetingCardPrefix));
            TELLORA_FUZZ_REQUIRE(addresses.greetingCardPrefix + verdict.card == address);
            break;
        case NavigationVerdict::MicrophoneSettings:
            TELLORA_FUZZ_REQUIRE(address == addresses.microphoneCommand);
            break;
        case NavigationVerdict::SpeakerSettings:
            TELLORA_FUZZ_REQUIRE(address == addresses.speakerCommand);
            break;
        }
        // The page of an advertisement leaves the "don't show again" bar where it is.
        if (address.startsWith(addresses.advertisementPrefix))
            TELLORA_FUZZ_REQUIRE(!verdict.endsConditionalPage && !verdict.cancels());
        (void)watchLoad(url, mode, 1, addresses);
    }
}

void checkRecipientList(const QByteArray& page)
{
    const QString reply = platform::web::documentText(page, "text/html");
    bool ok = false;
    const QStringList lines = TStepFacebookFriendsEtc::recipientLines(reply, ok);
    if (!ok)
        return;
    TELLORA_FUZZ_REQUIRE(lines.size() <= reply.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        TELLORA_FUZZ_REQUIRE(!line.isEmpty() && !line.contains(u'|') && !line.contains(u'\n'));
        if (i > 0)
            TELLORA_FUZZ_REQUIRE(QString::compare(lines[i - 1], line, Qt::CaseInsensitive) <= 0);
        const QString name = TStepFacebookFriendsEtc::rowName(line, QStringLiteral("friends"));
        const QString id = TStepFacebookFriendsEtc::rowId(line);
        TELLORA_FUZZ_REQUIRE(!name.contains(u'='));
        TELLORA_FUZZ_REQUIRE(line.contains(u'=') ? name + u'=' + id == line : name.isEmpty() && id.isEmpty());
    }
}

// A server on a loopback port that answers every connection with the answer set last, whole,
// and closes it.
class AnswerServer {
public:
    AnswerServer()
    {
        fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        TELLORA_FUZZ_REQUIRE(fListener >= 0
            && ::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(fListener, 16) == 0
            && ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        fPort = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    quint16 port() const { return fPort; }
    void setAnswer(const QByteArray& answer)
    {
        const std::lock_guard lock(fMutex);
        fAnswer = answer;
        fConnections = 0;
    }
    int connections() const { return fConnections.load(); }

private:
    void serve()
    {
        for (;;) {
            const int connection = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            ++fConnections;
            // The request's head, up to its empty line (the client sends nothing more).
            QByteArray head;
            char buffer[1024];
            while (!head.contains("\r\n\r\n")) {
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                head.append(buffer, got);
            }
            QByteArray answer;
            {
                const std::lock_guard lock(fMutex);
                answer = fAnswer;
            }
            for (qsizetype sent = 0; sent < answer.size();) {
                const ssize_t put = ::send(
                    connection, answer.constData() + sent, size_t(answer.size() - sent), MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += put;
            }
            ::shutdown(connection, SHUT_RDWR);
            ::close(connection);
        }
    }

    int fListener = -1;
    quint16 fPort = 0;
    std::mutex fMutex;
    QByteArray fAnswer;
    std::atomic<int> fConnections { 0 };
};

constexpr qint64 kLargestBody = 64 * 1024;
constexpr int kRedirects = 3;

void checkDownload(const QByteArray& answer)
{
    static AnswerServer server;
    server.setAnswer(answer);
    platform::net::HttpDownload download(QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(server.port())));
    download.setMaximumSize(kLargestBody);
    download.setMaximumRedirects(kRedirects);
    download.setIdleTimeout(std::chrono::milliseconds(2000));
    bool elsewhere = false;
    download.setAddressCheck([&](const QUrl& url) {
        const bool here = url.host() == QLatin1String("127.0.0.1") && url.port() == server.port();
        elsewhere = elsewhere || !here;
        return here;
    });
    qint64 taken = 0;
    const auto result = download.run(
        [&](const char*, std::size_t size) {
            taken += qint64(size);
            return true;
        },
        {});
    TELLORA_FUZZ_REQUIRE(taken == download.received());
    TELLORA_FUZZ_REQUIRE(taken <= kLargestBody);
    TELLORA_FUZZ_REQUIRE(server.connections() <= kRedirects + 1);
    if (elsewhere)
        TELLORA_FUZZ_REQUIRE(result == platform::net::HttpDownload::Result::Refused);
    if (result == platform::net::HttpDownload::Result::Complete)
        TELLORA_FUZZ_REQUIRE(download.errorString().isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tellora::fuzz::scratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const tellora::fuzz::InputBudget budget(4.0, 256);
    const QByteArray rest = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        checkActivationReply(rest);
        break;
    case 1:
        checkBrowserNavigation(rest);
        break;
    case 2:
        checkDownload(rest);
        break;
    default:
        checkRecipientList(rest);
        break;
    }
    return 0;
}
