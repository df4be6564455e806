/*
 * Checks that a picture getter hands out one and the same image object on repeated calls, whether
 * or not the picture could be read. Reports collects what the error handler is told during a test,
 * so that messages can be counted: none for the three icons, one for each missing picture. The
 * good case uses the shared helper, the failing one a local helper with its own root path.
 */
#include "shell/PictureHelper.h"
#include "common/ErrorHandler.h"
#include "testing/Screenshots.h"

#include <gtest/gtest.h>

#include <QDir>
#include <vector>

using tellora::PictureHelper;

namespace {

// The listener keeps this object's address, so the object must not be copied or moved while
// hooked. The destructor leaves no listener at all, not an earlier one.
struct Reports {
    Reports()
    {
        tellora::ErrorHandler::instance().setErrorListener([this](const QString& msg, int level) {
            seen.push_back({ msg, level });
        });
    }
    ~Reports() { tellora::ErrorHandler::instance().setErrorListener(nullptr); }
    std::vector<std::pair<QString, int>> seen;
};

} // namespace

TEST(PictureHelperTest, EachPictureIsReadOnceAndAnsweredAsTheSameObject)
{
    Reports reports;
    PictureHelper& helper = PictureHelper::getInstance();
    EXPECT_EQ(&helper, &PictureHelper::getInstance());
    struct Case {
        const char* name;
        const QImage& (PictureHelper::*get)();
        int size;
    };
    const Case cases[] = {
        { "SPEAKER38", &PictureHelper::getSpeakerIcon38, 38 },
        { "ArrowLeft27", &PictureHelper::getArrowLeftIcon27, 27 },
        { "ArrowRight27", &PictureHelper::getArrowRightIcon27, 27 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage& first = (helper.*c.get)();
        const QImage& second = (helper.*c.get)();
        // Addresses are compared, so an equal copy would fail.
        EXPECT_EQ(&first, &second);
        EXPECT_EQ(first.size(), QSize(c.size, c.size));
        // Drawn, not blank: the centre is opaque.
        EXPECT_GT(qAlpha(first.pixel(c.size / 2, c.size / 2)), 200);
        testing_support::saveScreenshot(
            first, QStringLiteral("PictureHelper_") + QString::fromLatin1(c.name));
    }
    EXPECT_TRUE(reports.seen.empty());
}

TEST(PictureHelperTest, AMissingPictureIsReportedOnceAsFatalAndStaysEmpty)
{
    Reports reports;
    PictureHelper helper(QStringLiteral(":/nowhere"));
    const QImage& first = helper.getSpeakerIcon38();
    const QImage& again = helper.getSpeakerIcon38();
    EXPECT_EQ(&first, &again);
    EXPECT_TRUE(first.isNull());
    // Two calls, one report. ASSERT stops the test before seen[0] could index an empty vector.
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].second, 3);
    EXPECT_EQ(reports.seen[0].first,
        QStringLiteral(
            "A required file is missing or corrupt. Please reinstall this application.  (SPEAKER38)"));

    // The once-only rule holds per picture: a different one raises the count from 1 to 2.
    helper.getArrowRightIcon27();
    ASSERT_EQ(reports.seen.size(), 2u);
    EXPECT_TRUE(reports.seen[1].first.endsWith(QStringLiteral(" (ArrowRight27)")));
}
