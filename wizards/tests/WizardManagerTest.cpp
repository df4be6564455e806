// The step manager over a recording window: the factory by exact name, the starts of each
// process variant, reactivation, and the Cancel path of the options wizard.

#include "wizards/tests/WizardFixture.h"

#include <gtest/gtest.h>

using namespace tellora;

// The second set of rows answers to the misspelt name TStepTranferring while its steps report the
// class TStepTransferring. That difference decides whether an activation finds an existing frame
// or makes another.
TEST(WizardManagerTest, TheFactoryMakesAStepOnceByItsNameAndTheTransferNameEveryTime)
{
    TestStepRows rows({ QStringLiteral("TStepPrepareFiles") });
    TestStepRows transfer({ QStringLiteral("TStepTranferring") }, QStringLiteral("TStepTransferring"));
    // Declared before the manager so that it is destroyed after it: the manager holds its address,
    // and the step frames are children of its container.
    RecordingContainer view;
    WizardManager mgr(&view, wpEmail);

    mgr.startWith(QStringLiteral("TStepPrepareFiles"));
    TWizardStep* first = mgr.Step();
    // The step is passed as its own predecessor: the same frame is activated a second time, which
    // the counter shows as 2, and the predecessor is whatever the caller handed in.
    mgr.activate(QStringLiteral("TStepPrepareFiles"), first);
    EXPECT_EQ(mgr.Step(), first) << "the same name shows the same frame";
    EXPECT_EQ(static_cast<TestStep*>(first)->activations, 2);
    EXPECT_EQ(static_cast<TestStep*>(first)->predecessor, first);
    EXPECT_EQ(first->parentWidget(), &view.container) << "steps are frames of the window";

    mgr.activate(QStringLiteral("TStepTranferring"), first);
    TWizardStep* transfer1 = mgr.Step();
    mgr.activate(QStringLiteral("TStepTranferring"), transfer1);
    TWizardStep* transfer2 = mgr.Step();
    EXPECT_NE(transfer1, transfer2) << "the transfer step is asked for by a name that is not its class";
    // One frame for TStepPrepareFiles and two for the transfer name; the earlier transfer step
    // stays in the list after it is replaced.
    EXPECT_EQ(mgr.steps().size(), 3u);

    EXPECT_EQ(raisedBy([&] { mgr.startWith(QStringLiteral("TStepNoSuchStep")); }),
        QStringLiteral("Class not found: TStepNoSuchStep"));
    EXPECT_EQ(raisedBy([&] { mgr.startWith(QStringLiteral("tstepprepareFILES")); }),
        QStringLiteral("Class not found: tstepprepareFILES"))
        << "names match exactly";
    // A step of a later part of the suite, not in this build yet: its row has no maker.
    const WizardManager::StepMaker built = WizardManager::stepMaker(QStringLiteral("TStepMixSounds"));
    // An empty maker keeps the name known, so the error changes from "Class not found" to "Unable
    // to instantiate".
    WizardManager::setStepMaker(QStringLiteral("TStepMixSounds"), {});
    EXPECT_EQ(raisedBy([&] { mgr.startWith(QStringLiteral("TStepMixSounds")); }),
        QStringLiteral("Unable to instantiate: TStepMixSounds"));
    // Makers are set through a static call and outlive this manager, so the saved one goes back
    // before other tests ask for the step.
    WizardManager::setStepMaker(QStringLiteral("TStepMixSounds"), built);
    EXPECT_EQ(mgr.Step(), transfer2) << "a failed activation leaves the wizard as it was";
}

