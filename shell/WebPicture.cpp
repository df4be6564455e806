#include "shell/WebPicture.h"

#include "common/ImageShrinker.h"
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
    download.setAddressCheck(
        [server](const QUrl& address) { return platform::net::sameServer(address, server); });
    download.setContentCheck([](const QString& file) {
        try {
            return !ImageShrinker::ImageIo().read(file, false, QSize(kCheckBox, kCheckBox)).image.isNull();
        } catch (const std::exception&) {
            return false;
        }
    });
}

} // namespace tellora::web_picture
