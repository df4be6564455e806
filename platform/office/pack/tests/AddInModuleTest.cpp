// The add-in module base in its host's application object, in process.
#include "platform/office/pack/AddInModule.h"
#include "platform/office/om/WordApplication.h"
#include "testing/ExternalProgram.h"
#include "testing/TestEnvironment.h"

#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace platform::office;
using platform::com::ComBstr;
using platform::com::ComPtr;

// A module that writes down what reaches it: events keeps the order of the calls, and clicks is
// shared by the bar button and the ribbon button. Tests set handleErrors and failInitialize to
// steer its error paths.
class CountingModule final : public pack::AddInModule {
public:
    CountingModule()
    {
        // The first bar names Word among its hosts and the second only Outlook, so in a Word
        // application one bar of two must appear. "Throw" has no picture path, which the lifecycle
        // test sees as an empty picture.
        addCommandBar({ "Counting", msoBarTop, { ohtWord, ohtExcel },
            { { "Count", "{TAG-1}", "Counts", true, [this] { ++clicks; }, "/pictures/count16.png" },
                { "Throw", "{TAG-2}", "Throws", true, [] { throw std::runtime_error("bar refused"); } } } });
        addCommandBar({ "Mail only", msoBarTop, { ohtOutlook }, { { "Mail", "{TAG-3}", "", true, {} } } });
        // The label holds & and < on purpose: the ribbon XML must escape them, and the custom UI
        // test reads them back.
        addRibbonTab({ "Microsoft.Word.Document", "CountTab", "", "Count & <more>",
            { { "CountGroup", "Group",
                { { "CountButton", "Count", true, [this] { ++clicks; }, "/pictures/count32.png" } } } } });
    }

    std::vector<std::string> events;
    int clicks = 0;
    bool handleErrors = false;
    std::string failInitialize;

protected:
    void onAddInInitialize() override
    {
        events.push_back("initialize");
        // Thrown before the events are advised, so a module that fails here has recorded
        // "initialize" but hears nothing from the application.
        if (!failInitialize.empty())
            throw std::runtime_error(failInitialize);
        adviseApplicationEvents([this](DISPID dispId, const VARIANT*, UINT) {
            events.push_back(dispId == kApplicationQuit ? "quit" : "other event");
            return S_OK;
        });
    }
    void onAddInStartupComplete() override { events.push_back("startup complete"); }
    void onAddInBeginShutdown() override { events.push_back("begin shutdown"); }
    void onAddInFinalize() override { events.push_back("finalize"); }
    void onError(const std::exception& error, bool& handled) override
    {
        events.push_back(std::string("error: ") + error.what());
        handled = handleErrors;
    }
};

// Reads the text the way a host would after a failed call; an empty string means no unhandled
// error is held.
std::string unhandledOf(IDTExtensibility2& module)
{
    ComBstr text;
    module.GetUnhandledError(text.out());
    return text.toUtf8();
}

// Walks one module through a whole session in the order a host uses: connect, start-up complete,
// clicks, quit, begin shut-down, disconnect. The recorded events at the end prove both the order
// and that nothing else arrived.
TEST(AddInModuleTest, lifecycleBarsRibbonAndEventsReachTheModule)
{
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    const auto module = platform::com::makeComObject<CountingModule>();
    ASSERT_EQ(module->OnConnection(application->identity(), ext_cm_Startup), S_OK);
    ASSERT_EQ(module->OnStartupComplete(), S_OK);

    ASSERT_EQ(application->commandBars().bars().size(), 1u); // the mail bar is not for this host
    const auto& bar = application->commandBars().bars().front();
    ASSERT_EQ(bar->buttons().size(), 2u);
    EXPECT_EQ(bar->buttons()[0]->picture(), "/pictures/count16.png");
    EXPECT_EQ(bar->buttons()[1]->picture(), "");
    EXPECT_EQ(bar->buttons()[0]->Execute(), S_OK);
    EXPECT_EQ(module->OnAction(ComBstr(std::string_view("CountButton")).get()), S_OK);
    // One click came through the command bar and one through the ribbon's OnAction, and both
    // handlers raise the same counter: 1 + 1 = 2.
    EXPECT_EQ(module->clicks, 2);
    EXPECT_EQ(module->OnAction(ComBstr(std::string_view("NoSuchButton")).get()), DISP_E_MEMBERNOTFOUND);

    application->quit();
    ASSERT_EQ(module->OnBeginShutdown(), S_OK);
    ASSERT_EQ(module->OnDisconnection(ext_dm_HostShutdown), S_OK);
    application->quit(); // disconnected: no longer heard
    // The application quit twice but "quit" stands here once, because the second came after
    // OnDisconnection had ended the event connection.
    EXPECT_EQ(module->events,
        (std::vector<std::string> {
            "initialize", "startup complete", "quit", "begin shutdown", "finalize" }));
    EXPECT_EQ(module->hostApplication(), nullptr);
}