TEST(WizardManagerTest, StartActivatesTheFirstStepOfEachVariant)
{
    TestStepRows rows({ QStringLiteral("TStepSelectAnyAction"), QStringLiteral("TStepFacebookTitle"),
        QStringLiteral("TStepPrepareFiles"), QStringLiteral("TStepRecordOptions"),
        QStringLiteral("TStepEnableMp3") });
    // A row has either a step or an error. The three variants without a step are those for which
    // start() must raise.
    const struct {
        TWizardProcess variant;
        const char* step;
        const char* error;
    } cases[] = {
        { wpExport, "TStepSelectAnyAction", "" },
        { wpFacebook, "TStepFacebookTitle", "" },
        { wpEmail, "TStepPrepareFiles", "" },
        { wpRecOptions, "TStepRecordOptions", "" },
        { wpGetLame, "TStepEnableMp3", "" },
        { wpDontCare, "", "unsupported argument: must use WizardMgr.startWith()" },
        { wpUpload, "", "Unsupported wizardMode: 3" },
        { wpMenu, "", "Unsupported wizardMode: 6" },
    };
    for (const auto& c : cases) {
        RecordingContainer view;
        WizardManager mgr(&view, c.variant);
        EXPECT_EQ(raisedBy([&] { mgr.start(); }), QString::fromLatin1(c.error)) << c.variant;
        if (*c.step) {
            ASSERT_TRUE(mgr.Step()) << c.variant;
            EXPECT_EQ(mgr.Step()->className(), QLatin1String(c.step));
            // A step shows itself: title (its class name until it sets one), buttons, frame.
            const QString name = QLatin1String(c.step);
            // The whole list is compared, so the order counts (header, buttons, frame) and so
            // would an extra call to the window.
            EXPECT_EQ(view.calls, QStringList({ "header " + name, "buttons 0", "display " + name }));
        } else {
            // A refused start leaves no current step and has not touched the window.
            EXPECT_FALSE(mgr.Step());
            EXPECT_TRUE(view.calls.isEmpty());
        }
    }
}

TEST(WizardManagerTest, ReactivateShowsAStepAgainAndNeedsOne)
{
    TestStepRows rows({ QStringLiteral("TStepSelectAnyAction"), QStringLiteral("TStepPrepareFiles") });
    RecordingContainer view;
    WizardManager mgr(&view, wpExport);
    mgr.start();
    auto* menu = static_cast<TestStep*>(mgr.Step());
    mgr.activate(QStringLiteral("TStepPrepareFiles"), menu);
    TWizardStep* prepare = mgr.Step();
    // The step to show comes first, the step being left second; the latter becomes the predecessor
    // checked below.
    mgr.reactivate(menu, prepare);
    EXPECT_EQ(mgr.Step(), menu);
    // Once by start() and once by reactivate(), on the same frame.
    EXPECT_EQ(menu->activations, 2);
    EXPECT_EQ(menu->predecessor, prepare);
    EXPECT_EQ(view.shown, menu);

    // With no step to show, the message names the second argument, the step that asked to go back.
    EXPECT_EQ(raisedBy([&] { mgr.reactivate(nullptr, prepare); }),
        QStringLiteral("Reactivate failed: TStepPrepareFiles"));
    EXPECT_EQ(mgr.Step(), menu);
}

TEST(WizardManagerTest, CancelReturnsToTheOptionsMenuAndDoneClosesTheWizard)
{
    // Only the page behind the menu gets a test row; the menu itself is made by the row the
    // factory already has.
    TestStepRows rows({ QStringLiteral("TStepRecordOptions") });
    RecordingContainer view;
    WizardManager mgr(&view, wpMenu);
    mgr.startWith(QStringLiteral("TStepSelectOptions"));
    TWizardStep* menu = mgr.Step();
    ASSERT_EQ(menu->className(), QStringLiteral("TStepSelectOptions"));
    EXPECT_EQ(view.calls, QStringList({ "header Options", "buttons 3", "display TStepSelectOptions" }))
        << "the menu shows only Done";

    mgr.activate(QStringLiteral("TStepRecordOptions"), menu);
    // Forgets the calls made while opening the pages, so the checks below see only what Cancel
    // causes.
    view.calls.clear();
    mgr.onCancelButtonClicked();
    EXPECT_EQ(mgr.Step(), menu);
    EXPECT_FALSE(view.calls.contains(QStringLiteral("finish")));
    EXPECT_EQ(view.calls.last(), QStringLiteral("display TStepSelectOptions"));

    view.calls.clear();
    // The same call as before, but now the menu is the current step, so the wizard finishes
    // without showing anything more.
    mgr.onCancelButtonClicked();
    EXPECT_EQ(view.calls, QStringList({ "finish" })) << "Done on the menu closes the wizard";

    // Outside the options wizard Cancel closes whatever step shows.
    RecordingContainer other;
    WizardManager export_(&other, wpRecOptions);
    // This opens TStepRecordOptions, the page from which Cancel went back to the menu above. Under
    // wpRecOptions it finishes instead, so the process variant makes the difference, not the step.
    export_.start();
    other.calls.clear();
    export_.onCancelButtonClicked();
    EXPECT_EQ(other.calls, QStringList({ "finish" }));
}
