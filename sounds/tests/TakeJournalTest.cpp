#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "platform/files/InProgressFile.h"
#include "sounds/PcmTakeCopy.h"
#include "sounds/StoredFileReservation.h"
#include "sounds/TakeJournal.h"
#include "sounds/TakeLeftovers.h"
#include "sounds/TakeRecord.h"
#include "sounds/UnfinishedTakes.h"
#include "testing/ExternalProgram.h"
#include "testing/Ffprobe.h"
#include "testing/RiffBuilder.h"
#include "testing/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <sys/stat.h>

// The take journal's parts on files the tests make: names reserved for takes, records a live
// process holds, the PCM of a take whose writer died, and what a later start recovers.

using namespace tellora;
namespace fs = std::filesystem;
using testing_support::TestEnvironment;

namespace {

QString scratch(const char* hint)
{
    return QString::fromStdString(TestEnvironment::makeScratchDir(hint).string());
}

void touch(const QString& path, const QByteArray& bytes = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A WAV file as the recorder leaves it when its program is killed: the header written at the
// start with sizes that lag behind the audio (here: none at all), then the samples.
fs::path killedCapture(const fs::path& folder, double seconds)
{
    const fs::path file = folder / "message.wav";
    testing_support::writePcmWav(file, 22050, 1, testing_support::sineSamples(440.0, 22050, seconds, 8000.0));
    auto bytes = testing_support::readFileBytes(file);
    // RIFF and data sizes as a writer that never got to complete the header left them.
    for (std::size_t at : { std::size_t(4), std::size_t(40) })
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = 0;
    testing_support::writeFileBytes(file, bytes);
    return file;
}

double seconds(const QString& file)
{
    const auto result = testing_support::ffprobe(file.toStdString());
    if (!result || result->exitCode != 0)
        return -1;
    return std::stod(result->formatValue("duration"));
}

} // namespace

// A taken name gives way to the next free one of its family; the reserved file is made on the
// spot, so nobody else is handed it. A file the caller made for the take in the private working
// folder is the take's own; an empty file anywhere else is somebody's.
TEST(StoredFileReservationTest, ATakenNameGivesWayToTheNextOfItsFamily)
{
    const QString folder = scratch("reserve");
    struct Case {
        const char* wanted;
        std::vector<const char*> present;
        const char* reserved;
    };
    for (const Case& c : {
             Case { "message.wma", {}, "message.wma" },
             Case { "message.wma", { "message.wma" }, "message1.wma" },
             Case { "message7.wma", { "message7.wma" }, "message8.wma" },
             Case { "message7.wma", { "message7.wma", "message8.wma" }, "message9.wma" },
             Case { "talk.wav", { "talk.wav" }, "talk1.wav" },
             Case { "Talk.zav.wma", { "Talk.zav.wma" }, "Talk.1.zav.wma" },
             Case { "empty.wma", { "empty.wma" }, "empty1.wma" },
         }) {
        SCOPED_TRACE(c.wanted);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const char* name : c.present)
            touch(folder + u'/' + QLatin1String(name),
                QByteArray(name == std::string("empty.wma") ? "" : "user's"));
        const IFileInfoPtr wanted = FileInfo::create(folder + u'/' + QLatin1String(c.wanted));
        const StoredFileReservation r = StoredFileReservation::reserve(wanted, wanted);
        EXPECT_EQ(r.file->Name().toStdString(), c.reserved);
        EXPECT_TRUE(r.madeByTake);
        EXPECT_TRUE(r.file->Exists());
        EXPECT_EQ(r.file->Length(), 0);
        // A writer that fills the file in place (the MP3 encoder) keeps the mode it finds: that
        // of any new file of the user's.
        struct stat st { };
        ASSERT_EQ(::stat(r.file->FullName().toLocal8Bit().constData(), &st), 0);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        for (const char* name : c.present)
            EXPECT_TRUE(QFile::exists(folder + u'/' + QLatin1String(name)));
    }

    const IFileInfoPtr made = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora\\Word"), QStringLiteral("message"), QStringLiteral(".wma"));
    const StoredFileReservation own = StoredFileReservation::reserve(made, made);
    EXPECT_TRUE(own.file->equals(made)) << "the caller's own working name is used as it is";
    EXPECT_FALSE(own.madeByTake);
}

// A record is the take's while its program lives: nobody else adopts it. Once the program is
// gone (here: the record let go without being finished) a later start adopts it, once.
TEST(TakeRecordTest, ARecordIsAdoptedOnlyOnceItsProgramHasLetGo)
{
    TakeNote note;
    note.stored = QStringLiteral("/somewhere/message.wma");
    note.capture = QStringLiteral("/somewhere/else/message.wav");
    std::unique_ptr<TakeRecord> live = TakeRecord::begin(note);
    ASSERT_TRUE(live);
    EXPECT_EQ(TakeRecord::adopt(live->folder()), nullptr) << "a live take is left alone";
    const QString folder = live->folder();
    live.reset();
    std::unique_ptr<TakeRecord> adopted = TakeRecord::adopt(folder);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->note().stored, note.stored);
    EXPECT_EQ(adopted->note().capture, note.capture);
    EXPECT_EQ(TakeRecord::adopt(folder), nullptr) << "nor is one another start has adopted";
    adopted->finish();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The PCM of a take whose writer died before it completed the header is the audio up to the end
