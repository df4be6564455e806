#include "platform/swf/SwfJpegCheck.h"

#include <memory>
#include <turbojpeg.h>
#include <vector>

namespace platform::swf {

namespace {

struct HandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

} // namespace

std::string jpegDamage(const QByteArray& jpeg)
{
    Handle handle(tjInitDecompress());
    if (!handle)
        return "the JPEG decoder cannot be started";
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const auto length = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes, length, &width, &height, &subsampling, &colourspace) != 0)
        return tjGetErrorStr2(handle.get());
    const tjscalingfactor eighth { 1, 8 };
    const int scaledWidth = TJSCALED(width, eighth);
    const int scaledHeight = TJSCALED(height, eighth);
    // The decoder converts YCbCr and RGB pictures to grey, but CMYK ones only to CMYK.
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    const int format = cmyk ? TJPF_CMYK : TJPF_GRAY;
    std::vector<unsigned char> pixels(
        static_cast<std::size_t>(scaledWidth) * static_cast<std::size_t>(scaledHeight) * tjPixelSize[format]);
    if (tjDecompress2(handle.get(), bytes, length, pixels.data(), scaledWidth, 0, scaledHeight, format,
            TJFLAG_STOPONWARNING)
        != 0)
        return tjGetErrorStr2(handle.get());
    return {};
}

} // namespace platform::swf
