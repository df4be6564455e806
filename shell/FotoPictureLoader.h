#pragma once

#include "shell/ShellExport.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

namespace tellora {

// One picture read from a file for showing: upright (turned by its EXIF orientation mark),
// at most as large as the caller needs.
struct TELLORA_SHELL_EXPORT FotoPicture {
    QString path;
    QImage image; // null when the file could not be read as a picture
    QSize fullSize; // the upright picture's own size
    QString error; // why image is null
};

// Reads path with Qt's image readers, turned upright by its orientation mark. With a bound the
// picture is fitted into it (proportions kept, never enlarged), decoded at a reduced scale where
// the reader can (JPEG).
TELLORA_SHELL_EXPORT FotoPicture readFotoPicture(const QString& path, QSize bound = {});

// Reads path as readFotoPicture does on a worker thread of the process-wide pool, then calls done
// with the result on context's thread, unless context has gone by then.
TELLORA_SHELL_EXPORT void loadFotoPictureAsync(
    QObject* context, const QString& path, QSize bound, std::function<void(const FotoPicture&)> done);

} // namespace tellora
