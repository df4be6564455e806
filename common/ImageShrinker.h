#pragma once

#include "common/CommonExport.h"
#include "common/IFileInfo.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <memory>

class QIODevice;

namespace tellora {

// Makes pictures smaller before they are mailed, packed or turned into movies: a picture is
// turned upright by its orientation mark, scaled to fit a box keeping its proportions (never
// enlarged) and written as a file or as JPEG into a stream.
//
// One shrinker is used by one thread at a time; it may shrink many pictures one after another.
class TELLORA_COMMON_EXPORT ImageShrinker {
public:
    // How pictures are read from and written to disk. The shrinker's errors come from here, so
    // tests put in one that fails on purpose.
    class ImageIo {
    public:
        virtual ~ImageIo() = default;
        // A picture as read: image may be smaller than the picture (a JPEG decoded at a
        // reduced scale) but still covers the picture's size fitted into the box asked for;
        // fullSize is the picture's own size, both upright when read with autoRotate.
        struct Picture {
            QImage image;
            QSize fullSize;
        };
        // The picture at path, turned by its orientation mark when autoRotate. JPEG pictures are
        // decoded at the smallest scale (1/8, 1/4, 1/2) still covering their size fitted into
        // box; an empty box asks for the full size. Throws EInOutError when the file cannot be
        // opened or read, Exception when its content is no picture we can decode or states more
        // pixels than photos have (picture_size, checked before decoding),
        // EOutOfResources when there is no memory for it.
        virtual Picture read(const QString& path, bool autoRotate, QSize box);
        // Width and height of the picture at path from its header, upright when autoRotate.
        // Errors as for read.
        virtual QSize dimensions(const QString& path, bool autoRotate);
        // Writes image into device in format ("jpeg", "png", ...) with quality (0-100, -1 the
        // format's default). Throws EInOutError when writing fails.
        virtual void write(const QImage& image, QIODevice& device, const QByteArray& format, int quality);
    };

    // A box of 800 x 800 pixels, JPEG quality 85, automatic rotation on; reads and writes through
    // Qt's image readers and writers unless io is given.
    explicit ImageShrinker(std::shared_ptr<ImageIo> io = nullptr);

    bool AutoRotate() const { return fAutoRotate; }
    void setAutoRotate(bool value) { fAutoRotate = value; }
    // Kept for callers; shrinking does not look at it (written pictures carry no EXIF block).
    bool PreserveExif() const { return fPreserveExif; }
    void setPreserveExif(bool value) { fPreserveExif = value; }
    int Quality() const { return fQuality; }
    void setQuality(int value) { fQuality = value; }
    // The box pictures are fitted into.
    QSize Dimensions() const { return fDimensions; }
    void setDimensions(QSize value) { fDimensions = value; }

    // Shrinks the picture src into the file target, in the format that target's extension names
    // (".jpg" and ".jpeg" as JPEG with Quality); answers the written width and height. The
    // target is replaced through a temporary file, so a failure leaves it as it was. When src
    // and target are the same file the picture goes to a new file beside it first, which is
    // then renamed over the target. An input/output error is tried again after 350 ms and an
    // out-of-resources error at once, four attempts in all; then, and for any other error at
    // once, the error is raised (the extra file of the same-file case deleted first).
    QPoint shrink(const IFileInfoPtr& src, const IFileInfoPtr& target);
    // The same fitting, written as JPEG with Quality into stream at its current position.
    // Errors are raised at once.
    void shrinkToStreamAsJpeg(const IFileInfoPtr& src, QIODevice& stream);

    // The size a picture of size picture gets in box: the limiting side becomes the box's side,
    // the other is scaled and truncated to whole pixels; a picture that fits keeps its size.
    static QSize fitInto(QSize picture, QSize box);

    // How long shrink waits before it tries again after an input/output error.
    static constexpr int kInOutRetryDelayMs = 350;
    static constexpr int kAttempts = 4;

    // The picture of src turned upright (when AutoRotate) and fitted into the box, for callers
    // that draw on it before writing it themselves. Errors as for shrinkToStreamAsJpeg.
    QImage loadFitted(const IFileInfoPtr& src);

    // Fits bm into the box (resampled bicubically when it is larger) and replaces it by a
    // picture of exactly the box's size filled with background, the fitted picture centred on
    // it (its left and top edges rounded down).
    void shrinkToScreen(QImage& bm, const QColor& background);

    // Width and height of the picture src after turning it upright by its orientation mark,
    // from its header. Errors as for shrinkToStreamAsJpeg.
    static QPoint getDimensions(const IFileInfoPtr& src);

private:
    // Writes the picture of src to work in format; the written size.
    QPoint writeShrunk(const IFileInfoPtr& src, const IFileInfoPtr& work, const QByteArray& format);

    std::shared_ptr<ImageIo> fIo;
    bool fAutoRotate = true;
    bool fPreserveExif = true;
    int fQuality = 85;
    QSize fDimensions { 800, 800 };
};

} // namespace tellora
