#include "sounds/tests/TakeSurvivalFixture.h"

#include "platform/files/FileCalls.h"

#include <mutex>
#include <string>

// After Stop a take's audio is read only through the file the take holds, never by its name: its
// length, its conversion into its format and the PCM it is kept as when the conversion cannot be
// made. A sync tool renames an older copy over the take's working WAV in its record the moment
// the conversion's file is made there; the take is stored whole all the same, through the real
// recorder component.

using namespace take_survival;

namespace {

using platform::files::FileCall;
using platform::files::FileCallHook;

// The moment the file the take's conversion writes (named after the stored file's extension) is
// made in the journal: an older copy is written beside the take's working WAV and renamed over it,
// as rsync puts one back; with refuse, the conversion's file is refused as on a full disk.
class OlderCopyAtTheConversion final : public FileCallHook {
public:
    OlderCopyAtTheConversion(std::string extension, bool refuse, std::string olderBytes)
        : fExtension(std::move(extension))
        , fRefuse(refuse)
        , fOlderBytes(std::move(olderBytes))
        , fJournal(TakeJournal::takesFolder().toStdString() + '/')
    {
        platform::files::setFileCallHook(this);
    }
    ~OlderCopyAtTheConversion() override { platform::files::setFileCallHook(nullptr); }
    OlderCopyAtTheConversion(const OlderCopyAtTheConversion&) = delete;
    OlderCopyAtTheConversion& operator=(const OlderCopyAtTheConversion&) = delete;

    // The take's working WAV, from now on the one to put the older copy over.
    void arm(const std::string& working)
    {
        std::lock_guard guard(fLock);
        fWorking = working;
    }

    int before(FileCall call, const char* path) override
    {
        if (call != FileCall::Open || !path)
            return kMake;
        const std::string opened(path);
        std::lock_guard guard(fLock);
        if (fWorking.empty() || fPut || opened.rfind(fJournal, 0) != 0 || !opened.ends_with(fExtension))
            return kMake;
        fPut = putOlderCopy();
        return fRefuse ? ENOSPC : kMake;
    }

    bool put() const
    {
        std::lock_guard guard(fLock);
        return fPut;
    }

private:
    // Not through the seam: this is another program's doing.
    bool putOlderCopy() const
    {
        const std::string beside = fWorking + ".older";
        const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const bool written
            = ::write(fd, fOlderBytes.data(), fOlderBytes.size()) == static_cast<ssize_t>(fOlderBytes.size());
        ::close(fd);
        return written && ::rename(beside.c_str(), fWorking.c_str()) == 0;
    }

    const std::string fExtension;
    const bool fRefuse;
    const std::string fOlderBytes;
    const std::string fJournal;
    mutable std::mutex fLock;
    std::string fWorking;
    bool fPut = false;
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
        dir = testing_support::TestEnvironment::makeScratchDir("older-at-conversion");
        const QString voice = QString::fromStdString(dir.string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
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
        EXPECT_NEAR(probe(sound->getClassification()).seconds, 4.0, 0.4) << "the take, not the older copy";
        EXPECT_EQ(namesIn(voice), std::vector<std::string> { c.stored });
        EXPECT_TRUE(recordsLeft().empty()) << recordsLeft().front();
    }
}
