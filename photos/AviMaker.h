#pragma once

#include "common/IFileInfo.h"
#include "photos/PhotosExport.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <memory>
#include <vector>

namespace tellora {

class ImageShrinker;
class TCoVoiceRecorder;

// Turns photos and a sound into an AVI video through the recorder component: each picture is
// fitted into the movie size on a plain background here and handed over as a bitmap, the sound
// as a PCM WAV file. The movie size is fixed by setMovieDimensions or by the first picture.
class TELLORA_PHOTOS_EXPORT AviMaker {
public:
    // Deletes an existing target and has the recorder create the AVI file with frameLength ms
    // frames. recorder is not owned.
    AviMaker(const IFileInfoPtr& target, int frameLength, TCoVoiceRecorder* recorder);
    ~AviMaker();
    AviMaker(const AviMaker&) = delete;
    AviMaker& operator=(const AviMaker&) = delete;

    // A ".jpg", ".jpeg" or ".png" picture shown for duration ms (0: the frame length). Throws
    // Exception "Unsupported image type: <name>" for other extensions, and the reader's error
    // for a picture that cannot be read.
    void addImage(const IFileInfoPtr& img, int duration);
    // A WAV or WMA sound as the audio stream from startPos ms. WMA and compressed WAV sounds are
    // converted to a temporary PCM WAV first (the AVI writer takes PCM only). Throws Exception
    // "mp3 files not yet supported when creating .avi files!" for MP3, "Audio file format not
    // supported: <name>" for others, EConvertError when a conversion fails.
    void addAudio(const IFileInfoPtr& audio, int startPos);
    void close();
    // Throws Exception "Movie dimensions have been set already. Can not change them!" once a
    // size is set.
    void setMovieDimensions(int width, int height);

    QColor BackgroundColor() const { return fBackgroundColor; }
    void setBackgroundColor(const QColor& value) { fBackgroundColor = value; }
    QSize Dimensions() const { return fDimensions; }

    // The picture as a packed device-independent bitmap: BITMAPINFOHEADER, then bottom-up
    // 24-bit BGR rows padded to four bytes.
    static QByteArray toPackedDib(const QImage& image);

private:
    QColor fBackgroundColor { Qt::white };
    QSize fDimensions { 0, 0 };
    IFileInfoPtr fTarget;
    int fFrameLength;
    TCoVoiceRecorder* fRecorder;
    std::unique_ptr<ImageShrinker> fImageShrinker;
    std::vector<IFileInfoPtr> fTemporaryFiles; // converted sounds, deleted with the maker
};

} // namespace tellora
