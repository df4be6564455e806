#include <gtest/gtest.h>

#include "common/Exception.h"
#include "common/JpegLayout.h"
#include "common/PictureSizeLimit.h"
#include "common/tests/JpegFixtures.h"

using namespace tellora;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out += char(v);
    return out;
}

// A progressive frame of 16 x 16 pixels in three components, the first sampled 2 x 2.
const QByteArray kStart = bytes({ 0xFF, 0xD8 });
const QByteArray kFrame = bytes({ 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x22,
    0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01 });
// A scan of the first component, and one of all three.
const QByteArray kScanOfOne = bytes({ 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00 });
const QByteArray kScanOfAll
    = bytes({ 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x00, 0x00 });
const QByteArray kEnd = bytes({ 0xFF, 0xD9 });

} // namespace

// The markers are walked as the decoder walks them: what counts as coded data, what ends a scan,
// and what may lie between segments. A walk that saw fewer scans or blocks than the decoder
// meets would let a costly picture through.
TEST(JpegLayout, WalksTheMarkersAsTheDecoderDoes)
{
    struct Case {
        const char* what;
        QByteArray data;
        int scans;
        int firstScanComponents;
        qint64 codedBytes;
    };
    const Case cases[] = {
        { "a stuffed 0xFF is data, a restart marker is not, fill bytes lead to the next marker",
            kStart + kFrame + kScanOfOne + bytes({ 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD3, 0x56 })
                + bytes({ 0xFF, 0xFF }) + kScanOfAll + bytes({ 0x78 }) + kEnd,
            2, 1, 5 },
        { "stray bytes between segments are passed over",
            kStart + bytes({ 0x00, 0x11 }) + kFrame + bytes({ 0x42 }) + kScanOfAll + bytes({ 0x01, 0x02 })
                + kEnd,
            1, 3, 2 },
        { "a table between scans",
            kStart + kFrame + kScanOfAll + bytes({ 0x01 })
                + bytes({ 0xFF, 0xC4, 0x00, 0x05, 0x00, 0x00, 0x00 }) + kScanOfOne + bytes({ 0x02 }) + kEnd,
            2, 3, 2 },
        { "data cut short: what came is counted", kStart + kFrame + kScanOfAll + bytes({ 0x01, 0xFF }), 1, 3,
            1 },
        { "nothing after the end counts",
            kStart + kFrame + kScanOfOne + bytes({ 0x01 }) + kEnd + kScanOfOne + bytes({ 0x02 }), 1, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto layout = jpeg_layout::read(c.data);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->size, QSize(16, 16));
        EXPECT_TRUE(layout->progressive);
        EXPECT_FALSE(layout->arithmetic);
        EXPECT_EQ(layout->scans, c.scans);
        EXPECT_EQ(layout->firstScanComponents, c.firstScanComponents);
        EXPECT_EQ(layout->codedBytes, c.codedBytes);
        // 2 x 2 blocks of the first component, one of each other.
        EXPECT_EQ(layout->blocks(), 6);
        EXPECT_EQ(layout->coefficientBytes(), 6 * 128);
    }
    for (const QByteArray& none :
        { QByteArray("GIF89a"), kStart + kFrame, kStart + kScanOfAll + kEnd, kStart + kFrame.left(10) }) {
        EXPECT_FALSE(jpeg_layout::read(none)) << none.toHex().toStdString();
    }
}

// The same picture data with the frame of each coding: sequential pictures are read scaled without
// holding their coefficients, unless their first scan leaves out components; arithmetic coding
// can give a block much less than a bit, but not a few bytes to a picture of millions of blocks;
// the turn holds the coefficients of every picture, sequential and one-scan ones too.
TEST(JpegLayout, WhichReadsHoldEveryCoefficientAndWhatTheyMayCost)
{
    const auto framed = [](int marker, int side, const QByteArray& firstScan) {
        QByteArray frame = kFrame;
        frame[1] = char(marker);
        frame[5] = frame[7] = char(side >> 8);
        frame[6] = frame[8] = char(side & 0xFF);
        return kStart + frame + firstScan + bytes({ 0x01, 0x02, 0x03 }) + kEnd;
    };
    struct Case {
        const char* what;
        QByteArray data;
        const char* decode; // what a decode is refused with, empty when it is read
        const char* turn;
    };
    const Case cases[] = {
        { "baseline, 4,000 x 4,000", framed(0xC0, 4000, kScanOfAll), "", "too short" },
        { "baseline, first scan of one component", framed(0xC0, 4000, kScanOfOne), "too short", "too short" },
        { "progressive, 4,000 x 4,000", framed(0xC2, 4000, kScanOfAll), "too short", "too short" },
        { "progressive, 10,950 x 10,950", framed(0xC2, 10950, kScanOfAll), "too large", "too large" },
        { "arithmetic progressive, 4,000 x 4,000", framed(0xCA, 4000, kScanOfAll), "too short", "too short" },
        { "arithmetic progressive, 100 x 100", framed(0xCA, 100, kScanOfAll), "", "" },
        { "arithmetic baseline, 4,000 x 4,000", framed(0xC9, 4000, kScanOfAll), "", "too short" },
        { "arithmetic baseline, 10,950 x 10,950", framed(0xC9, 10950, kScanOfAll), "", "too large" },
        { "baseline, 10,950 x 10,950", framed(0xC0, 10950, kScanOfAll), "", "too large" },
        { "arithmetic progressive, 10,950 x 10,950", framed(0xCA, 10950, kScanOfAll), "too large",
            "too large" },
        { "progressive, 16 x 16", framed(0xC2, 16, kScanOfAll), "", "" },
        { "progressive of 101 scans", jpeg_fixtures::withScans(framed(0xC2, 16, kScanOfAll), 1, 101), "scans",
            "scans" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [read, refusal] : { std::pair { picture_size::JpegRead::Decode, c.decode },
                 std::pair { picture_size::JpegRead::Turn, c.turn } }) {
            try {
                picture_size::checkJpeg(c.data, read);
                EXPECT_STREQ(refusal, "") << "read";
            } catch (const Exception& e) {
                EXPECT_NE(QString::fromLatin1(refusal), QString()) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QLatin1String(refusal))) << e.message().toStdString();
            }
        }
    }
}