// of the file, in whole frames, put into a WAV any reader takes, with room for a title.
TEST(PcmTakeCopyTest, ACaptureCutByAKillIsCopiedWithTheSizesOfItsAudio)
{
    const fs::path folder = TestEnvironment::makeScratchDir("pcm");
    const fs::path capture = killedCapture(folder, 1.5);
    // A torn last frame: one byte of a sample that was never finished.
    {
        auto bytes = testing_support::readFileBytes(capture);
        bytes.push_back(0x11);
        testing_support::writeFileBytes(capture, bytes);
    }
    const QString copy = QString::fromStdString((folder / "copy.wav").string());
    QString error;
    ASSERT_TRUE(copyPcmTake(QString::fromStdString(capture.string()), copy, false, &error))
        << error.toStdString();
    EXPECT_NEAR(seconds(copy), 1.5, 0.001);
    const auto sox = testing_support::runProgram({ "soxi", "-D", copy.toStdString() });
    ASSERT_EQ(sox.exitCode, 0) << sox.err;
    EXPECT_NEAR(std::stod(sox.out), 1.5, 0.001);
    EXPECT_FALSE(copyPcmTake(QString::fromStdString(capture.string()), copy, false, &error))
        << "a file that is there is replaced only when asked";
    const QString none = QString::fromStdString((folder / "none.wav").string());
    touch(none, "RIFF\0\0\0\0WAVE");
    EXPECT_EQ(pcmTakeBytes(none), 0u);
    EXPECT_FALSE(copyPcmTake(none, copy + QStringLiteral("2"), false, &error));
}

// What a later start finds: a take whose program died is put beside the name it was to have, as
// "(recovered)", in the folder it was to be stored in or, when that was a working folder of ours,
// in the voice-message folder; its record, its working files and its empty reservation go.
// Nothing recorded leaves nothing; a take that cannot be put anywhere stays for the next start.
TEST(UnfinishedTakesTest, ATakeIsRecoveredBesideItsNameOrIntoTheVoiceFolder)
{
    AppProps::createInstance(QString::fromLatin1(AppProps::kMainModule));
    const QString voice = scratch("voice");
    AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    const QString userFolder = scratch("talks");
    const QString working = SystemInfo::getWorkingDir(QStringLiteral("Tellora\\Word"))->FullName();
    struct Case {
        const char* what;
        QString storedFolder;
        bool recorded;
        QString expected; // empty: nothing recovered
    };
    for (const Case& c : {
             Case { "a take of the user's folder", userFolder, true,
                 userFolder + QStringLiteral("/message7 (recovered).wav") },
             Case { "a take of an office program", working, true,
                 voice + QStringLiteral("/message7 (recovered).wav") },
             Case { "a take that recorded nothing", userFolder, false, QString() },
         }) {
        SCOPED_TRACE(c.what);
        const QString stored = c.storedFolder + QStringLiteral("/message7.wma");
        touch(stored); // the take's reservation
        TakeNote note;
        note.stored = stored;
        note.storedMadeByTake = true;
        {
            std::unique_ptr<TakeRecord> record = TakeRecord::begin(note);
            const IFileInfoPtr capture
                = record->newWorkingFile(QStringLiteral("message7"), QStringLiteral(".wav"));
            if (c.recorded)
                fs::copy_file(killedCapture(TestEnvironment::makeScratchDir("capture"), 2.0),
                    capture->FullName().toStdString(), fs::copy_options::overwrite_existing);
            note.capture = capture->FullName();
            record->update(note);
        } // the program dies with the take running
        const UnfinishedTakes::Result result = UnfinishedTakes::recover();
        EXPECT_TRUE(result.left.isEmpty()) << result.left.join(u',').toStdString();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(result.recovered.isEmpty());
        } else {
            ASSERT_EQ(result.recovered, QStringList { c.expected });
            EXPECT_NEAR(seconds(c.expected), 2.0, 0.001);
            EXPECT_FALSE(UnfinishedTakes::message(result).isEmpty());
            QFile::remove(c.expected);
        }
        EXPECT_FALSE(QFile::exists(stored)) << "the empty reservation goes";
        EXPECT_TRUE(
            QDir(TakeJournal::takesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

// What killed copies, saves and takes left in the voice-message folder goes at the next start:
// working files of ours whose writer is gone. A working file some process writes now, the part
// of a take that waits for a later start, and a hidden file of the user's stay.
TEST(TakeLeftoversTest, WorkingFilesNobodyWritesAnyMoreGoAtTheNextStart)
{
    const QString voice = scratch("leftovers");
    touch(voice + QStringLiteral("/message7.wma"), "the user's take");
    touch(voice + QStringLiteral("/.message7.wma.copy-1f2e"), "a copy cut by a kill");
    touch(voice + QStringLiteral("/.message8.wma.Ab3xZ9"), "a take's part that waits");
    touch(voice + QStringLiteral("/.photo.jpg.Qw12Er"), "a turn cut by a kill");
    touch(voice + QStringLiteral("/.notes.backup"), "the user's own hidden file");
    auto live = platform::files::InProgressFile::createBeside(
        QFile::encodeName(voice + QStringLiteral("/message9.wma")).toStdString());
    const QString waiting = voice + QStringLiteral("/.message8.wma.Ab3xZ9");

    const QStringList removed = TakeLeftovers::removeAbandoned(voice, { waiting });
    EXPECT_EQ(removed,
        QStringList({ voice + QStringLiteral("/.message7.wma.copy-1f2e"),
            voice + QStringLiteral("/.photo.jpg.Qw12Er") }));
    for (const QString& stays : { QStringLiteral("/message7.wma"), QStringLiteral("/.message8.wma.Ab3xZ9"),
             QStringLiteral("/.notes.backup") })
        EXPECT_TRUE(QFile::exists(voice + stays)) << stays.toStdString();
    EXPECT_TRUE(QFile::exists(QFile::decodeName(live.path().c_str()))) << "a file being written stays";
    live.remove();
}
