#include "sounds/tests/SoundLayerFixture.h"

#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/tests/TrayPageFakes.h"
#include "common/DirectoryInfo.h"
#include "common/RecorderWindowHooks.h"
#include "common/TGlob.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/IZavForm.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SimplePlayList.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "testing/RiffBuilder.h"

#include <QWidget>

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// The part of a recorder window the factories look at: its playlist.
using Dialog = tray_fakes::Host;

class PageFactoryTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        AbstractPageFactory::clearRegistry();
    }
    void TearDown() override
    {
        AbstractPageFactory::clearRegistry();
        SoundLayerTest::TearDown();
    }

    ISoundTrackPtr sound(const QString& name)
    {
        testing_support::writePcmWav(
            (dir + "/" + name).toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 1.0));
        return SoundMgr::getInstance().getTrackFactory()->newSoundTrack(
            TGlob {}, FileInfo::create(dir + "/" + name), nullptr);
    }

    QString best(Dialog& dialog)
    {
        AbstractPageFactory* factory = AbstractPageFactory::findBestPageFactory(dialog);
        return factory ? factory->className() : QStringLiteral("<none>");
    }
};

} // namespace

// Loading the library put its factories into the start-up: the module's hook registers the six.
TEST_F(PageFactoryTest, LoadedLibraryRegistersTheSixFactoriesThroughTheHook)
{
    createPageFactories();
    EXPECT_EQ(AbstractPageFactory::registeredCount(), 6);
}

// The window's best page: the folder page for a folder playlist, the menu page for any other,
// the recording page while a take is prepared or runs; the options page (4) never wins.
TEST_F(PageFactoryTest, PriorityRuleChoosesThePageForTheWindow)
{
    createRecorderWindowPageFactories();
    Dialog folder;
    folder.playList = std::make_shared<DirectoryPlayList>(DirectoryInfo::create(dir));
    Dialog single;
    single.playList = std::make_shared<SimplePlayList>(sound("one.wav"));

    EXPECT_EQ(best(folder), "DirectoryListPageFactory");
    EXPECT_EQ(best(single), "MenuPageFactory");

    // Selecting the one sound may have started its playback; a take begins from Idle.
    SoundMgr::getInstance().stop();
    ASSERT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }));
    // A take that starts at once, without the start signal.
    SoundMgr::getInstance().getRecordingOptions()->setInstantRecording(true);
    SoundMgr::getInstance().doRecord(SoundMgr::getInstance().getTrackFactory()->newSoundTrackForRecording(
                                         TGlob {}, FileInfo::create(dir + "/take.wma"), nullptr),
        false);
    ASSERT_TRUE(processEventsUntil([] {
        SoundMgrState* state = SoundMgr::getInstance().State();
        return state == SoundMgrRecording::instance() || state == SoundMgrPausingRecord::instance();
    }));
    EXPECT_EQ(best(folder), "RecordingPageFactory");
    EXPECT_EQ(best(single), "RecordingPageFactory");
    EXPECT_TRUE(AbstractPageFactory::showMatchingTrayPage(single));

    SoundMgr::getInstance().stop();
    ASSERT_TRUE(processEventsUntil([] { return SoundMgr::isIdleNow(); }));
    EXPECT_EQ(best(single), "MenuPageFactory");
}

TEST_F(PageFactoryTest, FactoriesAreFoundByClassNameIgnoringCase)
{
    createRecorderWindowPageFactories();
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {
        { "menupagefactory", "MenuPageFactory" },
        { "SKINPAGEFACTORY", "SkinPageFactory" },
        { "FotoPageFactory", nullptr },
        { "Mp3SettingsPageFactory", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        AbstractPageFactory* factory = AbstractPageFactory::getPageFactory(c.asked);
        if (c.found) {
            ASSERT_NE(factory, nullptr);
            EXPECT_EQ(factory->className(), c.found);
        } else
            EXPECT_EQ(factory, nullptr);
    }
}

// Equal priorities go to the factory registered first; an empty registry has no winner.
TEST_F(PageFactoryTest, TiesGoToTheFirstRegisteredAndAnEmptyRegistryHasNoWinner)
{
    Dialog dialog;
    EXPECT_EQ(AbstractPageFactory::findBestPageFactory(dialog), nullptr);
    EXPECT_FALSE(AbstractPageFactory::showMatchingTrayPage(dialog));

    struct Fixed : AbstractPageFactory {
        Fixed(const char* name, int priority)
            : fName(name)
            , fPriority(priority)
        {
        }
        QString className() const override { return fName; }
        int getShowPriority(IZavForm&) override { return fPriority; }
        QString fName;
        int fPriority;
    };
    AbstractPageFactory::registerFactory(std::make_unique<Fixed>("Zero", 0));
    EXPECT_EQ(best(dialog), "<none>");
    AbstractPageFactory::registerFactory(std::make_unique<Fixed>("First", 5));
    AbstractPageFactory::registerFactory(std::make_unique<Fixed>("Second", 5));
    EXPECT_EQ(best(dialog), "First");
    AbstractPageFactory::registerFactory(std::make_unique<Fixed>("Higher", 6));
    EXPECT_EQ(best(dialog), "Higher");
}
