/*
 * Starts programs and opens addresses through the shell layer and turns its ShellResult into a
 * message for the user and a bool. The launch functions build the program's file and argument
 * list, and reported is the common end of their path: it passes success through and sends
 * failureText to ErrorHandler otherwise. openUrl handles one error itself before going there. The
 * owner component at the end is separate state, kept for getApplicationObject.
 */
#include "common/ProgramStarts.h"

#include "common/ErrorHandler.h"
#include "common/IFileInfo.h"
#include "common/ProgramFolders.h"
#include "common/Translation.h"
#include "platform/shellapi/SoundControlPanel.h"

#include <QCoreApplication>
#include <QPointer>

namespace tellora {

namespace shell = platform::shellapi;

namespace {

// The subject fills the %1 of each message; only a failed start also appends the system's detail,
// after a space.
QString failureText(const shell::ShellResult& result)
{
    switch (result.error) {
    case shell::ShellError::None:
        return {};
    case shell::ShellError::NotFound:
        return translate("The program %1 cannot be found.").arg(result.subject);
    case shell::ShellError::NotExecutable:
        return translate("The program %1 cannot be run: the file is not a program.").arg(result.subject);
    case shell::ShellError::StartFailed:
        return translate("The program %1 could not be started.").arg(result.subject)
            + (result.detail.isEmpty() ? QString() : u' ' + result.detail);
    case shell::ShellError::SchemeRefused:
        return translate("The address %1 was not opened: only web pages (http, https) and mail addresses "
                         "(mailto) can be opened.")
            .arg(result.subject);
    case shell::ShellError::NoHandler:
        return translate("No program is set up to open %1.").arg(result.subject);
    case shell::ShellError::NotInstalled:
        return translate("The sound settings cannot be opened because %1 (PulseAudio Volume Control) is not "
                         "installed. Please install the package %1.")
            .arg(result.subject);
    case shell::ShellError::Unsupported:
        return translate("The control panel page %1 is not available on this system.").arg(result.subject);
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can warn
    // when ShellError gains an enumerator that has no text here.
    return {};
}

bool reported(const shell::ShellResult& result)
{
    if (result.ok())
        return true;
    ErrorHandler::instance().error(failureText(result));
    return false;
}

bool startSuiteProgram(const IFileInfoPtr& program, const QStringList& arguments)
{
    return reported(shell::ShellExecute::startProgram(program->FullName(), arguments));
}

QStringList optionalArgument(const QString& text)
{
    // An empty text must give an empty list: a list holding one empty string would reach the
    // program as an argument.
    return text.isEmpty() ? QStringList() : QStringList { text };
}

// "http://...", "mailto:..." and the like, but not a path: a path never has a scheme here.
bool looksLikeAddress(const QString& file)
{
    if (file.startsWith(u'/'))
        return false;
    const QUrl url(file);
    // A one-letter scheme is taken for a drive, so "C:/x" counts as a path, while "mailto:a" has a
    // six-letter scheme and counts as an address.
    return url.isValid() && url.scheme().size() > 1;
}

} // namespace

bool launchProgram(const QString& file, const QStringList& arguments, bool /*show*/, bool /*runAs*/)
{
    // This uses openUrl's default policy, WebOnly, so a file: address passed as file is not
    // opened.
    if (looksLikeAddress(file))
        return openUrl(QUrl(file));
    return reported(shell::ShellExecute::startProgram(file, arguments));
}

bool launchPhotoViewer(const QString& file)
{
    return startSuiteProgram(programFile(QStringLiteral("ZavViewRec")), optionalArgument(file));
}

bool launchDiary(const QString& text)
{
    return startSuiteProgram(programFile(QStringLiteral("ZavDiary")), optionalArgument(text));
}

bool launchSwfPeek(const QString& file, int width, int height)
{
    return startSuiteProgram(programFile(QStringLiteral("SwfPeek")),
        { file, QString::number(width), QString::number(height), QStringLiteral("utf8") });
}

bool launchUpdater(const QStringList& arguments)
{
    return startSuiteProgram(updaterFile(), arguments);
}

bool openControlPanelApplet(QWidget* /*owner*/, const QString& applet, const QString& /*page*/, int tab)
{
    // Any other applet is answered here with a made-up Unsupported result, so it is reported the
    // same way as a failed start.
    if (applet.compare(u"mmsys.cpl", Qt::CaseInsensitive) != 0)
        return reported(shell::ShellResult { shell::ShellError::Unsupported, applet, {} });
    return reported(shell::SoundControlPanel::open(tab));
}

bool openUrl(const QUrl& url, shell::UrlPolicy policy)
{
    const shell::ShellResult result = shell::ShellExecute::openUrl(url, policy);
    // failureText words NotFound as a missing program; here it is the file behind the address that
    // is missing, so it gets its own message.
    if (result.error == shell::ShellError::NotFound) {
        ErrorHandler::instance().error(translate("The file %1 cannot be found.").arg(url.toLocalFile()));
        return false;
    }
    return reported(result);
}

namespace {
// The QPointer turns null by itself when its object is destroyed, so getApplicationObject then
// falls back to the application object instead of returning a dangling pointer.
QPointer<QObject>& ownerComponent()
{
    static QPointer<QObject> owner;
    return owner;
}
} // namespace

QObject* getApplicationObject()
{
    if (QObject* owner = ownerComponent())
        return owner;
    return QCoreApplication::instance();
}

void setOwnerComponent(QObject* owner)
{
    ownerComponent() = owner;
}

} // namespace tellora
