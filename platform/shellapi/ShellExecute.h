#pragma once

#include "platform/shellapi/ShellResult.h"

#include <QStringList>
#include <QUrl>

namespace platform::shellapi {

// What an address may be: web pages and mail addresses always; a local file only when the
// caller vouches that it is one of the program's own files (a help page, a file it just wrote).
enum class UrlPolicy { WebOnly, AllowOwnFile };

class ShellExecute {
public:
    // Starts program detached with arguments, each passed to it as one argument exactly as given
    // (no shell, no splitting, no quoting). A name without "/" is looked up on PATH; anything
    // else must be the path of an executable file. The started program outlives us.
    static ShellResult startProgram(const QString& program, const QStringList& arguments);

    // Scheme check only: http and https with a host, mailto, and for AllowOwnFile a file: URL
    // without host. Schemes compare ignoring case.
    static bool isUrlAllowed(const QUrl& url, UrlPolicy policy);
    // The check above, then the desktop's handler (QDesktopServices). A file: URL must name an
    // existing file.
    static ShellResult openUrl(const QUrl& url, UrlPolicy policy);
};

} // namespace platform::shellapi
