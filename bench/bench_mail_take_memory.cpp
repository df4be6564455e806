// A take stored into a draft as the mail program's add-in stores it (the notice into the body, the
// mark after the subject, the recording as an attachment) and the draft saved into Drafts, over the
// mail program's model: a draft of a 40 MB body in one HTML paragraph, a draft of a 20 MB
// subject and one of a 20 MB sender name, each in a child process of its own. Prints the processor seconds
// and the peak memory of each, and of a child that does nothing; the bound is 600 MB.
#include "addin/OutlookStore.h"
#include "bench/BenchFolder.h"
#include "bench/BenchMeasures.h"
#include "common/SystemInfo.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/om/WordApplication.h"
#include "testing/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tellora;

struct Draft {
    const char* what;
    QByteArray from;
    QByteArray subject;
    QByteArray type;
    QByteArray body;
};

// The draft as the one mail of its mailbox's Drafts; its path.
QString writeDraft(const QString& root, const Draft& draft)
{
    for (const char* folder : { "Inbox", "Drafts", "Outbox", "Sent" })
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
    QFile file(root + QStringLiteral("/Drafts/long.eml"));
    if (file.open(QIODevice::WriteOnly))
        file.write("From: " + draft.from + "\r\nTo: ben@example.org\r\nSubject: " + draft.subject
            + "\r\nX-Unsent: 1\r\nMIME-Version: 1.0\r\nContent-Type: " + draft.type
            + "; charset=utf-8\r\n\r\n" + draft.body + "\r\n");
    return file.fileName();
}

// Opens the draft, stores a take into it and saves it; the attachments it then holds.
std::string takeInto(const QString& root, const QString& path)
{
    const auto application = platform::com::makeComObject<platform::office::WordApplication>(
        std::make_shared<platform::office::FailurePlan>(), ohtOutlook, "16.0");
    application->openMailbox(root, olEditorHTML);
    application->mail()->open(path);
    addin::OutlookFactory factory { {}, [&] { return static_cast<IOfficeApplication*>(application.get()); } };
    const IFileInfoPtr file = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora/Outlook"), QStringLiteral("message"), QStringLiteral(".zav.wma"));
    QFile take(file->FullName());
    if (!take.open(QIODevice::WriteOnly) || take.write(QByteArray(64'000, 'w')) != 64'000)
        return "the take could not be written";
    take.close();
    const ISoundTrackPtr sound = factory.newSoundTrackForRecording(TGlob {}, file, nullptr);
    sound->setTitle(QStringLiteral("Greeting"));
    factory.getStore()->save(sound);
    platform::office::MailMessage& mail = *application->mail()->inspectors().front().mail;
    application->mail()->save(mail);
    return std::to_string(mail.attachments().size()) + " attachment(s)";
}

} // namespace

int main(int argc, char** argv)
{
    testing_support::TestEnvironment::install();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int result = 0;
    {
        QApplication application(argc, argv);
        QTemporaryDir temporary;
        const QString folder = bench::workFolder(argc, argv, temporary);
        const bench::ChildRun idle = bench::inChild([] { return std::string(); });
        std::printf("%-34s %8.2f s cpu %8.1f MB\n", "a child that does nothing", idle.cpuSeconds,
            idle.peakKiB / 1024.0);
        // Made for each draft and let go before its child starts, so that the child holds only what
        // it reads.
        const auto drafts = [](int which) {
            const QByteArray words = QByteArray("Spoken words ");
            switch (which) {
            case 0:
                return Draft { "draft, 40 MB HTML body, take", "anna@example.org", "Minutes", "text/html",
                    "<html><body><p>" + words.repeated(40'000'000 / 13) + "</p></body></html>" };
            case 1:
                return Draft { "draft, 20 MB subject, take", "anna@example.org",
                    words.repeated(20'000'000 / 13), "text/plain", "Hello" };
            default:
                return Draft { "draft, 20 MB sender name, take",
                    "\"" + words.repeated(20'000'000 / 13) + "\" <anna@example.org>", "Minutes", "text/plain",
                    "Hello" };
            }
        };
        for (int which = 0; which < 3; ++which) {
            const QString root = folder + QStringLiteral("/Mail%1").arg(which);
            QDir(root).removeRecursively();
            const char* what = nullptr;
            QString path;
            {
                const Draft draft = drafts(which);
                what = draft.what;
                path = writeDraft(root, draft);
            }
            const bench::ChildRun child = bench::inChild([&] { return takeInto(root, path); });
            std::printf("%-34s %8.2f s cpu %8.1f MB %s\n", what, child.cpuSeconds, child.peakKiB / 1024.0,
                child.ok ? child.said.c_str() : "failed");
            result |= child.ok ? 0 : 1;
        }
    }
    testing_support::TestEnvironment::uninstall();
    return result;
}
