#include "platform/shellapi/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWindow>

namespace platform::shellapi {

namespace {

QString socketPath(const QString& folder, const QString& name)
{
    return folder + u'/' + name + QStringLiteral("-socket");
}

// Requests are one line each: "open" or "raise", a blank, the token (possibly empty).
constexpr char kOpen[] = "open";
constexpr char kRaise[] = "raise";

} // namespace

SingleInstance::SingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent)
    , fFolder(std::move(folder))
    , fName(std::move(name))
{
    qRegisterMetaType<Request>();
}

SingleInstance::~SingleInstance()
{
    if (fServer)
        fServer->close();
}

bool SingleInstance::claim()
{
    fLock = std::make_unique<QLockFile>(fFolder + u'/' + fName + QStringLiteral("-mutex"));
    // Age alone never makes a lock stale: a first instance may run for weeks. A lock whose
    // process is gone is stale whatever its age, and QLockFile removes it.
    fLock->setStaleLockTime(0);
    // The lock records the application's name, and a later start takes a live holder for dead
    // when that name is not the holder's program file: record the program file's name whatever
    // the application calls itself.
    const QString ownName = QCoreApplication::applicationName();
    const QString fileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!fileName.isEmpty())
        QCoreApplication::setApplicationName(fileName);
    const bool locked = fLock->tryLock(0);
    QCoreApplication::setApplicationName(ownName);
    if (locked) {
        fFirst = true;
        listen();
        return true;
    }
    switch (fLock->error()) {
    case QLockFile::LockFailedError:
        fFirst = false;
        return false;
    case QLockFile::PermissionError:
        fLockError = QStringLiteral("no permission to create the lock file in ") + fFolder;
        break;
    default:
        fLockError = QStringLiteral("the lock file could not be created in ") + fFolder;
        break;
    }
    fLock.reset();
    fFirst = true;
    return true;
}

void SingleInstance::listen()
{
    const QString path = socketPath(fFolder, fName);
    // The lock is ours, so a socket file left there belongs to a process that died.
    QLocalServer::removeServer(path);
    fServer = new QLocalServer(this);
    fServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!fServer->listen(path)) {
        fLockError = QStringLiteral("cannot listen for later starts: ") + fServer->errorString();
        return;
    }
    connect(fServer, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = fServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                Request request;
                const QByteArray line = socket->readLine(4096);
                if (decode(line, request)) {
                    socket->write("ok\n");
                    socket->flush();
                    emit requestReceived(request);
                }
            }
            // A sender that never ends its line does not keep memory growing.
            if (socket->bytesAvailable() > 4096)
                socket->abort();
        });
    }
}

bool SingleInstance::notifyFirst(const Request& request, int timeoutMs) const
{
    const QString path = socketPath(fFolder, fName);
    const QByteArray line = encode(request);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(qMax<qint64>(1, qMin<qint64>(500, deadline.remainingTime())))) {
            socket.write(line);
            if (socket.waitForBytesWritten(qMax<qint64>(1, deadline.remainingTime()))) {
                while (!socket.canReadLine()
                    && socket.waitForReadyRead(qMax<qint64>(1, deadline.remainingTime()))) { }
                if (socket.canReadLine() && socket.readLine().startsWith("ok"))
                    return true;
            }
        }
        QThread::msleep(50);
    }
    return false;
}

QByteArray SingleInstance::activationTokenFromEnvironment()
{
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty())
        token = qgetenv("DESKTOP_STARTUP_ID");
    return token;
}

QByteArray SingleInstance::encode(const Request& request)
{
    QByteArray token = request.activationToken;
    // Tokens are printable; anything else is dropped rather than allowed to break the line.
    token.removeIf([](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 127; });
    return QByteArray(request.fileHandedOver ? kOpen : kRaise) + ' ' + token + '\n';
}

bool SingleInstance::decode(const QByteArray& line, Request& request)
{
    const QByteArray text = line.trimmed();
    const qsizetype blank = text.indexOf(' ');
    const QByteArray verb = blank < 0 ? text : text.left(blank);
    if (verb != kOpen && verb != kRaise)
        return false;
    request.fileHandedOver = verb == kOpen;
    request.activationToken = blank < 0 ? QByteArray() : text.mid(blank + 1);
    return true;
}

void SingleInstance::raiseWindow(QWindow* window, const QByteArray& token)
{
    if (!window)
        return;
    if (!token.isEmpty()) {
        // The platform integrations read the token from the environment when a window asks to
        // be activated (Wayland's XDG activation) or is shown (the X11 startup notification).
        qputenv("XDG_ACTIVATION_TOKEN", token);
        qputenv("DESKTOP_STARTUP_ID", token);
    }
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace platform::shellapi
