/*
 * Refuses pictures by throwing, judging by the stated size or the JPEG layout. The checkJpeg
 * taking bytes reads the layout and hands it to the other one, which a caller holding a layout can
 * call directly. Neither tests the pixel count: that is left to check.
 */
#include "common/PictureSizeLimit.h"

#include "common/Exception.h"
#include "common/Translation.h"

namespace tellora::picture_size {

QString tooLargeText(QSize size)
{
    return translate("The picture is too large to show: %1 x %2 pixels").arg(size.width()).arg(size.height());
}

void check(QSize size)
{
    if (tooLarge(size))
        throw Exception(tooLargeText(size));
}

void checkJpeg(const QByteArray& data, JpegRead read)
{
    if (const auto layout = jpeg_layout::read(data))
        checkJpeg(*layout, data.size(), read);
}

void checkJpeg(const jpeg_layout::Layout& layout, qint64 dataBytes, JpegRead read)
{
    const QSize size = layout.size;
    if (layout.scans > kMaxScans)
        throw Exception(
            translate("The picture cannot be read: it is stored in more than %1 scans").arg(kMaxScans));
    // A decode that does not hold every coefficient is bounded by the number of scans alone; a
    // turn always goes on to the checks below.
    if (read == JpegRead::Decode && !layout.holdsEveryCoefficient())
        return;
    if (read == JpegRead::Turn && layout.coefficientBytes() + dataBytes > kMaxTurnBytes)
        throw Exception(translate("The picture is too large to turn: %1 x %2 pixels")
                            .arg(size.width())
                            .arg(size.height()));
    if (read == JpegRead::Decode && layout.coefficientBytes() > kMaxCoefficientBytes)
        throw Exception(translate("The picture is too large to show: %1 x %2 pixels in a progressive JPEG")
                            .arg(size.width())
                            .arg(size.height()));
    // For 1,000 coded bytes that is at most 8,000 blocks with Huffman coding and 1,024,000 with
    // arithmetic coding; exactly that many still pass.
    const qint64 blocksPerByte = layout.arithmetic ? kMaxArithmeticBlocksPerByte : 8;
    if (layout.blocks() > blocksPerByte * layout.codedBytes)
        throw Exception(translate("The picture is damaged: its data is too short for %1 x %2 pixels")
                            .arg(size.width())
                            .arg(size.height()));
}

} // namespace tellora::picture_size
