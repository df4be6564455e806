#pragma once

#include "sounds/tests/RealTakeFixture.h"

#include "common/AppProps.h"
#include "common/PosixFiles.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "platform/files/InProgressFile.h"
#include "platform/wmf/FfmpegLibrary.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/TakeLeftovers.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/BindMount.h"
#include "testing/ExternalProgram.h"
#include "testing/FatStick.h"
#include "testing/NoBirthFolder.h"
#include "testing/ReadOnlyFolder.h"
#include "testing/SmallTmpfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A take is never lost: not when another take wants its name, another process records into the
// same folder, its process is killed, its file is replaced under its name, its disk fills, or it
// cannot be written where it belongs. Takes run through the real recorder component from the
// file-backed microphone, from the folder playlist as the programs start them; a second program is
// the test helper take_child. Nothing of a take is in a voice folder before it is whole, and nothing
// of the journal ever is.

namespace take_survival {

using namespace sound_takes;

inline const QString kTakeChild = QStringLiteral(TELLORA_TAKE_CHILD);

// Every file of a folder with its bytes.
inline std::map<std::string, std::string> contentsOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        QFile file(QString::fromStdString(entry.path().string()));
        if (entry.is_regular_file() && file.open(QIODevice::ReadOnly))
            files[entry.path().filename().string()] = file.readAll().toStdString();
    }
    return files;
}

