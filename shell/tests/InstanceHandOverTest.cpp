#include <gtest/gtest.h>

#include "common/AppProps.h"
#include "shell/InstanceHandOver.h"
#include "testing/EventLoopWait.h"
#include "testing/FreshHivesTest.h"

#include <QDir>
#include <QWidget>

#include <future>

using namespace tellora;

namespace {

// A main window that counts the hand-over messages it gets.
class HandOverWindow : public QWidget {
public:
    int handOvers = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == InstanceHandOver::kFileHandOverMessage) {
            ++handOvers;
            return true;
        }
        return QWidget::event(e);
    }
};

// A later start of the program, run beside the first instance's event loop; true when it was
// told to end.
bool laterStart(const QStringList& arguments)
{
    auto start = std::async(std::launch::async, [arguments] {
        return InstanceHandOver::checkAlreadyRunningEx("TfoMainSquare", arguments) == nullptr;
    });
    testing_support::processEventsUntil(
        [&] { return start.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return start.get();
}

using InstanceHandOverTest = testing_support::FreshHivesTest;

} // namespace

TEST_F(InstanceHandOverTest, ALaterStartHandsItsFileToTheFirstAndEnds)
{
    auto first = InstanceHandOver::checkAlreadyRunningEx("TfoMainSquare", {});
    ASSERT_TRUE(first);
    HandOverWindow window;
    window.resize(200, 100);
    window.showMinimized();
    InstanceHandOver::connectWindow(*first, &window);

    // Without an argument: only the raise, nothing written.
    ASSERT_TRUE(laterStart({}));
    testing_support::processEventsUntil([&] { return !window.isMinimized(); }, 3000);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(window.handOvers, 0);
    EXPECT_FALSE(AppProps::hasProperty(AppProps::subKey("Paths"), "FileToLaunch"));

    // With one: the absolute path first, then the message.
    ASSERT_TRUE(laterStart({ "songs/x.wma" }));
    EXPECT_TRUE(testing_support::processEventsUntil([&] { return window.handOvers == 1; }, 3000));
    EXPECT_EQ(AppProps::getFileToLaunch(), QDir::current().absoluteFilePath("songs/x.wma"));
    EXPECT_EQ(InstanceHandOver::takeHandedOverFile(), QDir::current().absoluteFilePath("songs/x.wma"));
    EXPECT_EQ(InstanceHandOver::takeHandedOverFile(), "");
}

TEST_F(InstanceHandOverTest, TheLockEndsWithTheFirstInstance)
{
    {
        auto first = InstanceHandOver::checkAlreadyRunningEx("TfoMainSquare", {});
        ASSERT_TRUE(first);
    }
    auto next = InstanceHandOver::checkAlreadyRunningEx("TfoMainSquare", { "y.wma" });
    EXPECT_TRUE(next);
    EXPECT_EQ(AppProps::getFileToLaunch(), "");
}
