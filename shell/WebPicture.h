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
// A picture coded in several scans (progressive) holds every coefficient while it is read, at any
// scale, and the program that fetches a card holds a browser already: no card needs more than this
// (a progressive picture of 5 megapixels), where a photo may hold picture_size::kMaxCoefficientBytes.
inline constexpr qint64 kMaxCoefficientBytes = 16 * 1024 * 1024;

// Sets the limits of a picture's download: only from server (every hop of a redirect too), at
// most kMaxBytes, and only a picture that decodes, states no more pixels than photos have and
// holds no more than kMaxCoefficientBytes while it is read, arrives. The picture is decoded (at a small
// scale) on the download's thread, never on the window's.
TELLORA_SHELL_EXPORT void limitDownload(TDownLoadURLEx& download, const QUrl& server);

// The check of what arrived: true when the file is a picture as a page may offer one (read at a
// small scale).
TELLORA_SHELL_EXPORT bool isOfferedPicture(const QString& file);

} // namespace web_picture

} // namespace tellora
