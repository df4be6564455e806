#include "sounds/tests/SoundLayerFixture.h"

#include "common/WindowMessageEvent.h"
#include "sounds/AbstractPlaylist.h"
#include "sounds/AutoPlayer.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrack.h"
#include "testing/RiffBuilder.h"

#include <QElapsedTimer>
#include <QWidget>

// The auto-player with the real sound manager over the fake component: the test ends each
// playback as the component would, and a host window steps its playlist on ACTION_NEXT.

using namespace tellora;
using testing_support::processEventsUntil;

namespace {

// A host window: keeps the auto-player, steps on the posted action and hands it the manager's
// state changes, as the main window does.
class Host : public QWidget, public IAutoPlayHost {
public:
    IPlaylistPtr playList;
    AutoPlayer* manager = nullptr;
    std::vector<int> selections; // every index selected by a step

    IPlaylistPtr getPlayList() override { return playList; }
    QWidget* getForm() override { return this; }
    AutoPlayer* getAutoPlayManager() override { return manager; }
    void setAutoPlayManager(AutoPlayer* value) override { manager = value; }
    void onState(SoundMgrState* state)
    {
        if (manager)
            manager->onStateChanged(state);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Type(WM_EXECUTE_ACTION)
            && static_cast<WindowMessageEvent*>(e)->WParam() == ACTION_NEXT) {
            playList->next();
            selections.push_back(playList->getSelectedIndex());
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

class AutoPlayerTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        host.playList = list;
        list->setAutoPlay(false);
        SoundMgr::getInstance().StateChangedHandler().addListener(&host, &Host::onState);
    }
    void TearDown() override
    {
        SoundMgr::getInstance().StateChangedHandler().removeListener(&host, &Host::onState);
        if (host.manager)
            host.manager->release();
        QCoreApplication::processEvents();
        SoundLayerTest::TearDown();
    }

    ISoundTrackPtr fileSound(const QString& name)
    {
        testing_support::writePcmWav(
            (dir + "/" + name).toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 0.3));
        ISoundTrackPtr sound = SoundMgr::getInstance().getTrackFactory()->newSoundTrack(
            TGlob {}, FileInfo::create(dir + "/" + name), nullptr);
        sound->setDuration(0.3);
        return sound;
    }
    static ISoundTrackPtr silentItem() { return SoundTrack::create(TGlob {}, nullptr, nullptr, true); }

    // Waits until the manager plays sound, then ends that playback as the component does.
    bool playThrough(const ISoundTrackPtr& sound)
    {
        SoundMgr& m = SoundMgr::getInstance();
        if (!processEventsUntil(
                [&] { return m.State() == SoundMgrPlaying::instance() && m.Sound() == sound; }))
            return false;
        fake()->raisePlaybackCompleted(false);
        return true;
    }

    std::shared_ptr<AbstractPlaylist> list = std::make_shared<AbstractPlaylist>();
    Host host;
    int stopped = 0;
    TNotifyEvent onStopped = [this](QObject* sender) {
        EXPECT_EQ(sender, nullptr);
        ++stopped;
    };
};

