/*
 * Starts programs and opens addresses, turning each outcome into a ShellResult the caller can
 * show. Both paths rule out bad input first and hand over to Qt last, so a refused address does
 * not reach the desktop's handler. A failure carries the program as the caller named it, not the
 * path found for it, or the address in its display form.
 */
#include "platform/shellapi/ShellExecute.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform::shellapi {

namespace {

ShellResult failure(ShellError error, const QString& subject, const QString& detail = {})
{
    return ShellResult { error, subject, detail };
}

} // namespace

ShellResult ShellExecute::startProgram(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return failure(ShellError::NotFound, program);
    QString path = program;
    if (!program.contains(u'/')) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return failure(ShellError::NotFound, program);
    }
    const QFileInfo info(path);
    if (!info.exists())
        return failure(ShellError::NotFound, program);
    // Folders usually carry the execute bit too, so isExecutable alone would let one through.
    if (info.isDir() || !info.isExecutable())
        return failure(ShellError::NotExecutable, program);

    QProcess process;
    // A relative path with a slash, such as ./tool, is resolved against the current folder here.
    process.setProgram(info.absoluteFilePath());
    process.setArguments(arguments);
    // Qt reports a failed exec of the detached child here, so a broken program (a script whose
    // interpreter is missing, a binary for another machine) is a failed start, not a silent one.
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return failure(ShellError::StartFailed, program, process.errorString());
    return {};
}

bool ShellExecute::isUrlAllowed(const QUrl& url, UrlPolicy policy)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"mailto")
        return true;
    if (scheme == u"file")
        return policy == UrlPolicy::AllowOwnFile && url.host().isEmpty() && url.isLocalFile();
    return false;
}

ShellResult ShellExecute::openUrl(const QUrl& url, UrlPolicy policy)
{
    // The display form leaves out any password, so a failure's subject does not repeat it.
    const QString shown = url.toDisplayString();
    if (!isUrlAllowed(url, policy))
        return failure(ShellError::SchemeRefused, shown);
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return failure(ShellError::NotFound, shown);
    if (!QDesktopServices::openUrl(url))
        return failure(ShellError::NoHandler, shown);
    return {};
}

} // namespace platform::shellapi