// A short sound of the file's own format, written by ffmpeg as other programs write them.
inline void writeSoundFile(const fs::path& file)
{
    const auto made = testing_support::runProgram({ "ffmpeg", "-v", "error", "-f", "lavfi", "-i",
        "sine=f=330:d=0.4", "-ar", "22050", "-ac", "1", file.string() });
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

inline std::vector<std::string> namesIn(const QString& folder)
{
    std::vector<std::string> names;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        names.push_back(name.toStdString());
    return names;
}

// The bytes of an older copy of a take's file, as a sync tool puts one back: a second of another
// sound, as a WAV file.
inline std::string olderCopyBytes()
{
    const fs::path file = testing_support::TestEnvironment::makeScratchDir("older") / "older.wav";
    testing_support::writePcmWav(file, 22050, 1, testing_support::sineSamples(220.0, 22050, 1.0, 5000.0));
    const testing_support::Bytes bytes = testing_support::readFileBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

// Fills the file system of folder, as another program writing there does, until at most `room`
// bytes are left; false when it could not. A take writing there meanwhile takes room between the
// look and the fill: the fill is tried again on what is left then.
inline bool fillLeaving(const fs::path& folder, unsigned long long room)
{
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool filled = false;
    for (int tries = 0; tries < 1000 && !filled; ++tries) {
        struct statvfs fs { };
        struct stat held { };
        if (::statvfs(folder.c_str(), &fs) != 0 || ::fstat(fd, &held) != 0)
            break;
        const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
        if (free <= room) {
            filled = true;
            break;
        }
        const int result = ::posix_fallocate(fd, held.st_size, static_cast<off_t>(free - room));
        if (result != 0 && result != ENOSPC)
            break;
    }
    ::close(fd);
    return filled;
}

class TakeSurvival : public SoundMgrEndToEnd {
protected:
    void SetUp() override
    {
        SoundMgrEndToEnd::SetUp();
        // Takes an earlier case of this process left for a next start are not this case's.
        QDir(TakeJournal::takesFolder()).removeRecursively();
        AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(QString::fromStdString(dir.string())));
    }

    // Starts a take from a playlist of the folder, as Record does, with a microphone that speaks
    // for a little longer than `seconds`.
    ISoundTrackPtr startFromPlaylist(TRecorderMode mode, TAudioFormat format, double seconds)
    {
        AppProps::setPreferredAudioFormat(QStringLiteral("default"), format);
        useMicrophone(mode, seconds);
        RecordingOptions* options = manager().getRecordingOptions();
        EXPECT_NE(options, nullptr);
        if (!options)
            return nullptr;
        options->setRecMode(mode);
        options->setInstantRecording(true);
        DirectoryPlayList playlist(DirectoryInfo::create(QString::fromStdString(dir.string())));
        recordAsked = std::chrono::steady_clock::now();
        playlist.doRecord(false);
        return manager().Sound();
    }

    // Records a take of about `seconds` from a playlist of the folder, as Record does; midway runs
    // once when half of it is recorded.
    ISoundTrackPtr recordFromPlaylist(
        TRecorderMode mode, TAudioFormat format, double seconds, const std::function<void()>& midway = {})
    {
        const ISoundTrackPtr sound = startFromPlaylist(mode, format, seconds);
        if (!sound)
            return nullptr;
        bool halfway = !midway;
        EXPECT_TRUE(processEventsUntil([&] {
            if (manager().State() != SoundMgrRecording::instance())
                return manager().State()->isIdle();
            if (!halfway && manager().getPosition() >= seconds / 2) {
                halfway = true;
                midway();
            }
            return manager().getPosition() >= seconds;
        })) << (reports.empty() ? std::string() : reports[0].toStdString());
        heldAtStop = manager().getPosition();
        manager().stop();
        EXPECT_TRUE(waitForIdle());
        return sound;
    }

    // take_child recording into the folder; started, and told to stop through stopFile. extra: its
    // further arguments (continue:<file>, comment:<file>).
    std::unique_ptr<QProcess> startChild(TRecorderMode mode, const char* format, QString& stored,
        const QString& libraryPath = {}, bool office = false, const QString& title = {},
        const QStringList& extra = {})
    {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Folders a test made read-only are read-only for the child too.
        child->setChildProcessModifier(testing_support::keepPermissionsBindingAfterExec);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!libraryPath.isEmpty())
            env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath);
        child->setProcessEnvironment(env);
        QStringList arguments { QString::fromStdString(dir.string()),
            mode == rmWav ? QStringLiteral("wav") : QStringLiteral("wma"), QString::fromLatin1(format),
            stopFile() };
        if (office)
            arguments << QStringLiteral("office");
        if (!title.isEmpty())
            arguments << QStringLiteral("title:") + title;
        if (childWrapper.isEmpty())
            child->start(kTakeChild, arguments + extra);
        else
            child->start(
                childWrapper.front(), childWrapper.mid(1) + QStringList { kTakeChild } + arguments + extra);
        // Messages the child showed before its take recorded a second come first.
        earlyReports.clear();
        QString line;
        const bool recording = processEventsUntil(
            [&] {
                child->waitForReadyRead(10);
                while (child->canReadLine()) {
                    line = QString::fromUtf8(child->readLine()).trimmed();
                    if (!line.startsWith(QLatin1String("report ")))
                        return true;
                    earlyReports << line.mid(7);
                }
                return child->state() == QProcess::NotRunning;
            },
            30000);
        EXPECT_TRUE(recording && line.startsWith(QLatin1String("recording "))) << line.toStdString();
        stored = line.mid(10);
        return child;
    }

    // A program (with its arguments) that startChild runs take_child under, as a sandbox or a
    // container runs a program of the suite; empty: none.
    QStringList childWrapper;

    // What the child said after it was told to stop: its reports and the file its take ended in.
    struct Ending {
        QStringList reports;
        QString stored;
    };
    Ending stopChildAndRead(QProcess& child)
    {
        stopChild(child);
        Ending ending;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n')) {
            if (line.startsWith(QLatin1String("report ")))
                ending.reports << line.mid(7);
            else if (line.startsWith(QLatin1String("stored ")))
                ending.stored = line.mid(7).trimmed();
        }
        return ending;
    }

    QString stopFile() const { return QString::fromStdString((dir.parent_path() / "stop-child").string()); }

    void stopChild(QProcess& child)
    {
        QFile(stopFile()).open(QIODevice::WriteOnly);
        EXPECT_TRUE(processEventsUntil([&] { return child.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(child.exitCode(), 0);
        QFile::remove(stopFile());
    }

    // A fresh voice folder for the case in `dir`, the suite's voice-message folder: its path.
    QString useFreshVoiceFolder(const char* hint)
    {
        dir = testing_support::TestEnvironment::makeScratchDir(hint);
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
        return voice;
    }

    // A fresh folder for the case in `dir`: on a FAT stick of its own, held by `stick`, or not.
    void useFreshFolder(const char* hint, bool onStick, std::optional<testing_support::FatStick>& stick)
    {
        if (!onStick) {
            dir = testing_support::TestEnvironment::makeScratchDir(hint);
            return;
        }
        stick.emplace(testing_support::TestEnvironment::makeScratchDir(hint) / "stick");
        ASSERT_TRUE(stick->mounted()) << stick->why();
        dir = stick->folder();
    }

    // The journal's records: its folders (the note of what the user was told of is no record).
    static std::vector<std::string> recordsLeft()
    {
        std::vector<std::string> records;
        for (const QString& name :
            QDir(TakeJournal::takesFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            records.push_back(name.toStdString());
        return records;
    }

    // The one record of the running take.
    static QString theRecord()
    {
        const std::vector<std::string> records = recordsLeft();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? QString()
                               : TakeJournal::takesFolder() + u'/' + QString::fromStdString(records.front());
    }

    // The file the recorder writes the running take into, in its record: the working WAV, or the
    // WMA its writer writes under a working name.
    static QString captureOf(TRecorderMode mode)
    {
        const QString record = theRecord();
        for (const QString& name : QDir(record).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const bool wav
                = name.endsWith(QLatin1String(".wav")) && !name.endsWith(QLatin1String(".trans.wav"));
            const bool wmaPart
                = name.startsWith(u'.') && platform::files::workingFileTarget(name.toStdString());
            if (mode == rmWav ? wav : wmaPart)
                return record + u'/' + name;
        }
        return {};
    }

    // Nothing of a take in a voice folder but the files it was stored as: no journal, no record,
    // no hidden working file.
    static void expectNothingButStoredFilesIn(const QString& folder)
    {
        for (const std::string& name : namesIn(folder))
            EXPECT_NE(name.front(), '.') << name << " lies in the voice folder";
    }

    // Removes the one record of the child's running take (as another machine's start over a synced
    // folder does), then kills the child: no note is left of the take.
    static void killWithoutItsRecord(QProcess& child)
    {
        const std::vector<std::string> records = recordsLeft();
        ASSERT_EQ(records.size(), 1u);
        ASSERT_TRUE(QDir(TakeJournal::takesFolder() + u'/' + QString::fromStdString(records.front()))
                        .removeRecursively());
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
    }

    // With the journal on a FAT stick, after the child's Record: a driver that keeps a renamed
    // folder's files keeps the take's record whole and the take protected, with nothing told; one
    // that loses them (as fusefat does) leaves no record that no start adopts, and the user is told
    // once at Record that the take is not protected.
    void expectARecordWholeOrTheTakeToldUnprotected()
    {
        const std::vector<std::string> records = recordsLeft();
        if (records.size() == 1
            && fs::exists(fs::path(TakeJournal::takesFolder().toStdString()) / records.front() / "origin")) {
            EXPECT_TRUE(earlyReports.isEmpty()) << earlyReports.join(u'|').toStdString();
            return;
        }
        EXPECT_TRUE(records.empty()) << "a record no start adopts: " << records.front();
        ASSERT_EQ(earlyReports.size(), 1);
        EXPECT_TRUE(earlyReports[0].contains(QLatin1String("not protected")))
            << earlyReports[0].toStdString();
    }

    // What the last child started said before its take ran.
    QStringList earlyReports;
};

} // namespace take_survival
