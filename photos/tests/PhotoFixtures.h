#pragma once

#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "common/RecorderMessages.h"
#include "common/WindowMessageEvent.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

// Photos, comments and folders made by the photo tests themselves.
namespace photo_fixtures {

inline QString scratch(const char* hint)
{
    return QString::fromStdString(testing_support::TestEnvironment::makeScratchDir(hint).string());
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the fixture " + path.toStdString());
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A photo of w x h, dark blue with a lighter square, as JPEG (or PNG for a ".png" name).
inline tellora::IFileInfoPtr photo(const QString& path, int w = 64, int h = 48)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(20, 30, 90));
    QPainter(&image).fillRect(w / 4, h / 4, w / 2, h / 2, QColor(90, 120, 200));
    if (!image.save(path))
        throw std::runtime_error("cannot write the photo " + path.toStdString());
    return tellora::FileInfo::create(path);
}

// A stand-in comment: the document and the savers only copy its bytes.
inline tellora::IFileInfoPtr comment(const QString& path, const QByteArray& bytes = "comment bytes")
{
    writeBytes(path, bytes);
    return tellora::FileInfo::create(path);
}

// Every file below folder, relative, sorted.
inline QStringList filesBelow(const QString& folder)
{
    QStringList found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.toStdString())) {
        if (!entry.is_directory())
            found << QDir(folder).relativeFilePath(QString::fromStdString(entry.path().string()));
    }
    found.sort();
    return found;
}

// unzip's own test of an archive.
inline testing_support::ProgramOutput unzipTest(const QString& archive)
{
    return testing_support::runProgram({ "unzip", "-t", archive.toStdString() });
}

// Collects the worker progress messages posted to it.
class ProgressReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != static_cast<QEvent::Type>(tellora::WM_WORKER_PROGRESS))
            return QObject::event(e);
        const auto* message = static_cast<tellora::WindowMessageEvent*>(e);
        received.emplace_back(static_cast<int>(message->WParam()), static_cast<int>(message->LParam()));
        return true;
    }
    std::vector<std::pair<int, int>> received;
};

} // namespace photo_fixtures
