/*
 * Classifies files by the extension they report, not by their content, and derives the names of a
 * sound's working copies. The naming functions use the same tests, so a sound already in the
 * wanted format is handed back as it is.
 */
#include "common/SoundFiles.h"

#include "common/FileInfo.h"
#include "common/Path.h"
#include "common/SystemInfo.h"

namespace tellora {

namespace {

bool hasExtension(const IFileInfoPtr& file, std::initializer_list<const char*> extensions)
{
    if (!file)
        return false;
    const QString ext = file->Extension();
    for (const char* candidate : extensions) {
        if (ext.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool isSoundExtension(const QString& ext)
{
    return ext.compare(u".wma", Qt::CaseInsensitive) == 0 || ext.compare(u".mp3", Qt::CaseInsensitive) == 0
        || ext.compare(u".wav", Qt::CaseInsensitive) == 0;
}

bool isSoundFile(const IFileInfoPtr& file)
{
    return file && isSoundExtension(file->Extension());
}

bool isMp3(const IFileInfoPtr& file)
{
    return hasExtension(file, { ".mp3" });
}

bool isWma(const IFileInfoPtr& file)
{
    return hasExtension(file, { ".wma" });
}

bool isWav(const IFileInfoPtr& file)
{
    return hasExtension(file, { ".wav" });
}

bool isImageFile(const IFileInfoPtr& file)
{
    return hasExtension(file, { ".jpg", ".png", ".jpeg" });
}

IFileInfoPtr tempWavFileFor(const IFileInfoPtr& file)
{
    return SystemInfo::getTemporaryFile(QStringLiteral("Tellora\\Wav"),
        Path::GetFileNameWithoutExtension(file->Name()), QStringLiteral(".wav"));
}

IFileInfoPtr compressedFileFor(const IFileInfoPtr& file, bool mp3)
{
    // The tests accept a null handle but the lines below do not, so callers must pass a real file.
    if (mp3 ? isMp3(file) : isWma(file))
        return file;
    const QString name = file->FullName();
    // Cuts just the last extension: talk.zav.wav has 12 characters, less 4 leaves talk.zav.
    const QString stem = name.left(name.size() - file->Extension().size());
    return FileInfo::create(stem + (mp3 ? QStringLiteral(".mp3") : QStringLiteral(".wma")));
}

IFileInfoPtr compressedFileUnlessMp3(const IFileInfoPtr& file, bool mp3)
{
    // An MP3 stays an MP3 even when mp3 is false, where compressedFileFor would name a .wma file.
    return isMp3(file) ? file : compressedFileFor(file, mp3);
}

} // namespace tellora
