#include "platform/mapi/MapiSendMail.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform::mapi {

namespace {

// xdg-email's exit values.
constexpr int kXdgFileMissing = 2;
constexpr int kXdgToolMissing = 3;

QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QString xdgEmailProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QStringList xdgEmailArguments(const MapiMessage& message)
{
    QStringList args { QStringLiteral("--utf8") };
    if (!message.lpszSubject.isEmpty())
        args << QStringLiteral("--subject") << withLineFeeds(message.lpszSubject);
    if (!message.lpszNoteText.isEmpty())
        args << QStringLiteral("--body") << withLineFeeds(message.lpszNoteText);
    for (const MapiFileDesc& file : message.lpFiles)
        args << QStringLiteral("--attach") << file.lpszPathName;
    return args;
}

int MAPISendMail(unsigned long, unsigned long, const MapiMessage& message, unsigned long, unsigned long)
{
    const QString program = xdgEmailProgram();
    if (program.isEmpty())
        return MAPI_NO_MAIL_LIBRARY;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, xdgEmailArguments(message));
    if (!process.waitForStarted(-1))
        return MAPI_NO_MAIL_LIBRARY;
    // The mail program decides how long the hand-over takes; some keep it until the compose
    // window is closed.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return MAPI_E_FAILURE;
    switch (process.exitCode()) {
    case 0:
        return SUCCESS_SUCCESS;
    case kXdgToolMissing:
        return MAPI_NO_MAIL_LIBRARY;
    case kXdgFileMissing:
        return MAPI_E_ATTACHMENT_NOT_FOUND;
    default:
        return MAPI_E_FAILURE;
    }
}

} // namespace platform::mapi
