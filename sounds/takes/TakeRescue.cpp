#include "sounds/takes/TakeRescue.h"

#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/SoundFiles.h"
#include "common/Translation.h"
#include "sounds/PcmTakeCopy.h"
#include "sounds/SoundDuration.h"
#include "sounds/WmaTakeMend.h"
#include "sounds/takes/RunningTake.h"
#include "sounds/takes/TakeLeftovers.h"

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

// The first of stem.ext, stem1.ext, ... in folder that names nothing yet.
QString freeName(const QString& folder, const QString& stem, const QString& extension)
{
    QString candidate = folder + u'/' + stem + extension;
    for (int n = 1; posix_files::entryExists(candidate) && n < 100000; ++n)
        candidate = folder + u'/' + stem + QString::number(n) + extension;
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
        const QString target = own ? stored->FullName() : freeName(folder, stem, QStringLiteral(".wav"));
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
    // The take the recorder wrote into its record (whole, or the part its writer finished), else,
    // without a record, the part beside the stored name.
    IFileInfoPtr source = take ? take->compressedInRecord() : nullptr;
    const bool inRecord = source != nullptr;
    if (!source && stored)
        source = TakeLeftovers::unfinishedPartOf(stored);
    if (!source && take && !take->lostBecause().isEmpty())
        return { nullptr, false, take->lostBecause() };
    if (!source)
        return { nullptr, false,
            translate("The recording could not be saved completely%1: %2")
                .arg(because(failure), stored ? stored->FullName() : QString()) };
    const bool own = take && take->storedMadeByTake(stored);
    // A finished file goes as it is; the part of one is mended into a finished file.
    const bool finished = !source->Name().startsWith(u'.');
    const auto put = [&](const QString& target, bool replace, QString* error) {
        return finished ? posix_files::copyFile(source->FullName(), target, replace, error)
                        : mendWmaTake(source->FullName(), target, replace, error);
    };
    // What the writer finished under the take's own name; else a name of its own in the sound's
    // folder or the voice-message folder.
    QString error;
    QString reason;
    if (own) {
        if (put(stored->FullName(), true, &error)) {
            if (!inRecord)
                source->deleteFile();
            return { stored, true,
                translate("The recording was cut short%1; what was recorded is kept in: %2")
                    .arg(because(failure), stored->FullName()) };
        }
        reason = error;
    }
    for (const QString& folder : rescueFolders(stored)) {
        const QString target = freeName(folder, stemOf(stored ? stored : source), QStringLiteral(".wma"));
        if (put(target, false, &error)) {
            if (!inRecord)
                source->deleteFile();
            return { FileInfo::create(target), true,
                translate("The recording could not be saved%1; what was recorded is kept as: %2")
                    .arg(because(failure), target) };
        }
        if (reason.isEmpty())
            reason = error;
    }
    // No room anywhere: the take stays whole where it is (its record, which nothing cleans, or
    // beside its name as the part of a take, which no clean-up removes) for the next start.
    return { source, false,
        keptMessage(failure.isEmpty() ? reason : failure + u' ' + reason, source->FullName()) };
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
