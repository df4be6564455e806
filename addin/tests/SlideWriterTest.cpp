// The summary slide written into a presentation through the presentation program's object model,
// read back from the saved file.
#include "addin/SlideWriter.h"
#include "common/AppProps.h"
#include "common/Exception.h"
#include "common/ServiceAddresses.h"
#include "platform/office/om/WordApplication.h"
#include "platform/office/om/tests/ActivePresentation.h"
#include "platform/office/pptx/Presentation.h"
#include "platform/office/pptx/tests/TalkFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::office;
using platform::com::ComPtr;
using tellora::AppProps;
using tellora::ServiceAddresses;
using tellora::addin::SlideWriter;

// Talk.pptx with two more slides, so that it has five (SlideIDs 256 to 260), opened in the
// presentation program.
struct FiveSlides {
    QString path = office_testing::copyOfTalk("writer");
    std::shared_ptr<Presentation> presentation;
    // Shared with the application, so a test can still order a member to fail after everything is
    // set up. It must be declared before application, which is built from it.
    std::shared_ptr<FailurePlan> plan = std::make_shared<FailurePlan>();
    ComPtr<WordApplication> application = platform::com::makeComObject<WordApplication>(plan, ohtPowerPoint);
    ComPtr<IPowerPresentation> active;

    FiveSlides()
    {
        {
            // The block ends this Presentation before the same path is opened again below, so the
            // second one reads the saved five slides.
            Presentation talk(path);
            talk.addSlide(4);
            talk.addSlide(5);
            talk.save();
        }
        // Held by the test as well as the application, so slide count and saved state can be
        // checked without going through a file.
        presentation = std::make_shared<Presentation>(path);
        application->setPresentation(presentation);
        active = office_testing::activePresentationOf(*application);
    }
};

TEST(SlideWriterTest, theSummarySlideListsTheSlidesByTheirNumbersAfterItWentIn)
{
    // Must be set before the page is created, as the address is written into the slide's text;
    // paragraph 7 is checked for it below.
    AppProps::setStringProperty(ServiceAddresses::settingsKey(),
        QLatin1String(ServiceAddresses::kProductSite), QStringLiteral("https://mirror.example/tellora"));
    FiveSlides talk;
    // Slides 3 and 5, and one that is gone.
    ASSERT_TRUE(SlideWriter::createIndexPage(talk.active.get(), { 258, 260, 999 }));
    // IDs 258 and 260 were slides 3 and 5; the summary slide now stands first and moves them to 4
    // and 6. ID 999 belongs to no slide and is left out without an error.
    EXPECT_EQ(SlideWriter::slideNumbersText(talk.active.get(), { 258, 260, 999 }), QStringLiteral("4, 6"));
    ASSERT_EQ(talk.active->Save(), S_OK);
    AppProps::deleteProperty(ServiceAddresses::settingsKey(), QLatin1String(ServiceAddresses::kProductSite));

    // A separate Presentation opened from the path, so the checks below see what reached the file
    // and not the state in memory.
    const Presentation saved(talk.path);
    ASSERT_EQ(saved.slideCount(), 6);
    // The new slide gets the next ID after 260 and stands at position 1.
    EXPECT_EQ(saved.slideId(1), 261);
    EXPECT_EQ(saved.title(1), QStringLiteral("Tellora Audio Comments"));
    EXPECT_EQ(saved.backgroundColor(1), QRgb(0xF0E8E0));
    const int title = saved.titleShape(1);
    const auto titleFormat = saved.textFormat(1, title, 1);
    EXPECT_EQ(titleFormat.size, 32.0);
    EXPECT_EQ(titleFormat.fontName, QStringLiteral("Times New Roman"));
    // QRgb is 0xRRGGBB, so this is blue. Office colour numbers keep red in the lowest byte, where
    // the same value would be red; swapped channels would show here.
    EXPECT_EQ(titleFormat.color, QRgb(0x0000FF));
    EXPECT_EQ(saved.fillColor(1, title, Presentation::FillColor::Fore), QRgb(0xFFFFFF));

    const int body = saved.shapes(1)[1].id;
    EXPECT_EQ(saved.fillColor(1, body, Presentation::FillColor::Fore), QRgb(0xFFFFFF));
    // Paragraphs are parted by a carriage return. The split keeps empty parts, so blank paragraphs
    // count towards the eight.
    const QStringList paragraphs = saved.shapeText(1, body).split(QLatin1Char('\r'));
    ASSERT_EQ(paragraphs.size(), 8) << saved.shapeText(1, body).toStdString();
    EXPECT_EQ(paragraphs[0],
        QStringLiteral("This presentation contains Tellora audio comments on the following slides: "));
    EXPECT_EQ(paragraphs[1], QStringLiteral("4, 6"));
    EXPECT_TRUE(paragraphs[3].startsWith(QStringLiteral("To listen to the comments")));
    EXPECT_TRUE(paragraphs[4].startsWith(QStringLiteral("You can delete, hide or move this summary slide")));
    EXPECT_TRUE(paragraphs[6].contains(QStringLiteral("https://mirror.example/tellora")))
        << paragraphs[6].toStdString();
    // textFormat counts paragraphs from 1, the list above from 0: paragraph 7 is paragraphs[6],
    // the one with the address, and alone has 12 points instead of 18.
    for (int paragraph = 1; paragraph <= 8; ++paragraph) {
        const auto format = saved.textFormat(1, body, paragraph);
        EXPECT_EQ(format.size, paragraph == 7 ? 12.0 : 18.0) << paragraph;
        EXPECT_EQ(format.fontName, QStringLiteral("Times New Roman")) << paragraph;
        EXPECT_EQ(format.color, QRgb(0)) << paragraph;
        EXPECT_EQ(format.bullet, false) << paragraph;
    }
    const auto margins = saved.rulerLevel(1, body, 1);
    ASSERT_TRUE(margins);
    EXPECT_EQ(margins->firstMargin, 0);
    EXPECT_EQ(margins->leftMargin, 0);
}

TEST(SlideWriterTest, nothingToListOrNoPresentationInsertsNothing)
{
    FiveSlides talk;
    EXPECT_FALSE(SlideWriter::createIndexPage(talk.active.get(), {}));
    // The list is not empty here, so only the null presentation can be the reason for the refusal.
    EXPECT_FALSE(SlideWriter::createIndexPage(nullptr, { 256 }));
    EXPECT_EQ(talk.presentation->slideCount(), 5);
    // A refused call must not even mark the presentation as changed.
    EXPECT_TRUE(talk.presentation->saved());
}

TEST(SlideWriterTest, aFailingMemberIsRaisedByName)
{
    for (const char* member : { "Slides.Add", "Font.Size", "TextRange.InsertAfter" }) {
        // Built anew for each member, so that neither the planned failure nor a half-made slide
        // carries over to the next round.
        FiveSlides talk;
        talk.plan->fail(member, E_FAIL);
        try {
            // 256 is an existing slide, so the call gets past the empty-list refusal and reaches
            // the failing member.
            SlideWriter::createIndexPage(talk.active.get(), { 256 });
            ADD_FAILURE() << member << " failed unseen";
        } catch (const tellora::Exception& error) {
            EXPECT_TRUE(error.message().startsWith(QLatin1String(member))) << error.message().toStdString();
        }
    }
}

} // namespace
