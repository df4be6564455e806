#include "platform/mapi/MapiSendMail.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform::mapi {

namespace {

// xdg-email's exit values.
constexpr int kXdgFileMissing = 2;
constexpr int kXdgToolMissing = 3;

// A text as a value of the mailto address, encoded as xdg-email encodes its --subject and --body:
// UTF-8 bytes, each line break one CR LF, none at the end. xdg-email runs those options through
// the shell's echo, which reads a backslash as an escape ("C:\new" gains a line break, "\c" cuts
// the text); an address given whole is passed on as it stands.
QString mailtoValue(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QString::fromLatin1(QUrl::toPercentEncoding(text.toUtf8()));
}

} // namespace

QString xdgEmailProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QStringList xdgEmailArguments(const MapiMessage& message)
{
    QStringList args { QStringLiteral("--utf8") };
    QStringList values;
    if (!message.lpszSubject.isEmpty())
        values << QStringLiteral("subject=") + mailtoValue(message.lpszSubject);
    if (!message.lpszNoteText.isEmpty())
        values << QStringLiteral("body=") + mailtoValue(message.lpszNoteText);
    if (!values.isEmpty())
        args << QStringLiteral("mailto:?") + values.join(QLatin1Char('&'));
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
