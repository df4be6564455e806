/*
 * Derives the name of a companion file by swapping a WAV file's extension for a longer suffix,
 * without looking whether either file exists.
 */
#include "sounds/SoundUtils.h"

#include "common/FileInfo.h"

namespace tellora {

IFileInfoPtr getTranscriptionWavFile(const IFileInfoPtr& soundFile)
{
    if (!soundFile)
        return nullptr;
    const QString extension = soundFile->Extension();
    if (extension.compare(QStringLiteral(".wav"), Qt::CaseInsensitive) != 0)
        return nullptr;
    const QString fullName = soundFile->FullName();
    return FileInfo::create(fullName.left(fullName.size() - extension.size()) + QStringLiteral(".trans.wav"));
}

} // namespace tellora
