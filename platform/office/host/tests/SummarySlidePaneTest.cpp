// The office program's slide list over a presentation that was given a summary slide, saved and
// opened again.
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/host/SlidePane.h"
#include "platform/office/pptx/tests/SummarySlide.h"
#include "platform/office/pptx/tests/TalkFixture.h"
#include "testing/Screenshots.h"

#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace platform::office;

TEST(SummarySlidePaneTest, theSlideListShowsTheSummarySlideFirstAfterASaveAndReopen)
{
    // Reading the slides back from the file is the point here: the first Presentation is gone at
    // the end of the block, and a second one is built from the same path.
    const QString path = office_testing::copyOfTalk("summary-pane");
    {
        Presentation talk(path);
        office_testing::writeSummarySlide(talk, QStringLiteral("2, 3"));
        talk.save();
    }
    const auto application
        = platform::com::makeComObject<WordApplication>(std::make_shared<FailurePlan>(), ohtPowerPoint);
    application->setPresentation(std::make_shared<Presentation>(path));

    OfficeHostWindow window(*application);
    window.askToSave = [] { return int(QMessageBox::Discard); };
    window.resize(900, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // No star here, unlike a presentation changed in memory: the summary slide was saved before
    // this one was opened.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Talk.pptx - PowerPoint"));

    auto* slides = window.findChild<QListWidget*>(QStringLiteral("slides"));
    ASSERT_TRUE(slides);
    QStringList listed;
    for (int i = 0; i < slides->count(); ++i)
        listed << slides->item(i)->text();
    // The summary slide takes number 1 and moves the talk's three slides up by one, so "The
    // numbers" goes from 2 to 3. The numbers follow the order in the list.
    EXPECT_EQ(listed,
        (QStringList { QStringLiteral("1  Tellora Audio Comments"), QStringLiteral("2  Welcome to the talk"),
            QStringLiteral("3  The numbers"), QStringLiteral("4  Questions & answers") }));
    // Without a click the first row is current, which is now the summary slide.
    EXPECT_EQ(slides->currentRow(), 0);
    testing_support::saveGrab(window, QStringLiteral("SummarySlidePaneTest-summary"));
    window.close();
}

} // namespace
