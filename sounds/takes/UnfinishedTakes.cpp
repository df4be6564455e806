#include "sounds/takes/UnfinishedTakes.h"

#include "common/PosixFiles.h"
#include "common/ProgramStarts.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/takes/HiddenTakes.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakeLeftovers.h"
#include "sounds/takes/TakeRecord.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace tellora {

Q_DECLARE_LOGGING_CATEGORY(lcSoundMgr)

namespace {

// A message names at most this many folders; the rest are counted.
constexpr qsizetype kFoldersNamed = 3;

// A record another machine made is put in once nothing in it changed for this long (and its lock
// is free): a take that still runs on a machine sharing the home grows, and holds its lock.
constexpr std::chrono::seconds kAnotherMachineQuietFor = std::chrono::hours(24);

// The records of the journal in the order they are put in: first each record whose take an earlier
// build let go on from earlier records, with those in the order its note names them (they are put
// in as one take); then the others.
struct TakeInRecords {
    QString folder;
    QStringList earlier;
};
std::vector<TakeInRecords> takesIn(const QStringList& folders)
{
    // The records that name earlier ones, the one naming the most first: the last record of a take
    // that moved more than once names all of its earlier ones.
    std::vector<std::pair<QString, QStringList>> naming;
    for (const QString& folder : folders) {
        const std::optional<TakeNote> note = TakeRecord::peekNote(folder);
        if (note && !note->earlier.isEmpty())
            naming.emplace_back(folder, note->earlier);
    }
    std::stable_sort(naming.begin(), naming.end(),
        [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    std::vector<TakeInRecords> takes;
    QStringList partOfLater;
    for (const auto& [folder, named] : naming) {
        if (partOfLater.contains(folder))
            continue;
        TakeInRecords take { folder, {} };
        // Only records this start found in the journal, each for one take.
        for (const QString& part : named) {
            const auto found = std::find_if(folders.begin(), folders.end(),
                [&](const QString& other) { return QDir::cleanPath(other) == part; });
            if (found != folders.end() && *found != folder && !partOfLater.contains(*found))
                take.earlier << *found;
        }
        partOfLater << take.earlier;
        takes.push_back(std::move(take));
    }
    for (const QString& folder : folders) {
        const bool listed = std::any_of(
            takes.begin(), takes.end(), [&](const TakeInRecords& t) { return t.folder == folder; });
        if (!listed)
            takes.push_back({ folder, {} });
    }
    return takes;
}

// Where the user has been told of records an earlier build left in a voice folder: told once.
QString toldListIn(const QString& journal)
{
    return journal + QStringLiteral("/told-earlier-records");
}

// Of found (folders or files), those the user has not been told of yet; they are written down as
// told.
QStringList notYetTold(const TakePlaces& places, const QStringList& found)
{
    if (found.isEmpty() || places.ownJournal.isEmpty())
        return {};
    // A journal that is a link to another folder is not written: what was found is told at every
    // start until the journal is a folder of its own again.
    if (!TakeRecord::isJournalRoot(places.ownJournal))
        return found;
    const QString list = toldListIn(places.ownJournal);
    QFile file(list);
    QStringList told;
    // Read bounded and without waiting: it is the journal's own, but a file like any other.
    if (posix_files::isFile(list) && QFileInfo(list).size() < 64 * 1024 && file.open(QIODevice::ReadOnly))
        told = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    file.close();
    QStringList toTell;
    for (const QString& folder : found)
        if (!told.contains(folder))
            toTell << folder;
    if (!toTell.isEmpty()) {
        told << toTell;
        if (!posix_files::replaceContent(list, told.join(u'\n').toUtf8() + '\n', nullptr))
            qCWarning(lcSoundMgr) << "cannot write down which folders were told of:" << list;
    }
    return toTell;
}

// The folders of earlier builds' records in the voice folders that the user has not been told of
// yet; they are written down as told.
QStringList earlierRecordsToTell(const TakePlaces& places)
{
    QStringList found;
    for (const QString& voice : places.voiceFolders)
        if (!TakeJournal::earlierBuildsRecordsIn(voice).isEmpty())
            found << TakeJournal::earlierBuildsFolderIn(voice);
    return notYetTold(places, found);
}

UnfinishedTakes::Result recoverUntil(const TakePlaces& places, const std::atomic<bool>* stop)
{
    UnfinishedTakes::Result result;
    QStringList anotherMachines;
    try {
        for (const TakeInRecords& take : takesIn(TakeJournal::recordFolders())) {
            if (stop && stop->load())
                break;
            const QString& folder = take.folder;
            // Gone already when it was an earlier part of a take put in before.
            if (!QFileInfo(folder).isDir() || TakeRecord::removeIfEmptyAndLeaving(folder))
                continue;
            const std::unique_ptr<TakeRecord> record = TakeRecord::adopt(folder, kAnotherMachineQuietFor);
            if (!record) {
                // Another machine's record a program there may still write: told where it is.
                if (TakeRecord::isAnotherMachines(folder))
                    anotherMachines << folder;
                continue;
            }
            // An earlier part a live program holds, or that is no record of this machine's, is
            // left to itself.
            std::vector<std::unique_ptr<TakeRecord>> earlier;
            for (const QString& part : take.earlier)
                if (std::unique_ptr<TakeRecord> adopted = TakeRecord::adopt(part))
                    earlier.push_back(std::move(adopted));
            const TakeRecovery::Outcome outcome = TakeRecovery::recover(*record, places, earlier);
            switch (outcome.kind) {
            case TakeRecovery::Outcome::Kind::Nothing:
                break;
            case TakeRecovery::Outcome::Kind::Recovered:
                qCInfo(lcSoundMgr) << "recovered a take into" << outcome.file;
                result.recovered << outcome.file;
                break;
            case TakeRecovery::Outcome::Kind::Finished:
                qCInfo(lcSoundMgr) << "finished a take under its own name:" << outcome.file;
                result.finished << outcome.file;
                break;
            case TakeRecovery::Outcome::Kind::Damaged:
                qCWarning(lcSoundMgr) << "a take holds no sound that reads; its bytes are in" << outcome.file;
                result.damaged << outcome.file;
                break;
            case TakeRecovery::Outcome::Kind::Left:
                qCWarning(lcSoundMgr) << "a take stays in" << folder << ":" << outcome.why;
                switch (outcome.awaits) {
                case TakeRecovery::Outcome::Awaits::NextStart:
                    result.left << outcome.why;
                    break;
                case TakeRecovery::Outcome::Awaits::WritableFolder:
                    result.unwritable << outcome.why;
                    result.unwritableIn << folder;
                    break;
                case TakeRecovery::Outcome::Awaits::Nothing:
                    result.stuck << outcome.why;
                    result.stuckIn << folder;
                    break;
                }
                result.waiting << folder;
                break;
            }
        }
    } catch (const std::exception& ex) {
        qCWarning(lcSoundMgr) << "looking for unfinished takes failed:" << ex.what();
    }
    // Reservations earlier builds made for takes that ended before anything was stored in them
    // would read as sounds without audio at every start: they go once their take is recovered.
    if (!(stop && stop->load())) {
        // Takes that ran without a record, hidden beside their names, whose programs ended.
        QStringList unproven;
        for (const QString& folder : places.voiceFolders) {
            const HiddenTakes::Found hidden = HiddenTakes::recoverIn(folder);
            result.recovered << hidden.recovered;
            unproven << hidden.unproven;
        }
        result.hidden = notYetTold(places, unproven);
        result.anotherMachines = notYetTold(places, anotherMachines);
        for (const QString& folder : places.voiceFolders)
            result.removed << TakeLeftovers::removeAbandonedReservations(folder);
        result.elsewhere = earlierRecordsToTell(places);
    }
    return result;
}

// "a, b and 2 more folders"
QString foldersOf(const QStringList& files)
{
    QStringList folders;
    for (const QString& file : files) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    QString text = folders.mid(0, kFoldersNamed).join(QStringLiteral(", "));
    if (folders.size() > kFoldersNamed)
        text += translate(" and %1 more folders").arg(folders.size() - kFoldersNamed);
    return text;
}

// The sentence for one recording or for several.
QString counted(qsizetype n, const char* one, const char* several)
{
    return n == 1 ? translate(one) : translate(several).arg(n);
}

void tell(const UnfinishedTakes::Result& result)
{
    const QString text = UnfinishedTakes::message(result);
    if (text.isEmpty())
        return;
    qInfo().noquote() << text;
    const QString folder = UnfinishedTakes::folderToShow(result);
    if (folder.isEmpty()) {
        UserDialogs::instance()->showMessage(MessageKind::Warning, text);
        return;
    }
    const DialogButton answer = UserDialogs::instance()->askQuestion(MessageKind::Information,
        text + QStringLiteral("\n\n") + translate("Open the folder now?"),
        { DialogButton::Yes, DialogButton::No }, DialogButton::Yes);
    if (answer == DialogButton::Yes)
        openUrl(QUrl::fromLocalFile(folder), platform::shellapi::UrlPolicy::AllowOwnFile);
}

class RecoveryThread final : public UnfinishedTakes::Beside {
public:
    RecoveryThread(TakePlaces places, std::function<void(const UnfinishedTakes::Result&)> shown)
        : fPlaces(std::move(places))
        , fVoiceFolder(fPlaces.defaultFolder)
        , fShown(std::move(shown))
    {
    }
    ~RecoveryThread() override
    {
        fStop = true;
        fState->programEnds = true;
        if (fThread.joinable())
            fThread.join();
    }
    bool isDone() const override { return fState->done.load(); }

    // On the main thread, once.
    void start()
    {
        if (!fThread.joinable())
            fThread = std::thread([this] { run(); });
    }

private:
    void run()
    {
        const UnfinishedTakes::Result result = recoverUntil(fPlaces, &fStop);
        // Working files of the suite that nobody writes any more; never a file of anybody else's.
        if (!fStop.load() && !fVoiceFolder.isEmpty())
            TakeLeftovers::removeAbandoned(fVoiceFolder);
        UserDialogs::onMainThread([result, state = fState, shown = fShown] {
            // A program on its way out asks nothing any more; the log keeps what was recovered.
            if (!state->programEnds) {
                if (shown)
                    shown(result);
                tell(result);
            }
            state->done = true;
        });
    }

    // Shared with the telling, which may run after this is gone.
    struct State {
        std::atomic<bool> done { false };
        std::atomic<bool> programEnds { false };
    };

    TakePlaces fPlaces;
    QString fVoiceFolder;
    std::function<void(const UnfinishedTakes::Result&)> fShown;
    std::atomic<bool> fStop { false };
    std::shared_ptr<State> fState = std::make_shared<State>();
    std::thread fThread;
};

} // namespace

UnfinishedTakes::Result UnfinishedTakes::recover()
{
    return recover(TakePlaces::current());
}

UnfinishedTakes::Result UnfinishedTakes::recover(const TakePlaces& places)
{
    return recoverUntil(places, nullptr);
}

QString UnfinishedTakes::message(const Result& result)
{
    QStringList parts;
    // A take finished under its own name is recovered as much as one put in beside it.
    const QStringList putIn = result.recovered + result.finished;
    if (!putIn.isEmpty())
        parts << counted(putIn.size(),
            "A recording that was not finished when a program ended has been recovered into %1.",
            "%1 recordings that were not finished when a program ended have been recovered into %2.")
                     .arg(foldersOf(putIn));
    if (!result.damaged.isEmpty())
        parts << counted(result.damaged.size(),
            "A recording could not be repaired; what it held is kept as it was, named \"(damaged)\", in %1.",
            "%1 recordings could not be repaired; what they held is kept as it was, named \"(damaged)\", in "
            "%2.")
                     .arg(foldersOf(result.damaged));
    if (!result.left.isEmpty())
        parts << counted(result.left.size(),
            "A recording could not be recovered yet (%1); it is kept for the next start.",
            "%1 recordings could not be recovered yet (%2); they are kept for the next start.")
                     .arg(result.left.first());
    if (!result.unwritable.isEmpty())
        parts << counted(result.unwritable.size(),
            "A recording could not be put into its folder, which cannot be written (%1); it is kept in %2, "
            "and the first start that finds the folder writable puts it in.",
            "%1 recordings could not be put into their folder, which cannot be written (%2); they are kept "
            "in %3, and the first start that finds the folder writable puts them in.")
                     .arg(result.unwritable.first(), foldersOf(result.unwritableIn));
    if (!result.stuck.isEmpty())
        parts << counted(result.stuck.size(),
            "A recording could not be recovered (%1), and a later start cannot mend that either; it is kept "
            "in %2.",
            "%1 recordings could not be recovered (%2), and a later start cannot mend that either; they are "
            "kept in %3.")
                     .arg(result.stuck.first(), foldersOf(result.stuckIn));
    if (!result.anotherMachines.isEmpty())
        parts << translate("Recordings that were not finished on another computer (or before this system was "
                           "installed anew) wait in %1. A program on that computer may still be recording "
                           "into them; once nothing has changed in them for a day, the next start puts them "
                           "into your voice-message folder.")
                     .arg(foldersOf(result.anotherMachines));
    if (!result.hidden.isEmpty())
        parts << translate("Recordings that were not finished when a program ended may be hidden in %1 (the "
                           "names start with a dot); their disk cannot show that they are recordings of "
                           "this program, so they were left as they are: open them to listen, and keep "
                           "what is yours.")
                     .arg(result.hidden.mid(0, kFoldersNamed).join(QStringLiteral(", ")));
    if (!result.elsewhere.isEmpty())
        parts << translate("Recordings that an earlier version of the program kept in %1 were not put into "
                           "your voice-message folder, since that folder may be shared with other computers "
                           "or synced: open it to look at them, and move what is yours where you want it.")
                     .arg(result.elsewhere.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("\n\n"));
}

QString UnfinishedTakes::folderToShow(const Result& result)
{
    const QString first = !result.recovered.isEmpty() ? result.recovered.first()
        : !result.finished.isEmpty()                  ? result.finished.first()
        : !result.damaged.isEmpty()                   ? result.damaged.first()
                                                      : QString();
    return first.isEmpty() ? QString() : QFileInfo(first).absolutePath();
}

bool UnfinishedTakes::changedFiles(const Result& result)
{
    return !result.recovered.isEmpty() || !result.finished.isEmpty() || !result.damaged.isEmpty()
        || !result.removed.isEmpty();
}

std::unique_ptr<UnfinishedTakes::Beside> UnfinishedTakes::recoverBesideWindow(
    std::function<void(const Result&)> shown)
{
    auto recovery = std::make_unique<RecoveryThread>(TakePlaces::current(), std::move(shown));
    recovery->start();
    return recovery;
}

namespace {

// Starts a recovery once the window it watches has been painted (when control is back in the
// event loop after that paint), or after a few seconds without a paint. Lives on the main thread
// and goes with the recovery.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget* window, RecoveryThread* recovery)
        : fRecovery(recovery)
    {
        window->installEventFilter(this);
        QTimer::singleShot(kLongestWait, this, [this] { fRecovery->start(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { fRecovery->start(); });
        }
        return false;
    }

private:
    static constexpr std::chrono::milliseconds kLongestWait { 3000 };
    RecoveryThread* fRecovery;
};

// The recovery with the watcher that starts it: the watcher goes first.
class RecoveryAfterPaint final : public UnfinishedTakes::Beside {
public:
    RecoveryAfterPaint(QWidget* window, std::function<void(const UnfinishedTakes::Result&)> shown)
        : fRecovery(TakePlaces::current(), std::move(shown))
        , fStarter(std::make_unique<AfterFirstPaint>(window, &fRecovery))
    {
    }
    bool isDone() const override { return fRecovery.isDone(); }

private:
    RecoveryThread fRecovery;
    std::unique_ptr<AfterFirstPaint> fStarter;
};

} // namespace

std::unique_ptr<UnfinishedTakes::Beside> UnfinishedTakes::recoverAfterFirstPaint(
    QWidget* window, std::function<void(const Result&)> shown)
{
    return std::make_unique<RecoveryAfterPaint>(window, std::move(shown));
}

} // namespace tellora
