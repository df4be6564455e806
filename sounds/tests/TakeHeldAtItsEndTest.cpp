#include "sounds/tests/TakeSurvivalFixture.h"

#include "platform/files/FileCalls.h"
#include "platform/files/InProgressFile.h"
#include "testing/ReadOnlyFolder.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

// After Stop a take's audio is read only through the file the take holds, never by its name: its
// length, its conversion into its format and the PCM it is kept as when the conversion cannot be
// made; the WMA the recorder's writer wrote, its tags and its naming. A sync tool renames an older
// copy over the take's file in its record at a step of the take's end; the take is stored whole all
// the same, through the real recorder component.

using namespace take_survival;

namespace {

using platform::files::FileCall;
using platform::files::FileCallHook;

// Sets a hook for the whole process while it lives: the last member of the hook it sets, so that
// it is set once the hook is whole and let go first.
class HookSet {
public:
    explicit HookSet(FileCallHook* hook) { platform::files::setFileCallHook(hook); }
    ~HookSet() { platform::files::setFileCallHook(nullptr); }
    HookSet(const HookSet&) = delete;
    HookSet& operator=(const HookSet&) = delete;
};

// Another program (a sync tool) puts an older copy over a file of the take once, written beside it
// and renamed over it as rsync puts one back, at the file call its subclass picks; not through the
// seam.
class OlderCopyOverTheTakesFile : public FileCallHook {
public:
    // The file to put the older copy over, from now on.
    void arm(const std::string& file)
    {
        std::lock_guard guard(fLock);
        fFile = file;
    }

    bool put() const
    {
        std::lock_guard guard(fLock);
        return fPut;
    }

protected:
    explicit OlderCopyOverTheTakesFile(std::string olderBytes)
        : fOlderBytes(std::move(olderBytes))
    {
    }

    // Once armed, and the first time moment says so of the armed file: the older copy is put over
    // it. Whether it was this time.
    bool putOnceAt(const std::function<bool(const std::string& file)>& moment)
    {
        std::lock_guard guard(fLock);
        if (fFile.empty() || fStruck || !moment(fFile))
            return false;
        fStruck = true;
        const std::string beside = fFile + ".older";
        const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return true;
        const bool written
            = ::write(fd, fOlderBytes.data(), fOlderBytes.size()) == static_cast<ssize_t>(fOlderBytes.size());
        ::close(fd);
        fPut = written && ::rename(beside.c_str(), fFile.c_str()) == 0;
        return true;
    }

private:
    const std::string fOlderBytes;
    mutable std::mutex fLock;
    std::string fFile;
    bool fStruck = false;
    bool fPut = false;
};

// The moment the file the take's conversion writes (named after the stored file's extension) is
// made in the journal: the older copy is put over the take's working WAV; with refuse, the
// conversion's file is refused as on a full disk.
class OlderCopyAtTheConversion final : public OlderCopyOverTheTakesFile {
public:
    OlderCopyAtTheConversion(std::string extension, bool refuse, std::string olderBytes)
        : OlderCopyOverTheTakesFile(std::move(olderBytes))
        , fExtension(std::move(extension))
        , fRefuse(refuse)
        , fJournal(TakeJournal::takesFolder().toStdString() + '/')
    {
    }

    int before(FileCall call, const char* path) override
    {
        if (call != FileCall::Open || !path)
            return kMake;
        const std::string opened(path);
        const bool struck = putOnceAt([&](const std::string&) {
            return opened.rfind(fJournal, 0) == 0 && opened.ends_with(fExtension);
        });
        return struck && fRefuse ? ENOSPC : kMake;
    }

private:
    const std::string fExtension;
    const bool fRefuse;
    const std::string fJournal;
    const HookSet fSet { this };
};

// The WMA writer's take: once the writer has named its file (the armed one), the older copy is put
// over it at the first file call of the take's end whose path begins with `where` (the journal:
// the end's first step there; the stored file's name: the take's naming).
class OlderCopyAtTheWritersEnd final : public OlderCopyOverTheTakesFile {
public:
    OlderCopyAtTheWritersEnd(std::string where, std::string olderBytes)
        : OlderCopyOverTheTakesFile(std::move(olderBytes))
        , fWhere(std::move(where))
    {
    }

    int before(FileCall, const char* path) override
    {
        if (!path || std::string(path).rfind(fWhere, 0) != 0)
            return kMake;
        putOnceAt([](const std::string& named) {
            struct stat st { };
            return ::lstat(named.c_str(), &st) == 0;
        });
        return kMake;
    }

private:
    const std::string fWhere;
    const HookSet fSet { this };
};

} // namespace

