/*
 * Brings the audio of an interrupted take out of its record into a voice folder. recover ranks the
 * record's files, takes the first one that reads as sound and has publish write it to a working
 * file, note the intended name and then give the file that name. Only after that are the empty
 * reservation and the record's folder removed, so an interruption at an earlier step leaves the
 * record for another attempt. When nothing can be read as sound, the best unreadable file is saved
 * as damaged. Failures come back as an Outcome of kind Left with the reason.
 */
#include "sounds/TakeRecovery.h"

#include "common/AppProps.h"
#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/Translation.h"
#include "platform/files/FileOwner.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/PcmReader.h"
#include "sounds/PcmTakeCopy.h"
#include "sounds/TakeJournal.h"
#include "sounds/TakeRecord.h"
#include "sounds/WmaTakeMend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

std::atomic<TakeRecovery::StepObserver> gStepObserver { nullptr };

void reached(TakeRecovery::Step step)
{
    // Loaded once into a local, so an observer reset on another thread cannot turn null between
    // the test and the call.
    if (const TakeRecovery::StepObserver observer = gStepObserver.load())
        observer(step);
}

// A name never holds more of a title than this.
constexpr qsizetype kMaxStemLength = 80;
constexpr int kMaxNameAttempts = 1000;

using Outcome = TakeRecovery::Outcome;

Outcome left(const QString& why)
{
    return { Outcome::Kind::Left, QString(), why };
}

// Whether a folder, by its canonical path, is one of roots (canonical too) or lies inside one.
bool isInside(const QString& canonical, const QStringList& roots)
{
    // The added slash keeps "/v/Notes2" from counting as inside "/v/Notes". An empty root is
    // skipped because it would otherwise leave "/" as the prefix, which matches every absolute
    // path.
    return std::any_of(roots.begin(), roots.end(), [&](const QString& root) {
        return !root.isEmpty() && (canonical == root || canonical.startsWith(root + u'/'));
    });
}

// A title or a name made fit to name a file: no folders, no control characters, no leading dot.
QString fileStem(QString text)
{
    for (QChar& c : text)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c.isNull())
            c = u' ';
    // Spaces are collapsed before the dots are stripped, so "  ..My/Take" becomes "My Take". The
    // trim after the cut removes a space left at the end of the shortened text. The result may be
    // empty, which stemFor handles.
    text = text.simplified();
    while (text.startsWith(u'.'))
        text.remove(0, 1);
    text = text.left(kMaxStemLength).trimmed();
    return text;
}

// The kind decides both the rank of a file and how it is written out: Pcm and WmaPart go through a
// writer of their own, Finished and Unknown are copied byte for byte.
enum class SourceKind { Pcm, WmaPart, Finished, Unknown };

// name is the bare file name, which the ranking and naming rules look at; path is what gets
// opened; size breaks ties within a rank.
struct Source {
    SourceKind kind;
    QString name;
    QString path;
    qint64 size = 0;
};

bool isTranscriptionCompanion(const QString& name)
{
    return name.endsWith(QLatin1String(".trans.wav"), Qt::CaseInsensitive);
}

// What the decoders make of a file: sound, a sound file without any (a take whose writer was
// killed before its first packet reached the disk), or nothing they can read.
enum class Reading { Sound, NoSound, Unreadable };

// One decoded sample is enough for Sound, and its value does not matter, so a silent recording
// counts too. An exception while opening or decoding means Unreadable.
Reading readingOf(const QString& path)
{
    try {
        platform::wmf::PcmReader reader(QFile::encodeName(path).toStdString());
        std::int16_t samples[4096];
        return reader.readSamples(samples, 4096) > 0 ? Reading::Sound : Reading::NoSound;
    } catch (const std::exception&) {
        return Reading::Unreadable;
    }
}

