#pragma once

#include "testing/TestEnvironment.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <filesystem>

namespace testing_support {

// A desktop's secret store of the test's own: a session bus (dbus-daemon) and GNOME Keyring's
// Secret Service on it, with an unlocked login keyring in the test's data folder. The process is
// pointed at it with use() and at a session without a store with leave(). pause() stops the
// service without freeing its name: the bus hands every question to a store that never answers.
// Both programs are ended by their process ids when the store goes.
class PrivateSecretStore {
public:
    PrivateSecretStore()
    {
        const std::filesystem::path dir = TestEnvironment::makeScratchDir("secret-store");
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        fAddress
            = QByteArray("unix:path=") + QFile::encodeName(QString::fromStdString((dir / "bus").string()));
        fBus.setProgram(QStringLiteral("dbus-daemon"));
        fBus.setArguments({ QStringLiteral("--session"), QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile"), QStringLiteral("--address=") + QString::fromUtf8(fAddress) });
        fBus.start();
        if (!fBus.waitForStarted(10000) || !waitFor([this] { return busAnswers(); }))
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(fAddress));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((dir / "run").string()));
        fKeyring.setProcessEnvironment(environment);
        fKeyring.setProgram(QStringLiteral("gnome-keyring-daemon"));
        fKeyring.setArguments({ QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
            QStringLiteral("--foreground") });
        fKeyring.start();
        if (!fKeyring.waitForStarted(10000))
            return;
        // The password unlocks the login keyring; written out before the pipe closes, as no event
        // loop runs here to write it later.
        fKeyring.write("test-keyring-password");
        fKeyring.waitForBytesWritten(10000);
        fKeyring.closeWriteChannel();
        fReady = waitFor([this] { return nameOwned(); });
    }
    PrivateSecretStore(const PrivateSecretStore&) = delete;
    PrivateSecretStore& operator=(const PrivateSecretStore&) = delete;
    ~PrivateSecretStore()
    {
        leave();
        for (QProcess* process : { &fKeyring, &fBus }) {
            if (process->state() == QProcess::NotRunning)
                continue;
            ::kill(static_cast<pid_t>(process->processId()), SIGCONT);
            process->kill();
            process->waitForFinished(10000);
        }
    }

    // The bus answers and the keyring's service owns its name on it.
    bool ready() const { return fReady; }
    void use() const { qputenv("DBUS_SESSION_BUS_ADDRESS", fAddress); }
    static void leave() { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); }
    void pause() { ::kill(static_cast<pid_t>(fKeyring.processId()), SIGSTOP); }
    void resume() { ::kill(static_cast<pid_t>(fKeyring.processId()), SIGCONT); }

private:
    template <class Condition> static bool waitFor(Condition condition)
    {
        const QDeadlineTimer deadline(30000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20); // polls a state, the service's name on the bus
        }
        return true;
    }

    QByteArray ask(const QStringList& question) const
    {
        QProcess send;
        send.start(QStringLiteral("dbus-send"),
            QStringList { QStringLiteral("--bus=") + QString::fromUtf8(fAddress),
                QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                QStringLiteral("/") }
                + question);
        if (!send.waitForFinished(10000) || send.exitCode() != 0)
            return {};
        return send.readAllStandardOutput();
    }
    bool busAnswers() const { return !ask({ QStringLiteral("org.freedesktop.DBus.GetId") }).isEmpty(); }
    bool nameOwned() const
    {
        return ask({ QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                       QStringLiteral("string:org.freedesktop.secrets") })
            .contains("boolean true");
    }

    QByteArray fAddress;
    QProcess fBus;
    QProcess fKeyring;
    bool fReady = false;
};

} // namespace testing_support
