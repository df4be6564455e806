#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/SharedCodeVariant.h"
#include "common/SystemInfo.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundStore.h"
#include "sounds/takes/TakeJournal.h"
#include "sounds/takes/UnfinishedTakes.h"
#include "testing/Ffprobe.h"

#include <QDir>
#include <QFileInfo>

// A take inside an office program whose store (the document, the mail) takes it, or refuses it, at
// the take's end, over the fake component. The office program's working folder goes when it ends,
// and the journal lets go of the takes of documents once the user was asked about them: whatever
// the store did, the take is then in exactly one place the user keeps sounds in, or in the
// document, and no start puts it in twice.

using namespace tellora;

namespace {

// What the office store does with the take at save.
enum class StoreDoes {
    // Takes it into the document.
    TakesIt,
    // Refuses it and moves its file into the voice-message folder, telling where.
    RefusesAndKeepsIt,
    // Refuses it and cannot move it anywhere: its file stays in the working folder.
    RefusesAndLeavesIt,
};

class OfficeStore final : public SoundStore {
public:
    OfficeStore(StoreDoes does, QString voice)
        : fDoes(does)
        , fVoice(std::move(voice))
    {
    }

    void save(const ISoundTrackPtr& sound) override
    {
        if (fDoes == StoreDoes::TakesIt)
            return;
        if (fDoes == StoreDoes::RefusesAndKeepsIt) {
            const QString kept = fVoice + u'/' + sound->getClassification()->Name();
            if (QFile::rename(sound->getClassification()->FullName(), kept))
                sound->setClassification(FileInfo::create(kept));
        }
        throw Exception(QStringLiteral("The document takes no comment here."));
    }

private:
    StoreDoes fDoes;
    QString fVoice;
};

class TakeRefusedByStoreTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        QDir(TakeJournal::takesFolder()).removeRecursively();
        setSharedCodeVariant(SharedCodeVariant::AddIn);
        AppProps::createInstance(QStringLiteral("mso-word"));
        voice = QString::fromStdString(testing_support::TestEnvironment::makeScratchDir("voice").string());
        AppProps::setMurmexNotesDirectory(DirectoryInfo::create(voice));
    }

    void TearDown() override
    {
        TakeJournal::dropStoredTakes();
        setSharedCodeVariant(SharedCodeVariant::MainProgram);
        SoundLayerTest::TearDown();
    }

    static SoundMgr& manager() { return SoundMgr::getInstance(); }

    // Records a take of a second into a working file of the office program's, stored by store,
    // and waits until the manager is idle with every event of the fake delivered.
    ISoundTrackPtr recordInto(SoundTrackFactory& factory)
    {
        RecordingOptions* options = manager().getRecordingOptions();
        options->setRecMode(rmWav);
        options->setInstantRecording(true);
        fake()->setTakeSeconds(1.0);
        const IFileInfoPtr working = SystemInfo::getTemporaryFile(
            QStringLiteral("Tellora\\Word"), QStringLiteral("comment"), QStringLiteral(".wav"));
        const ISoundTrackPtr sound = factory.newSoundTrackForRecording(TGlob {}, working, nullptr);
        manager().doRecord(sound, false);
        EXPECT_TRUE(testing_support::processEventsUntil(
            [] { return manager().State() == SoundMgrRecording::instance(); }));
        manager().stop();
        EXPECT_TRUE(testing_support::processEventsUntil(
            [] { return manager().State() == SoundMgrIdle::instance(); }));
        fake()->waitForEvents(std::chrono::seconds(5));
        QCoreApplication::processEvents();
        return sound;
    }

    // The sound files of the voice folder.
    QStringList voiceSounds() const
    {
        QStringList sounds;
        for (const QFileInfo& file : QDir(voice).entryInfoList(QDir::Files | QDir::Hidden))
            if (file.size() > 0)
                sounds << file.absoluteFilePath();
        return sounds;
    }

    QString voice;
};

TEST_F(TakeRefusedByStoreTest, ATakeIsInTheDocumentOrInTheVoiceFolderOnceAfterTheOfficeProgramEnds)
{
    struct Case {
        const char* name;
        StoreDoes does;
        // The take ends up in the voice folder (else in the document alone).
        bool inVoiceFolder;
        // What the user reads names the journal, where the take waits for the next start.
        bool toldItWaits;
    };
    const Case cases[] = {
        { "taken into the document", StoreDoes::TakesIt, false, false },
        { "refused, kept by the store", StoreDoes::RefusesAndKeepsIt, true, false },
        { "refused, left in the working folder", StoreDoes::RefusesAndLeavesIt, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(voice).removeRecursively();
        QDir().mkpath(voice);
        reports.clear();
        SoundTrackFactory factory(std::make_shared<OfficeStore>(c.does, voice));
        const ISoundTrackPtr sound = recordInto(factory);

        const bool refused = c.does != StoreDoes::TakesIt;
        ASSERT_EQ(reports.size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_TRUE(reports[0].text.contains(QStringLiteral("takes no comment")))
                << reports[0].text.toStdString();
            EXPECT_EQ(reports[0].text.contains(TakeJournal::takesFolder()), c.toldItWaits)
                << reports[0].text.toStdString();
        }

        // The office program ends after the user was asked about every document, and empties its
        // working folder.
        TakeJournal::dropStoredTakes();
        const QString stored = sound->getClassification()->FullName();
        if (stored.startsWith(SystemInfo::getWorkingDir(QStringLiteral("Tellora"))->FullName() + u'/'))
            QFile::remove(stored);
        const UnfinishedTakes::Result first = UnfinishedTakes::recover();
        const QStringList sounds = voiceSounds();
        ASSERT_EQ(sounds.size(), c.inVoiceFolder ? 1 : 0) << sounds.join(u',').toStdString();
        if (c.inVoiceFolder) {
            const auto read = testing_support::ffprobe(sounds.front().toStdString());
            ASSERT_TRUE(read && read->exitCode == 0 && read->stream("audio")) << sounds.front().toStdString();
            EXPECT_NEAR(std::stod(read->formatValue("duration")), 1.0, 0.05) << sounds.front().toStdString();
        }
        EXPECT_TRUE(UnfinishedTakes::recover().recovered.isEmpty()) << "a take is put in once";
        EXPECT_TRUE(
            QDir(TakeJournal::takesFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << "a record is left: " << first.left.join(u',').toStdString();
    }
}

} // namespace