// The record's files that may hold the take, most trusted first: the kept copy and the capture
// its note names, then PCM, then finished files, then the parts a WMA writer left, then anything
// (a copy cut short among them: the file it copied is still there).
std::vector<Source> sourcesOf(const TakeRecord& record)
{
    const TakeNote& note = record.note();
    std::vector<Source> sources;
    for (const QString& name : record.soundFiles()) {
        Source s { SourceKind::Unknown, name, record.pathOf(name), QFileInfo(record.pathOf(name)).size() };
        // Tested before the PCM check, since a partial copy of a WAV may hold PCM bytes as well
        // and would then rank far above the place it deserves.
        const bool copyCutShort = name.startsWith(u'.') && name.contains(QLatin1String(".copy-"));
        if (copyCutShort)
            s.kind = SourceKind::Unknown;
        else if (pcmTakeBytes(s.path) > 0)
            s.kind = SourceKind::Pcm;
        else if (name.startsWith(u'.')
            && platform::files::workingFileTarget(QFile::encodeName(name).toStdString()))
            s.kind = SourceKind::WmaPart;
        else if (!name.startsWith(u'.'))
            s.kind = SourceKind::Finished;
        sources.push_back(std::move(s));
    }
    // The lowest rank is tried first. A plain "take.wav" of kind Pcm gets 2 and "take.trans.wav"
    // gets 3, so the companion comes later even when it is the larger file.
    const auto rank = [&](const Source& s) {
        if (!note.kept.isEmpty() && s.name == note.kept)
            return 0;
        if (!note.capture.isEmpty() && s.name == note.capture)
            return 1;
        switch (s.kind) {
        case SourceKind::Pcm:
            return isTranscriptionCompanion(s.name) ? 3 : 2;
        case SourceKind::Finished:
            return 4;
        case SourceKind::WmaPart:
            return 5;
        case SourceKind::Unknown:
            return 6;
        }
        return 6;
    };
    std::stable_sort(sources.begin(), sources.end(), [&](const Source& a, const Source& b) {
        const int ra = rank(a);
        const int rb = rank(b);
        // Within one rank the larger file goes first, as it probably holds more of the take; files
        // equal in both keep the order in which the record listed them.
        return ra != rb ? ra < rb : a.size > b.size;
    });
    return sources;
}

QString destinationFolder(const TakeNote& note, const TakePlaces& places)
{
    // The noted folder is used only if it still exists and lies in a voice folder;
    // canonicalFilePath is empty for a missing one. Otherwise the default folder serves, which may
    // itself be empty, so the caller has to check.
    if (!note.stored.isEmpty()) {
        const QString canonical = QFileInfo(QFileInfo(note.stored).absolutePath()).canonicalFilePath();
        if (!canonical.isEmpty() && isInside(canonical, places.voiceFolders))
            return canonical;
    }
    return places.defaultFolder;
}

QString stemFor(const TakeNote& note, const Source& source)
{
    // Tries the title, then the stored file's name, then the source's own name, and last a
    // translated word, so the stem is never left empty by unusable input. A stored "talk.zav.wma"
    // has the base name "talk.zav" and gives "talk".
    QString stem = fileStem(note.title);
    if (stem.isEmpty() && !note.stored.isEmpty()) {
        stem = QFileInfo(note.stored).completeBaseName();
        if (stem.endsWith(QLatin1String(".zav"), Qt::CaseInsensitive))
            stem.chop(4);
        stem = fileStem(stem);
    }
    if (stem.isEmpty()) {
        QString name = source.name;
        if (const auto target = platform::files::workingFileTarget(QFile::encodeName(name).toStdString()))
            name = QFile::decodeName(target->c_str());
        stem = fileStem(QFileInfo(name).completeBaseName());
    }
    return stem.isEmpty() ? translate("message") : stem;
}

