#include "sounds/TakeRescue.h"

#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/SoundFiles.h"
#include "common/Translation.h"
#include "sounds/PcmTakeCopy.h"
#include "sounds/RunningTake.h"
#include "sounds/SoundDuration.h"
#include "sounds/TakeLeftovers.h"
#include "sounds/WmaTakeMend.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

QString stemOf(const IFileInfoPtr& file)
{
    const QString name = file->Name();
    return name.left(name.size() - file->Extension().size());
}

// The first of stem.wav, stem1.wav, ... in folder that names nothing yet.
QString freeWavName(const QString& folder, const QString& stem)
{
    QString candidate = folder + u'/' + stem + QStringLiteral(".wav");
    for (int n = 1; posix_files::entryExists(candidate); ++n)
        candidate = folder + u'/' + stem + QString::number(n) + QStringLiteral(".wav");
    return candidate;
}

// The folders a rescued take may go to, in turn: the sound's own, then the voice-message folder.
QStringList rescueFolders(const IFileInfoPtr& stored)
{
    QStringList folders;
    if (stored)
        folders << QFileInfo(stored->FullName()).absolutePath();
    if (const IDirectoryInfoPtr voice = AppProps::getMurmexNotesDirectory()) {
        const QString path = QDir(voice->FullName()).absolutePath();
        if (!folders.contains(path))
            folders << path;
    }
    return folders;
}

// The failure's words on one line, after the sentence that says what happened.
QString because(const QString& failure)
{
    const QString words = failure.simplified();
    return words.isEmpty() ? QString() : QStringLiteral(" (") + words + u')';
}

QString keptMessage(const QString& failure, const QString& where)
{
    return translate("The recording could not be saved%1. It is kept in: %2. The next start of the "
                     "program puts it into your voice-message folder.")
        .arg(because(failure), where);
}

TakeRescue::Outcome rescuePcm(
    const ISoundTrackPtr& sound, const IFileInfoPtr& pcm, RunningTake* take, const QString& failure)
{
    const IFileInfoPtr stored = sound->getClassification();
    const QString stem = stemOf(stored ? stored : pcm);
    QString reason;
    for (const QString& folder : rescueFolders(stored)) {
        // A .wav name the take reserved for itself takes the PCM; any other gives way to a free one.
        const bool own = take && stored && take->storedMadeByTake(stored) && isWav(stored)
            && QFileInfo(stored->FullName()).absolutePath() == folder;
        const QString target = own ? stored->FullName() : freeWavName(folder, stem);
        QString error;
        if (copyPcmTake(pcm->FullName(), target, own, &error)) {
            qCInfo(lcSoundMgr) << "take kept as PCM in" << target;
            return { FileInfo::create(target), true,
                translate("The recording could not be converted%1; it was kept as: %2")
                    .arg(because(failure), target) };
        }
        if (reason.isEmpty())
            reason = error;
    }
    // Nowhere to put it: it stays in the take's record, where nothing cleans it. A continued
    // take's working WAV may lie among the temporary files; it moves in beside the note.
    IFileInfoPtr kept = pcm;
    if (take && !take->recordFolder().isEmpty()
        && QFileInfo(pcm->FullName()).absolutePath() != QFileInfo(take->recordFolder()).absoluteFilePath()) {
        const QString moved = take->recordFolder() + u'/' + pcm->Name();
        if (posix_files::moveFile(pcm->FullName(), moved, false)) {
            kept = FileInfo::create(moved);
            sound->setOriginal(kept);
        }
    }
    return { kept, false,
        keptMessage(failure.isEmpty() ? reason : failure + u' ' + reason, kept->FullName()) };
}

TakeRescue::Outcome rescueCompressed(const ISoundTrackPtr& sound, RunningTake* take, const QString& failure)
{
    const IFileInfoPtr stored = sound->getClassification();
    const IFileInfoPtr part = stored ? TakeLeftovers::unfinishedPartOf(stored) : nullptr;
    if (!part)
        return { nullptr, false,
            translate("The recording could not be saved completely%1: %2")
                .arg(because(failure), stored ? stored->FullName() : QString()) };
    const bool own = take && take->storedMadeByTake(stored);
    // What the writer finished, mended, under the take's own name: the take is stored, shorter.
    QString error;
    if (own && mendWmaTake(part->FullName(), stored->FullName(), true, &error)) {
        part->deleteFile();
        return { stored, true,
            translate("The recording was cut short%1; what was recorded is kept in: %2")
                .arg(because(failure), stored->FullName()) };
    }
    // No room to mend it: the part goes under the take's name as it is (a rename needs no room)
    // and the next start mends it.
    IFileInfoPtr kept = part;
    if (own && posix_files::moveFile(part->FullName(), stored->FullName(), true))
        kept = stored;
    return { kept, false, keptMessage(failure, kept->FullName()) };
}

} // namespace

TakeRescue::Outcome TakeRescue::rescue(const ISoundTrackPtr& sound, RunningTake* take, const QString& failure)
{
    const IFileInfoPtr pcm = sound->getOriginal();
    if (pcm && wavFileSeconds(pcm) > 0.0)
        return rescuePcm(sound, pcm, take, failure);
    return rescueCompressed(sound, take, failure);
}

} // namespace tellora
