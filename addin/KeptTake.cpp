/*
 * Builds the error for a take that reached no document, after moving its file to the voice folder
 * or leaving it where it lies. The exceptions are returned, not thrown: that is left to the
 * caller.
 */
#include "addin/KeptTake.h"

#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tellora::addin {

namespace {

IFileInfoPtr keepInVoiceFolder(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    if (!file || !file->Exists())
        return nullptr;
    const IDirectoryInfoPtr folder = AppProps::getMurmexNotesDirectory();
    if (!folder)
        return nullptr;
    folder->createDirectories();
    const QFileInfo name(file->Name());
    IFileInfoPtr target = FileInfo::create(folder, file->Name());
    // With message.wav and message 1.wav already there, message.wav is moved to message 2.wav.
    for (int n = 1; target->Exists(); ++n)
        target = FileInfo::create(
            folder, QStringLiteral("%1 %2.%3").arg(name.completeBaseName()).arg(n).arg(name.suffix()));
    // When the move fails the sound keeps its old file, and the null result leaves the error with
    // the reason alone, naming no place.
    if (!file->move(target, false))
        return nullptr;
    sound->setClassification(target);
    return target;
}

Exception keptError(const QString& reason, const IFileInfoPtr& kept)
{
    QString message = reason;
    if (kept)
        message += QStringLiteral("\r\n")
            + QCoreApplication::translate("QObject", "The recording was kept as %1").arg(kept->FullName());
    return Exception(message);
}

} // namespace

Exception keptTakeError(const ISoundTrackPtr& sound, const QString& reason)
{
    return keptError(reason, keepInVoiceFolder(sound));
}

Exception keptInPlaceError(const ISoundTrackPtr& sound, const QString& reason)
{
    // The take's end named the sound after the file it stored the take as.
    return keptError(reason, sound ? sound->getClassification() : nullptr);
}

} // namespace tellora::addin