// The extension a source's file is of: a working file's is its target's.
QString extensionOf(const Source& source)
{
    QString name = source.name;
    if (source.kind != SourceKind::Pcm)
        if (const auto target = platform::files::workingFileTarget(QFile::encodeName(name).toStdString()))
            name = QFile::decodeName(target->c_str());
    const QString suffix = QFileInfo(name).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

bool copyBytes(const QString& source, int fd, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    QByteArray block;
    // read returns an empty block both at the end of the file and on an error, which is why the
    // error is checked after the loop.
    while (!(block = in.read(1 << 20)).isEmpty()) {
        const char* data = block.constData();
        qsizetype rest = block.size();
        while (rest > 0) {
            // write may accept only a part of the block, so data and rest advance by what it took.
            // An interrupted call is repeated, and a result of 0 is reported as a full disk to
            // keep the loop from spinning.
            const ssize_t n = ::write(fd, data, static_cast<size_t>(rest));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *error = QString::fromLocal8Bit(std::strerror(n == 0 ? ENOSPC : errno));
                return false;
            }
            data += n;
            rest -= n;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        *error = in.errorString();
        return false;
    }
    return true;
}

// The take written by write into a working file in folder, written down in the note and given
// the first free name of "<stem> <label><extension>", "<stem> <label> 2<extension>", ...
Outcome publish(TakeRecord& record, const QString& folder, const QString& stem, const QString& label,
    const QString& extension, Outcome::Kind kind,
    const std::function<bool(platform::files::InProgressFile&, QString*)>& write)
{
    const QString base = folder + u'/' + stem + u' ' + label;
    platform::files::InProgressFile out;
    try {
        // Made in the destination folder under a working name, so an unfinished result never
        // appears under a final one.
        out = platform::files::InProgressFile::createBeside(
            QFile::encodeName(base + extension).toStdString());
    } catch (const std::system_error& e) {
        return left(folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(e.code().value())));
    }
    QString error;
    if (!write(out, &error)) {
        out.remove();
        return left(folder + QStringLiteral(": ") + error);
    }
    ::fchmod(out.fd(), platform::files::modeOfNewFiles());
    reached(TakeRecovery::Step::SoundWritten);
    TakeNote note = record.note();
    // Taken from the open descriptor, so the identity is known before the file has its final name.
    note.publishedIdentity = FileIdentity::ofOpen(out.fd());
    for (int n = 1; n <= kMaxNameAttempts; ++n) {
        // For the stem "talk" the names are "talk (recovered).wav", "talk (recovered) 2.wav" and
        // so on up to 1000.
        const QString candidate = n == 1 ? base + extension : base + u' ' + QString::number(n) + extension;
        if (posix_files::entryExists(candidate))
            continue;
        note.published = candidate;
        // The note names the file before the file gets that name. If the order were reversed, an
        // interruption in between would leave a finished file that the record does not know, and
        // the next recovery would save the take a second time.
        if (!record.update(note)) {
            out.remove();
            return left(translate("the note of the recording cannot be written in ") + record.folder());
        }
        reached(TakeRecovery::Step::NoteUpdated);
        const std::error_code placed = out.publishAs(QFile::encodeName(candidate).toStdString());
        if (!placed) {
            reached(TakeRecovery::Step::Published);
            return { kind, candidate, QString() };
        }
        // Another process may take the name after entryExists looked. That case goes on to the
        // next number and writes the note anew; other errors end the attempt, and the source stays
        // in the record.
        if (placed != std::errc::file_exists) {
            out.remove();
            return left(candidate + QStringLiteral(": ") + QString::fromLocal8Bit(placed.message().c_str()));
        }
    }
    out.remove();
    return left(translate("no free name in ") + folder);
}

// The empty file the take made as its reservation, when it is still that very file and empty:
// nothing else outside the record is ever removed.
void removeReservation(const TakeNote& note)
{
    if (!note.reservation.isKnown() || note.stored.isEmpty())
        return;
    const QByteArray path = posix_files::nativePath(note.stored);
    struct stat st { };
    // lstat looks at the entry itself, so a symbolic link of that name is not a regular file here
    // and stays, as does a file that has received content.
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        return;
    // An empty file that somebody else has since put under the same name has another identity and
    // is kept.
    if (!note.reservation.sameFileAs(FileIdentity::of(note.stored)))
        return;
    ::unlink(path.constData());
    reached(TakeRecovery::Step::ReservationRemoved);
}

bool isInPlace(const TakeNote& note)
{
    // The noted name alone proves nothing, because it is written before the file is placed. Only a
    // non-empty file with the noted identity shows that publishing went through.
    return !note.published.isEmpty() && note.publishedIdentity.isKnown()
        && note.publishedIdentity.sameFileAs(FileIdentity::of(note.published))
        && QFileInfo(note.published).size() > 0;
}

Outcome recoverSource(TakeRecord& record, const Source& source, const QString& folder)
{
    const TakeNote& note = record.note();
    const QString stem = stemFor(note, source);
    const QString recovered = translate("(recovered)");
    const QString title = note.title;
    // PCM always becomes ".wav" and a WMA part ".wma", whatever the source is called; the other
    // kinds keep their own extension. writeWmaTake is given the working file's path, while the
    // other two write through its descriptor.
    switch (source.kind) {
    case SourceKind::Pcm:
        return publish(record, folder, stem, recovered, QStringLiteral(".wav"), Outcome::Kind::Recovered,
            [&](platform::files::InProgressFile& out, QString* error) {
                return writePcmTake(source.path, out.fd(), title, error);
            });
    case SourceKind::WmaPart:
        return publish(record, folder, stem, recovered, QStringLiteral(".wma"), Outcome::Kind::Recovered,
            [&](platform::files::InProgressFile& out, QString* error) {
                return writeWmaTake(source.path, QFile::decodeName(out.path().c_str()), title, error);
            });
    case SourceKind::Finished:
    case SourceKind::Unknown:
        return publish(record, folder, stem, recovered, extensionOf(source), Outcome::Kind::Recovered,
            [&](platform::files::InProgressFile& out, QString* error) {
                return copyBytes(source.path, out.fd(), error);
            });
    }
    return left(QString());
}

} // namespace

