#include "sounds/UnfinishedTakes.h"

#include "common/AppProps.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/PcmTakeCopy.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundUtils.h"
#include "sounds/TakeJournal.h"
#include "sounds/TakeLeftovers.h"
#include "sounds/TakeRecord.h"
#include "sounds/WmaTakeMend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

bool isNonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && !info.isSymLink() && info.size() > 0;
}

// Whether folder is root or lies inside it.
bool isWithin(const QString& folder, const QString& root)
{
    if (root.isEmpty())
        return false;
    const QString a = QDir(folder).absolutePath();
    const QString b = QDir(root).absolutePath();
    return a == b || a.startsWith(b + u'/');
}

QString privateWorkingRoot()
{
    try {
        return SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName();
    } catch (...) {
        return {};
    }
}

// The folder a recovered take goes to: the one it was to be stored in, when that is a folder of
// the user's; else the voice-message folder.
QString destinationFolder(const TakeNote& note)
{
    if (!note.stored.isEmpty()) {
        const QString folder = QFileInfo(note.stored).absolutePath();
        if (QFileInfo(folder).isDir() && !isWithin(folder, privateWorkingRoot())
            && !isWithin(folder, TakeJournal::takesFolder()))
            return folder;
    }
    const IDirectoryInfoPtr voice = AppProps::getMurmexNotesDirectory();
    return voice ? voice->FullName() : QString();
}

// "<stem> (recovered)<extension>", or with a number when that is taken.
QString recoveredName(const QString& folder, const TakeNote& note, const QString& extension)
{
    QString stem = QFileInfo(!note.stored.isEmpty() ? note.stored : note.capture).completeBaseName();
    if (stem.endsWith(QLatin1String(".zav"), Qt::CaseInsensitive))
        stem.chop(4);
    if (stem.isEmpty())
        stem = translate("message");
    const QString base = folder + u'/' + stem + u' ' + translate("(recovered)");
    QString candidate = base + extension;
    for (int n = 2; posix_files::entryExists(candidate); ++n)
        candidate = base + u' ' + QString::number(n) + extension;
    return candidate;
}

enum class SourceKind { None, InPlace, Wav, Compressed };

struct Source {
    SourceKind kind = SourceKind::None;
    QString path;
};

// Where the take's audio is.
Source findSource(const TakeNote& note)
{
    if (isNonEmptyFile(note.kept))
        return { pcmTakeBytes(note.kept) > 0 ? SourceKind::Wav : SourceKind::Compressed, note.kept };
    // A new take whose stored file was written before its program ended is where it belongs
    // (the stored file is only ever put in place whole).
    if (note.state == TakeNote::State::Running && note.storedMadeByTake && isNonEmptyFile(note.stored))
        return { SourceKind::InPlace, note.stored };
    if (pcmTakeBytes(note.capture) > 0)
        return { SourceKind::Wav, note.capture };
    if (!note.stored.isEmpty())
        if (const IFileInfoPtr part = TakeLeftovers::unfinishedPartOf(FileInfo::create(note.stored)))
            return { SourceKind::Compressed, part->FullName() };
    return {};
}

// The take's files that are no longer needed once it is safe elsewhere.
void removeSources(const TakeNote& note, const Source& source)
{
    if (source.kind == SourceKind::Compressed || (!note.kept.isEmpty() && source.path == note.kept))
        QFile::remove(source.path);
    if (!note.capture.isEmpty()) {
        const IFileInfoPtr capture = FileInfo::create(note.capture);
        if (const IFileInfoPtr companion = getTranscriptionWavFile(capture))
            QFile::remove(companion->FullName());
        QFile::remove(note.capture);
    }
    if (note.storedMadeByTake && !note.stored.isEmpty() && QFileInfo(note.stored).isFile()
        && QFileInfo(note.stored).size() == 0)
        QFile::remove(note.stored);
}

// Puts one adopted take where the user finds it; the file it went to, or empty with why.
QString recoverOne(TakeRecord& record, QString& why)
{
    const TakeNote& note = record.note();
    const Source source = findSource(note);
    if (source.kind == SourceKind::None || source.kind == SourceKind::InPlace) {
        // Nothing was recorded, or the take reached its file: only its leftovers go.
        removeSources(note, source);
        record.finish();
        return {};
    }
    const QString folder = destinationFolder(note);
    if (folder.isEmpty()) {
        why = translate("no voice-message folder");
        return {};
    }
    const bool wav = source.kind == SourceKind::Wav;
    // The unfinished part of a WMA take that already lies under the take's own name is mended
    // there; anything else goes beside it as "(recovered)". A kept file of another format (a
    // document's take) is copied as it is.
    const bool wma
        = !wav && QFileInfo(source.path).fileName().contains(QLatin1String(".wma"), Qt::CaseInsensitive);
    const bool inPlace = wma && source.path == note.stored && note.storedMadeByTake;
    const QString extension = wav ? QStringLiteral(".wav")
        : wma                     ? QStringLiteral(".wma")
                                  : u'.' + QFileInfo(source.path).suffix();
    const QString target = inPlace ? note.stored : recoveredName(folder, note, extension);
    QString error;
    bool copied = false;
    if (wav)
        copied = copyPcmTake(source.path, target, false, &error);
    else if (wma)
        copied = mendWmaTake(source.path, target, inPlace, &error);
    else
        copied = posix_files::copyFile(source.path, target, false, &error);
    if (!copied) {
        why = error;
        return {};
    }
    removeSources(note, inPlace ? Source {} : source);
    record.finish();
    return target;
}

} // namespace

UnfinishedTakes::Result UnfinishedTakes::recover()
{
    Result result;
    try {
        const QDir takes(TakeJournal::takesFolder());
        // Hidden folders are records still being made.
        for (const QString& name : takes.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const std::unique_ptr<TakeRecord> record = TakeRecord::adopt(takes.filePath(name));
            if (!record)
                continue;
            QString why;
            const QString file = recoverOne(*record, why);
            if (!file.isEmpty()) {
                qCInfo(lcSoundMgr) << "recovered a take into" << file;
                result.recovered << file;
            } else if (!why.isEmpty()) {
                qCWarning(lcSoundMgr) << "a take stays in" << record->folder() << ":" << why;
                result.left << record->folder() + QStringLiteral(" (") + why + u')';
                result.waiting << findSource(record->note()).path;
            }
        }
    } catch (const std::exception& ex) {
        qCWarning(lcSoundMgr) << "looking for unfinished takes failed:" << ex.what();
    }
    return result;
}

QString UnfinishedTakes::message(const Result& result)
{
    QString text;
    if (!result.recovered.isEmpty())
        text = translate("Recordings that were not finished when a program ended have been recovered:")
            + u'\n' + result.recovered.join(u'\n');
    if (!result.left.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += translate("These recordings could not be recovered yet; they are kept for the next start:")
            + u'\n' + result.left.join(u'\n');
    }
    return text;
}

void UnfinishedTakes::recoverAndTell()
{
    const Result result = recover();
    // Working files a killed save or take left in the voice-message folder go too, but for the
    // parts of takes that wait for the next start.
    if (const IDirectoryInfoPtr voice = AppProps::getMurmexNotesDirectory())
        TakeLeftovers::removeAbandoned(voice->FullName(), result.waiting);
    const QString text = message(result);
    if (text.isEmpty())
        return;
    UserDialogs::showWhenEventLoopRuns(MessageKind::Information, text);
}

} // namespace tellora
