#include <gtest/gtest.h>

#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/LosslessJpegRotation.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "shell/FotoPictureLoader.h"

#include <array>
#include <functional>

using namespace tellora;
using jpeg_fixtures::greenCorners;

// Every road by which the suite shows a photo or passes it on honours its orientation mark, each
// of the eight, whether the mark came from a camera or from a turn: the viewer, the thumbnails,
// the photo frame and shows (their reader), the frames of AVI movies, and the shrunk photos of
// mails, Flash movies and saved shows (written upright, with no mark left to honour).
TEST(PhotoOrientationRoads, EveryRoadShowsThePhotoAsItsMarkSays)
{
    const QString dir = scratchDir("roads");
    struct Road {
        const char* name;
        std::function<QImage(const QString& path)> read;
    };
    const Road roads[] = {
        { "viewer, thumbnails, photo frame, shows",
            [](const QString& path) { return readFotoPicture(path).image; } },
        { "thumbnail size", [](const QString& path) { return readFotoPicture(path, QSize(60, 60)).image; } },
        { "AVI frames, greeting cards",
            [](const QString& path) { return ImageShrinker::ImageIo().read(path, true, QSize()).image; } },
        { "shrunk for a mail, a movie or a show",
            [&dir](const QString& path) {
                ImageShrinker shrinker;
                shrinker.setDimensions(QSize(120, 120));
                const QString shrunk = dir + "/shrunk.jpg";
                shrinker.shrink(FileInfo::create(path), FileInfo::create(shrunk));
                return jpeg_fixtures::readPicture(shrunk, false);
            } },
    };
    // Marked by a camera, and marked by a turn the blocks could not make (a height of 232 pixels
    // is no multiple of the 16 of the blocks).
    for (const bool byTurn : { false, true }) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (byTurn ? " by turns" : ""));
            const QString path = dir + "/photo.jpg";
            if (byTurn) {
                // Turns and mirrors of the camera's are no turns: the mirrored marks come from a
                // camera only.
                if (orientation != 1 && orientation != 3 && orientation != 6 && orientation != 8)
                    continue;
                writeFile(path, jpeg_fixtures::jpegOf(jpeg_fixtures::markedCorner(320, 232)));
                const int quarters = orientation == 6 ? 1 : orientation == 3 ? 2 : orientation == 8 ? 3 : 0;
                for (int i = 0; i < quarters; ++i)
                    ASSERT_EQ(lossless_jpeg::rotateJpegFile(path, true), QString());
            } else {
                writeFile(path,
                    jpeg_fixtures::jpegWithOrientation(
                        jpeg_fixtures::markedCorner(320, 232), quint16(orientation)));
            }
            const QImage expected = jpeg_fixtures::readPicture(path);
            ASSERT_FALSE(expected.isNull());
            const auto corners = greenCorners(expected);
            ASSERT_EQ(std::count(corners.begin(), corners.end(), true), 1);
            for (const Road& road : roads) {
                SCOPED_TRACE(road.name);
                const QImage shown = road.read(path);
                ASSERT_FALSE(shown.isNull());
                EXPECT_EQ(shown.width() > shown.height(), expected.width() > expected.height());
                EXPECT_EQ(greenCorners(shown), corners);
            }
        }
    }
}
