// OfficeHost on a real X display (Xvfb): the program shows the letter with the test add-in's bar
// and ribbon tab, and the picture of its window is saved for a person to look at.
#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/host/tests/addin/TestAddInRegistration.h"
#include "testing/ExternalProgram.h"

#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(OfficeHostX11Test, showsTheLetterWithTheAddInsBarAndTab)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    }
    office_testing::registerTestAddIn(3);
    const std::filesystem::path document = office_testing::copyOfLetter("x11").toStdString();
    const std::filesystem::path script = document.parent_path() / "script.txt";
    const std::string picture = TELLORA_SCREENSHOT_DIR "/OfficeHostX11Test.png";
    std::filesystem::create_directories(TELLORA_SCREENSHOT_DIR);
    std::ofstream(script)
        << "wait TestRibbonButton 5000\nselect 5 9\nclick TestRibbonButton\nwait TestDialog 5000\n"
           "press TestDialog/TestDialogOk\npause 200\ngrab "
        << picture << "\nquit\n";
    const auto out = testing_support::runProgram(
        { OFFICE_HOST_PATH, document.string(), "--script", script.string() }, std::chrono::seconds(60));
    ASSERT_EQ(out.exitCode, 0) << out.err;

    const QImage image(QString::fromStdString(picture));
    ASSERT_FALSE(image.isNull());
    // The text is drawn: some pixels are dark, most are light.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 96;
    EXPECT_GT(dark, 100);
    EXPECT_LT(dark, image.width() * image.height() / 4);
}

} // namespace
