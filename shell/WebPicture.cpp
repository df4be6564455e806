/*
 * Puts size, origin and content limits on a picture download. limitDownload installs them on the
 * loader, with isOfferedPicture as the test of the received file.
 */
#include "shell/WebPicture.h"

#include "common/ImageShrinker.h"
#include "common/JpegLayout.h"
#include "common/PictureFileBytes.h"
#include "platform/net/WebAddress.h"
#include "shell/TDownLoadURLEx.h"

namespace tellora::web_picture {

namespace {

// Small enough to decode a JPEG at an eighth of its size: the check needs only to know it reads.
constexpr int kCheckBox = 256;

} // namespace

void limitDownload(TDownLoadURLEx& download, const QUrl& server)
{
    download.setMaximumSize(kMaxBytes);
    // The lambda keeps its own copy of server, as it outlives this call.
    download.setAddressCheck(
        [server](const QUrl& address) { return platform::net::sameServer(address, server); });
    download.setContentCheck(isOfferedPicture);
    download.setContentRefusal(QStringLiteral("The answer is not a picture."));
}

bool isOfferedPicture(const QString& file)
{
    try {
        const PictureFileBytes picture(file, {}, PictureFileBytes::Extent::Picture, kMaxBytes);
        // Without a layout from either source the coefficient test is skipped and the decoding
        // below decides alone.
        const auto layout = picture.layout() ? picture.layout() : jpeg_layout::read(picture.bytes());
        if (layout && layout->holdsEveryCoefficient() && layout->coefficientBytes() > kMaxCoefficientBytes)
            return false;
        // The memory test comes before this, so a picture with too many coefficients is never
        // decoded.
        return !ImageShrinker::ImageIo().read(file, false, QSize(kCheckBox, kCheckBox)).image.isNull();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tellora::web_picture