TEST_F(AutoPlayerTest, PlaysEverySoundInTurnAndEndsOnceAfterTheLast)
{
    const ISoundTrackPtr sounds[] = { fileSound("one.wav"), fileSound("two.wav"), fileSound("three.wav") };
    for (const auto& s : sounds)
        list->Add(s);
    QPointer<AutoPlayer> player = AutoPlayer::start(&host, 20, onStopped);
    ASSERT_TRUE(player);
    EXPECT_EQ(host.manager, player.data());
    for (const auto& s : sounds)
        ASSERT_TRUE(playThrough(s)) << s->getClassification()->Name().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return stopped > 0; }));
    EXPECT_EQ(host.selections, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(host.manager, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return player.isNull(); })) << "an ended auto-player deletes itself";
    EXPECT_EQ(list->SelectedItemChangedHandler().count(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(reports.empty()) << reports.front().text.toStdString();
}

TEST_F(AutoPlayerTest, AnItemWithoutFileStaysSelectedForTheMinimumTimeThenIsSkipped)
{
    const ISoundTrackPtr first = fileSound("first.wav");
    const ISoundTrackPtr last = fileSound("last.wav");
    list->Add(first);
    list->Add(silentItem());
    list->Add(last);
    constexpr int kMinimum = 400;
    QPointer<AutoPlayer> player = AutoPlayer::start(&host, kMinimum, onStopped);
    ASSERT_TRUE(player);
    ASSERT_TRUE(playThrough(first));
    ASSERT_TRUE(processEventsUntil([&] { return list->getSelectedIndex() == 1; }));
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(processEventsUntil([&] { return list->getSelectedIndex() == 2; }));
    // The step is asked for once the minimum time has passed, less the 100 ms the auto-player
    // allows for the step to arrive.
    EXPECT_GE(shown.elapsed(), kMinimum - 100);
    ASSERT_TRUE(playThrough(last));
    ASSERT_TRUE(processEventsUntil([&] { return stopped == 1; }));
    EXPECT_EQ(host.selections, (std::vector<int> { 1, 2 }));
}

TEST_F(AutoPlayerTest, StartingARecordingEndsAutoPlay)
{
    list->Add(silentItem());
    list->Add(fileSound("later.wav"));
    QPointer<AutoPlayer> player = AutoPlayer::start(&host, 60000, onStopped);
    ASSERT_TRUE(player);
    const ISoundTrackPtr take = SoundMgr::getInstance().getTrackFactory()->newSoundTrackForRecording(
        TGlob {}, FileInfo::create(dir + "/take.wav"), nullptr);
    SoundMgr::getInstance().doRecord(take, false);
    ASSERT_TRUE(processEventsUntil([&] { return stopped == 1; }));
    EXPECT_EQ(host.manager, nullptr);
    EXPECT_TRUE(host.selections.empty());
    SoundMgr::getInstance().stop();
}

TEST_F(AutoPlayerTest, NoPlaylistRaisesAndNoSelectionEndsAtOnce)
{
    host.playList = nullptr;
    try {
        AutoPlayer::start(&host, 1000, onStopped);
        FAIL() << "no exception";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.message(), "Unable to invoke autoplay - no playlist");
    }
    EXPECT_EQ(host.manager, nullptr);

    host.playList = list; // empty: nothing selected
    EXPECT_TRUE(AutoPlayer::start(&host, 1000, onStopped).isNull());
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(host.manager, nullptr);
    EXPECT_EQ(list->SelectedItemChangedHandler().count(), 0u);
}

// The step after the last item would wrap to the first one (or go nowhere with a single item),
// so an item without a sound file at the end ends play all as a played sound does.
TEST_F(AutoPlayerTest, AnItemWithoutFileAtTheEndEndsAutoPlay)
{
    struct Case {
        const char* name;
        bool soundFirst;
    };
    for (const Case& c : { Case { "last of two", true }, Case { "the only one", false } }) {
        SCOPED_TRACE(c.name);
        list = std::make_shared<AbstractPlaylist>();
        list->setAutoPlay(false);
        host.playList = list;
        host.selections.clear();
        stopped = 0;
        const ISoundTrackPtr first = c.soundFirst ? fileSound("first.wav") : nullptr;
        if (first)
            list->Add(first);
        list->Add(silentItem());
        list->setSelectedIndex(0);
        QPointer<AutoPlayer> player = AutoPlayer::start(&host, 20, onStopped);
        if (first) {
            ASSERT_TRUE(player);
            ASSERT_TRUE(playThrough(first));
        }
        ASSERT_TRUE(processEventsUntil([&] { return stopped > 0; }));
        EXPECT_EQ(host.manager, nullptr);
        // Long enough for a wrapped step to have started the first sound again.
        processEventsUntil([] { return false; }, 300);
        EXPECT_EQ(stopped, 1);
        EXPECT_EQ(host.selections, first ? std::vector<int> { 1 } : std::vector<int> {});
        EXPECT_EQ(list->getSelectedIndex(), list->Count() - 1);
        EXPECT_EQ(SoundMgr::getInstance().State(), SoundMgrIdle::instance());
        EXPECT_EQ(list->SelectedItemChangedHandler().count(), 0u);
    }
}
