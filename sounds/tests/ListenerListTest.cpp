/*
 * Checks ListenerList with two targets whose methods write tagged entries into one shared log, so
 * the order of the log shows which listeners were called and when.
 */
#include "sounds/tests/SoundMgrStatesFixture.h"

using namespace sound_mgr_states;

// Removing x's a from [x.a, y.a, x.a, x.b] leaves [y.a, x.a, x.b], hence "ya1" first.
TEST(ListenerList, RemoveDropsTheFirstEqualEntryAndFiringCallsThosePresentAtTheStart)
{
    struct Target {
        std::vector<std::string>* log;
        std::string name;
        ListenerList<void(int)>* list = nullptr;
        void a(int v) { log->push_back(name + "a" + std::to_string(v)); }
        void b(int v) { log->push_back(name + "b" + std::to_string(v)); }
        // Removes itself and adds b while the list fires.
        void meddle(int v)
        {
            log->push_back(name + "m" + std::to_string(v));
            list->removeListener(this, &Target::meddle);
            list->addListener(this, &Target::b);
        }
    };
    std::vector<std::string> log;
    ListenerList<void(int)> list;
    Target x { &log, "x", &list }, y { &log, "y", &list };
    list.addListener(&x, &Target::a);
    list.addListener(&y, &Target::a);
    list.addListener(&x, &Target::a);
    list.addListener(&x, &Target::b);
    list.removeListener(&x, &Target::a);
    list.removeListener(&y, &Target::b); // not there: nothing happens
    list.fireListeners(1);
    EXPECT_EQ(log, (std::vector<std::string> { "ya1", "xa1", "xb1" }));

    log.clear();
    ListenerList<void(int)> meddled;
    x.list = &meddled;
    // Firing 2 calls meddle, which turns the list into [y.a, x.b]. y.a is still called in that
    // round, but the added x.b has to wait for firing 3.
    meddled.addListener(&x, &Target::meddle);
    meddled.addListener(&y, &Target::a);
    meddled.fireListeners(2);
    meddled.fireListeners(3);
    EXPECT_EQ(log, (std::vector<std::string> { "xm2", "ya2", "ya3", "xb3" }));
}
