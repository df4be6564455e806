#pragma once

#include "shell/ShellExport.h"

#include <QUrl>
#include <QtGlobal>

namespace tellora {

class TDownLoadURLEx;

// The limits of a picture that a web page or a web server offers (a greeting card, a skin's
// preview), as every download of the suite has them.
namespace web_picture {

// No picture a page offers needs more: a photo of a few megabytes.
inline constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

// Sets the limits of a picture's download: only from server (every hop of a redirect too), at
// most kMaxBytes, and only a picture that decodes, and states no more pixels than photos have,
// arrives. The picture is decoded (at a small scale) on the download's thread, never on the
// window's.
TELLORA_SHELL_EXPORT void limitDownload(TDownLoadURLEx& download, const QUrl& server);

} // namespace web_picture

} // namespace tellora