TEST_F(TakeSurvival, AnOlderCopyPutOverTheTakesFileAtItsConversionIsNeitherConvertedNorStored)
{
    struct Case {
        const char* what;
        TAudioFormat format;
        const char* conversion; // the extension of the file the conversion writes
        bool refused;
        const char* stored;
        bool told;
    };
    const Case cases[] = {
        { "converted into MP3", tafMp3, ".mp3", false, "message.mp3", false },
        { "converted into WMA", tafWma, ".wma", false, "message.wma", false },
        { "the MP3 cannot be made: kept as PCM", tafMp3, ".mp3", true, "message.wav", true },
    };
    const std::string older = olderCopyBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString voice = useFreshVoiceFolder("older-at-conversion");
        reports.clear();
        OlderCopyAtTheConversion sync(c.conversion, c.refused, older);
        const ISoundTrackPtr sound = recordFromPlaylist(rmWav, c.format, 4.0, [&] {
            const QString working = captureOf(rmWav);
            ASSERT_FALSE(working.isEmpty()) << "the take's working WAV is in its record";
            sync.arm(QFile::encodeName(working).toStdString());
        });
        ASSERT_NE(sound, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sync.put()) << "the older copy was put over the working WAV";
        const QString said = QStringList(reports.begin(), reports.end()).join(u'|');
        if (c.told)
            EXPECT_TRUE(said.contains(QLatin1String(c.stored))) << said.toStdString();
        else
            EXPECT_TRUE(reports.empty()) << said.toStdString();
        EXPECT_EQ(sound->getClassification()->Name().toStdString(), c.stored);
        EXPECT_NEAR(secondsIn(sound->getClassification()), 4.0, 0.4) << "the take, not the older copy";
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { c.stored });
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}

// The WMA writer's file of a running take: in its record, or, unprotected, hidden beside its name
// in the voice folder. Empty while the writer has made none.
QString writersFileIn(const QString& folder)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(u'.')
            && platform::files::workingFileTarget(QFile::encodeName(name).toStdString()))
            return folder + u'/' + name;
    return {};
}

TEST_F(TakeSurvival, AnOlderCopyPutOverTheWmaWritersFileAtItsEndIsNeitherTaggedNorStored)
{
    struct Case {
        const char* what;
        bool unprotected; // the journal cannot be written: the take's files are hidden beside its name
        bool atTheNaming; // else at the end's first step in the journal
    };
    const Case cases[] = {
        { "as the take's end begins", false, false },
        { "as the take is given its name", false, true },
        { "unprotected, as the take is given its name", true, true },
    };
    const std::string older = olderCopyBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString voice = useFreshVoiceFolder("older-at-writers-end");
        reports.clear();
        QDir().mkpath(TakeJournal::takesFolder());
        std::optional<testing_support::ReadOnlyFolder> readOnly;
        if (c.unprotected)
            readOnly.emplace(TakeJournal::takesFolder().toStdString());
        const std::string where = c.atTheNaming ? (dir / "Shopping list.wma").string()
                                                : TakeJournal::takesFolder().toStdString() + '/';
        OlderCopyAtTheWritersEnd sync(where, older);
        const ISoundTrackPtr sound = recordFromPlaylist(rmWma, tafWma, 4.0, [&] {
            const QString part = writersFileIn(c.unprotected ? voice : theRecord());
            ASSERT_FALSE(part.isEmpty()) << "the writer's file is in the take's place";
            const std::string named = *platform::files::workingFileTarget(
                QFile::encodeName(QFileInfo(part).fileName()).toStdString());
            sync.arm(QFile::encodeName(QFileInfo(part).absolutePath()).toStdString() + '/' + named);
            manager().Sound()->setTitle(QStringLiteral("Shopping list"));
        });
        ASSERT_NE(sound, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sync.put()) << "the older copy was put over the writer's file";
        const QString said = QStringList(reports.begin(), reports.end()).join(u'|');
        EXPECT_TRUE(reports.empty()) << said.toStdString();
        EXPECT_EQ(sound->getClassification()->Name().toStdString(), "Shopping list.wma");
        const Probe stored = probe(sound->getClassification());
        EXPECT_EQ(stored.codec, "wmav2") << "the take, not the older copy";
        EXPECT_NEAR(stored.seconds, 4.0, 0.4) << "the take, not the older copy";
        EXPECT_EQ(stored.title, "Shopping list") << "the take tagged";
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { "Shopping list.wma" });
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}
