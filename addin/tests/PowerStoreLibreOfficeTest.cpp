// Two takes linked on the committed talk and saved, read back by unzip, xmllint and LibreOffice.
#include "addin/tests/PowerStoreFixture.h"

#include <QStandardPaths>

using namespace tellora;

TEST_F(PowerStoreTest, twoTakesSavedLeaveTheTalkAsItWasAndLibreOfficeOpensTheLinks)
{
    const QString original = QStringLiteral(OFFICE_FIXTURES "/Talk.pptx");
    ASSERT_TRUE(launchOn(2));
    takeOne();
    takeOne();
    // Sorted by name, so the order is not that of the takes: a digit sorts before "zav", which
    // puts a numbered name ahead of Talk.zav.wma.
    const QStringList files
        = QDir(folder).entryList({ QStringLiteral("*.zav.wma") }, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    {
        const auto presentation = addin::SlideWrapper::activePresentation();
        ASSERT_TRUE(presentation);
        ASSERT_EQ(presentation->Save(), S_OK);
    }
    office_testing::expectOnlyLinksAdded(path, original, 2);
    const std::string rels = office_testing::entryOf(path, "ppt/slides/_rels/slide2.xml.rels");
    for (const QString& file : files)
        EXPECT_NE(
            rels.find("Target=\"" + file.toStdString() + "\" TargetMode=\"External\""), std::string::npos)
            << rels;

    // Skipping only here lets the checks on the saved package above run on machines without
    // LibreOffice too.
    if (QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    std::string failure;
    const auto slides = office_testing::readWithLibreOffice(path, failure);
    ASSERT_EQ(slides.size(), 3u) << failure;
    EXPECT_EQ(slides[0].title, "Welcome to the talk");
    EXPECT_EQ(slides[1].title, "The numbers");
    EXPECT_EQ(slides[2].title, "Questions & answers");
    EXPECT_TRUE(slides[0].media.empty());
    EXPECT_TRUE(slides[2].media.empty());
    const std::string second
        = (files[0] == QStringLiteral("Talk.zav.wma") ? files[1] : files[0]).toStdString();
    // The places are the EMU offsets at 360000 to the centimetre: left 127000 gives 0.353, and
    // tops 381000 and 762000 give 1.058 and 2.117, which is 30 and 60 points down.
    EXPECT_EQ(slides[1].media,
        (std::vector<std::string> { "Talk.zav.wma at 0.353cm 1.058cm", second + " at 0.353cm 2.117cm" }));
}