TakePlaces TakePlaces::current()
{
    TakePlaces places;
    places.journalRoots = TakeJournal::roots();
    // Returns the canonical path even when the folder is already listed, and an empty string when
    // it does not exist, so a missing folder becomes neither a default nor an allowed destination.
    const auto add = [&](const QString& folder) {
        const QString canonical = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && !places.voiceFolders.contains(canonical))
            places.voiceFolders << canonical;
        return canonical;
    };
    try {
        // Only this folder becomes the default; the diary folder is merely accepted as a
        // destination. If the second lookup throws, what the first one added remains.
        if (const IDirectoryInfoPtr voice = AppProps::getMurmexNotesDirectory())
            places.defaultFolder = add(voice->FullName());
        add(AppProps::getDiaryDirectory());
    } catch (const std::exception& ex) {
        qCWarning(lcSoundMgr) << "the voice folders cannot be read:" << ex.what();
    }
    return places;
}

void TakeRecovery::setStepObserver(StepObserver observer)
{
    gStepObserver.store(observer);
}

TakeRecovery::Outcome TakeRecovery::recover(TakeRecord& record, const TakePlaces& places)
{
    try {
        const TakeNote& note = record.note();
        // Checked first, because a take that already has its file must not be written out again
        // from the sources still in the record.
        if (isInPlace(note)) {
            // Put in place before its program (or an earlier recovery) ended: only the rest goes.
            removeReservation(note);
            record.finish();
            return {};
        }
        const std::vector<Source> sources = sourcesOf(record);
        if (sources.empty()) {
            // Nothing was recorded.
            removeReservation(note);
            record.finish();
            return {};
        }
        // Looked up only now, so records with nothing to save are cleared even when no voice
        // folder is available.
        const QString folder = destinationFolder(note, places);
        if (folder.isEmpty())
            return left(translate("no voice-message folder"));
        // The first source that reads as sound is the take; a take of which nothing reads is put
        // beside as it is.
        const Source* unreadable = nullptr;
        for (const Source& source : sources) {
            // A Pcm source has already shown that it holds audio bytes, so it is not sent through
            // the decoder.
            const Reading reading = source.kind == SourceKind::Pcm ? Reading::Sound : readingOf(source.path);
            // The sources come in rank order, so the first unreadable one is the best candidate to
            // save as damaged.
            if (reading == Reading::Unreadable && !unreadable)
                unreadable = &source;
            if (reading != Reading::Sound)
                continue;
            Outcome outcome = recoverSource(record, source, folder);
            // Returning without finish keeps the folder and its sources for a later attempt;
            // lower-ranked sources are not tried after a failed write.
            if (outcome.kind == Outcome::Kind::Left)
                return outcome;
            // The reservation goes before the record, whose note is the only thing here that
            // identifies it. After an interruption between the two, isInPlace leads the next run
            // back to this clean-up.
            removeReservation(record.note());
            record.finish();
            return outcome;
        }
        // Reached only when no source held sound. A single unreadable file among soundless ones is
        // enough to go on and save it, since it may still contain something.
        if (!unreadable) {
            // Sound files without any sound: the take ended before anything reached the disk.
            removeReservation(note);
            record.finish();
            return {};
        }
        const Source& damaged = *unreadable;
        Outcome outcome
            = publish(record, folder, stemFor(note, damaged), translate("(damaged)"), extensionOf(damaged),
                Outcome::Kind::Damaged, [&](platform::files::InProgressFile& out, QString* error) {
                    return copyBytes(damaged.path, out.fd(), error);
                });
        if (outcome.kind == Outcome::Kind::Left)
            return outcome;
        removeReservation(record.note());
        record.finish();
        return outcome;
    } catch (const std::exception& ex) {
        // Exceptions end here as a Left outcome, so the caller can carry on with other records.
        return left(QString::fromLocal8Bit(ex.what()));
    }
}

} // namespace tellora