// The application outlives both modules, so the bar built in the first pass is still there in the
// second. Counts of one bar and two buttons in both passes show that it is reused, and a new
// module starts with clicks at 0.
TEST(AddInModuleTest, aSecondConnectionFindsItsButtonsInsteadOfAddingThemAgain)
{
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    for (int i = 0; i < 2; ++i) {
        const auto module = platform::com::makeComObject<CountingModule>();
        ASSERT_EQ(module->OnConnection(application->identity(), ext_cm_Startup), S_OK);
        ASSERT_EQ(application->commandBars().bars().size(), 1u);
        EXPECT_EQ(application->commandBars().bars().front()->buttons().size(), 2u);
        application->commandBars().bars().front()->buttons()[0]->Execute();
        EXPECT_EQ(module->clicks, 1); // only the connected module hears the click
        module->OnDisconnection(ext_dm_HostShutdown);
    }
}

// A host that cannot take a button's picture still gets the button, with its caption.
TEST(AddInModuleTest, aRefusedPictureLeavesTheButtonWorking)
{
    // The plan makes the named host member fail with the given code, here just the setting of the
    // picture. OnConnection must still return S_OK, unlike with a failing "CommandBars.Add" in the
    // error test below.
    const auto plan = std::make_shared<FailurePlan>();
    plan->fail("CommandBarButton.Picture", E_FAIL);
    const auto application = platform::com::makeComObject<WordApplication>(plan);
    const auto module = platform::com::makeComObject<CountingModule>();
    ASSERT_EQ(module->OnConnection(application->identity(), ext_cm_Startup), S_OK);
    const auto& button = application->commandBars().bars().front()->buttons().front();
    EXPECT_EQ(button->caption(), "Count");
    EXPECT_EQ(button->picture(), "");
    EXPECT_EQ(button->Execute(), S_OK);
    EXPECT_EQ(module->clicks, 1);
    module->OnDisconnection(ext_dm_HostShutdown);
}

// Follows an exception along three ways into the module: a button's handler, the building of the
// bars and AddInInitialize. Each unhandled one must give E_FAIL and leave its message for
// GetUnhandledError.
TEST(AddInModuleTest, errorsGoToOnErrorAndOnlyUnhandledOnesFailTheCall)
{
    const auto application = platform::com::makeComObject<WordApplication>(nullptr);
    const auto module = platform::com::makeComObject<CountingModule>();
    ASSERT_EQ(module->OnConnection(application->identity(), ext_cm_Startup), S_OK);
    const auto& thrower = application->commandBars().bars().front()->buttons()[1];

    EXPECT_EQ(thrower->Execute(), E_FAIL);
    EXPECT_EQ(unhandledOf(*module), "bar refused");
    EXPECT_EQ(module->events.back(), "error: bar refused");

    // The same button throws again, but now onError sets handled. The call succeeds and the text
    // of the earlier failure must be gone, or the host could show an old message.
    module->handleErrors = true;
    EXPECT_EQ(thrower->Execute(), S_OK);
    EXPECT_EQ(unhandledOf(*module), "");

    // A host member that fails while the bars are built is an error of the connection.
    const auto plan = std::make_shared<FailurePlan>();
    plan->fail("CommandBars.Add", E_ACCESSDENIED);
    const auto refusing = platform::com::makeComObject<WordApplication>(plan);
    const auto second = platform::com::makeComObject<CountingModule>();
    EXPECT_EQ(second->OnConnection(refusing->identity(), ext_cm_Startup), E_FAIL);
    EXPECT_EQ(unhandledOf(*second), "CommandBars.Add failed");

    // Connects to the first application, where the first module is still connected; the failure
    // comes from the new module's own initialize.
    const auto third = platform::com::makeComObject<CountingModule>();
    third->failInitialize = "cannot start";
    EXPECT_EQ(third->OnConnection(application->identity(), ext_cm_Startup), E_FAIL);
    EXPECT_EQ(unhandledOf(*third), "cannot start");
}

// The module is never connected here: GetCustomUI has to work from the descriptors alone. A ribbon
// id other than the tab's context gives S_FALSE, which is a success code, so the exact value is
// compared.
TEST(AddInModuleTest, customUiIsWellFormedAndOnlyForItsContext)
{
    const auto module = platform::com::makeComObject<CountingModule>();
    ComBstr xml;
    EXPECT_EQ(module->GetCustomUI(ComBstr(std::string_view("Microsoft.Outlook.Mail.Read")).get(), xml.out()),
        S_FALSE);
    ASSERT_EQ(
        module->GetCustomUI(ComBstr(std::string_view("Microsoft.Word.Document")).get(), xml.out()), S_OK);
    const auto file = testing_support::TestEnvironment::makeScratchDir("ui") / "customui.xml";
    std::ofstream(file) << xml.toUtf8();
    // The elements are matched by local-name() because a plain name in XPath does not match
    // elements in a namespace. xmllint also fails on XML that is not well formed, which the exit
    // code check catches.
    const auto lint = testing_support::runProgram(
        { "xmllint", "--xpath", "string(//*[local-name()='button']/@id)", file.string() });
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    EXPECT_EQ(lint.out, "CountButton\n");
    const auto label = testing_support::runProgram(
        { "xmllint", "--xpath", "string(//*[local-name()='tab']/@label)", file.string() });
    // string() gives the parsed attribute value, so the escaped characters come back as plain
    // ones; the newline is added by xmllint.
    EXPECT_EQ(label.out, "Count & <more>\n");
    const auto image = testing_support::runProgram(
        { "xmllint", "--xpath", "string(//*[local-name()='button']/@image)", file.string() });
    EXPECT_EQ(image.out, "/pictures/count32.png\n");
}

} // namespace
