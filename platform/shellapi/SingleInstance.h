#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QWindow;

namespace platform::shellapi {

// One running copy of a program per user. The first start holds a lock file named after the
// program's main window class ("<name>-mutex") in the user's private working folder for the
// life of the object and listens on a local socket beside it; a later start finds the lock held
// by a live process and hands its request over through the socket instead of opening a window.
//
// Only a lock held by a live process makes a second instance: a lock left by a process that died
// is taken over, and a lock that cannot be taken for any other reason (a folder we cannot write)
// lets the program start alone, with the reason in lockError().
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // What a later start asks of the first one.
    struct Request {
        // A file was handed over (in the settings); the first instance is to open it.
        bool fileHandedOver = false;
        // The later start's activation token (DESKTOP_STARTUP_ID or XDG_ACTIVATION_TOKEN), so
        // the desktop lets the first instance come to the front.
        QByteArray activationToken;
    };

    // folder: the private working folder (mode 0700, ours); name: the main window's class name.
    SingleInstance(QString folder, QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True: this is the first instance (the lock is ours and the socket listens); false: a live
    // process holds the lock.
    bool claim();
    bool isFirst() const { return fFirst; }
    // Why the lock could not be taken although nobody else holds it; empty otherwise.
    const QString& lockError() const { return fLockError; }

    // Second instance: delivers the request to the first one, retrying until timeoutMs passed,
    // since the first may be between taking the lock and listening. True once the first one
    // confirmed it.
    bool notifyFirst(const Request& request, int timeoutMs = 3000) const;

    // The activation token this process was started with, from the environment.
    static QByteArray activationTokenFromEnvironment();
    // Restores window when minimised and brings it to the front, passing token to the desktop
    // so that focus stealing prevention lets it through.
    static void raiseWindow(QWindow* window, const QByteArray& token);

    static QByteArray encode(const Request& request);
    static bool decode(const QByteArray& line, Request& request);

signals:
    // First instance: a later start asked for something (main thread, in the order of arrival).
    void requestReceived(const platform::shellapi::SingleInstance::Request& request);

private:
    void listen();
    void acceptConnections();

    QString fFolder;
    QString fName;
    std::unique_ptr<QLockFile> fLock;
    QLocalServer* fServer = nullptr;
    bool fFirst = false;
    QString fLockError;
};

} // namespace platform::shellapi
