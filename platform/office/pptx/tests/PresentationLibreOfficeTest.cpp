// What the presentation model saves, read back by LibreOffice as the independent reader.
#include "platform/office/pptx/Presentation.h"
#include "platform/office/pptx/tests/TalkFixture.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using platform::office::Presentation;

TEST(PresentationLibreOfficeTest, talkWithTwoLinkedRecordingsOpensWithItsTitlesAndTheLinks)
{
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString path = office_testing::copyOfTalk("lo");
    {
        Presentation talk(path);
        office_testing::linkTwoRecordings(talk, QFileInfo(path).absolutePath());
        talk.save();
    }

    std::string failure;
    const std::vector<office_testing::LibreOfficeSlide> pages
        = office_testing::readWithLibreOffice(path, failure);
    ASSERT_EQ(pages.size(), 3u) << failure;
    EXPECT_EQ(pages[0].title, "Welcome to the talk");
    EXPECT_EQ(pages[1].title, "The numbers");
    EXPECT_EQ(pages[2].title, "Questions & answers");
    EXPECT_TRUE(pages[0].media.empty());
    EXPECT_EQ(pages[1].media,
        (std::vector<std::string> {
            "Talk.zav.wma at 0.353cm 1.058cm", "Talk.zav(1).wma at -0.882cm 2.117cm" }));
    EXPECT_TRUE(pages[2].media.empty());
}

} // namespace
