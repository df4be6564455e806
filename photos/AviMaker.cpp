/*
 * Builds an AVI file from still images and sound by preparing each input and handing it to the
 * recorder, which does the writing. The constructor starts the AVI, addImage and addAudio feed it,
 * and close ends it; the destructor only deletes temporary sound files, so close has to be called
 * explicitly. Images are fitted to one shared movie size and passed as packed bitmaps in memory.
 * Sound is passed as a PCM WAV file, converted through temporary files where needed.
 */
#include "photos/AviMaker.h"

#include "common/EConvertError.h"
#include "common/Exception.h"
#include "common/ImageShrinker.h"
#include "common/SystemInfo.h"
#include "sounds/ConversionWait.h"
#include "sounds/FormatMgr.h"
#include "sounds/SoundMgr.h"
#include "sounds/TCoVoiceRecorder.h"
#include "sounds/WavEditor.h"

#include <QtEndian>
#include <cstring>

namespace tellora {

namespace {

const QString kWavDir = QStringLiteral("Tellora\\Wav");

void putLe32(char* at, quint32 value)
{
    qToLittleEndian(value, at);
}

void putLe16(char* at, quint16 value)
{
    qToLittleEndian(value, at);
}

} // namespace

AviMaker::AviMaker(const IFileInfoPtr& target, int frameLength, TCoVoiceRecorder* recorder)
    : fTarget(target)
    , fFrameLength(frameLength)
    , fRecorder(recorder)
{
    if (!fRecorder)
        throw Exception(QStringLiteral("The recorder is not available"));
    // An existing target is deleted before the recorder creates the new AVI under that name.
    if (fTarget->Exists())
        fTarget->deleteFile();
    fRecorder->createAvi(fTarget, fFrameLength);
}

AviMaker::~AviMaker()
{
    // Each delete has its own try, so one failure neither skips the remaining files nor lets an
    // exception escape the destructor, which would end the program.
    for (const IFileInfoPtr& file : fTemporaryFiles) {
        try {
            file->deleteFile();
        } catch (...) { // a leftover in the temporary folder is cleaned up at exit
        }
    }
}

void AviMaker::setMovieDimensions(int width, int height)
{
    // This also throws once addImage has taken the size from a first image, so call it before
    // adding images. A size with a zero or negative side counts as not set.
    if (!fDimensions.isEmpty())
        throw Exception(QStringLiteral("Movie dimensions have been set already. Can not change them!"));
    fDimensions = QSize(width, height);
}

void AviMaker::addImage(const IFileInfoPtr& img, int duration)
{
    const QString extension = img->Extension().toLower();
    if (extension != ".jpg" && extension != ".jpeg" && extension != ".png")
        throw Exception(QStringLiteral("Unsupported image type: ") + img->Name());
    QImage bm = ImageShrinker::ImageIo().read(img->FullName(), true, QSize()).image;
    if (fDimensions.isEmpty())
        fDimensions = bm.size();
    // The shrinker is created once and keeps the dimensions fixed by then, so every later image is
    // fitted to the same size.
    if (!fImageShrinker) {
        fImageShrinker = std::make_unique<ImageShrinker>();
        fImageShrinker->setDimensions(fDimensions);
    }
    fImageShrinker->shrinkToScreen(bm, fBackgroundColor);
    // The block stays ours and readable for the length of the call.
    const QByteArray dib = toPackedDib(bm);
    fRecorder->addAviBitmap(reinterpret_cast<std::uintptr_t>(dib.constData()), duration);
}

void AviMaker::addAudio(const IFileInfoPtr& audio, int startPos)
{
    const QString extension = audio->Extension().toLower();
    if (extension == ".mp3")
        throw Exception(QStringLiteral("mp3 files not yet supported when creating .avi files!"));
    IFileInfoPtr wav = audio;
    if (extension == ".wma") {
        wav = SystemInfo::getTemporaryFile(kWavDir, audio->nameWithoutZavExtension(), QStringLiteral(".wav"));
        // Registered before the conversion runs, so the destructor also tries to delete the file
        // when decoding fails and this method throws.
        fTemporaryFiles.push_back(wav);
        bool decoded = false;
        SoundMgr::getInstance().convertWmaOrMp3ToWav(audio, wav, &decoded);
        if (!decoded)
            throw EConvertError(QStringLiteral("Can not convert %1 into a WAV file").arg(audio->FullName()));
    } else if (extension != ".wav") {
        throw Exception(QStringLiteral("Audio file format not supported: ") + audio->Name());
    }
    // The AVI writer takes PCM only, and our own WAV recordings are ADPCM.
    WavEditor editor(wav);
    editor.readHeader();
    if (editor.WaveFormat().formatTag != media::WAVE_FORMAT_PCM) {
        const IFileInfoPtr pcm
            = SystemInfo::getTemporaryFile(kWavDir, audio->nameWithoutZavExtension(), QStringLiteral(".wav"));
        fTemporaryFiles.push_back(pcm);
        if (auto* formats = dynamic_cast<FormatMgr*>(FormatMgr::getInstance().get()))
            formats->waitForPendingConversion();
        const ConversionWait conversion(*fRecorder, wav, pcm);
        // The wait is reached only if convert2pcm returns true; either one failing ends in the
        // exception.
        if (!fRecorder->convert2pcm(wav, pcm) || !conversion.wait())
            throw EConvertError(
                QStringLiteral("Can not convert %1 into a PCM WAV file").arg(audio->FullName()));
        wav = pcm;
    }
    fRecorder->addAviAudio(wav, startPos);
}

void AviMaker::close()
{
    fRecorder->closeAvi();
}

// Returns a 40-byte header followed directly by 24-bit pixel rows, with no colour table.
QByteArray AviMaker::toPackedDib(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    // Rounds each row up to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16. The
    // padding stays zero from the initial fill.
    const int stride = (width * 3 + 3) & ~3;
    QByteArray dib(40 + stride * height, '\0');
    char* header = dib.data();
    putLe32(header + 0, 40);
    putLe32(header + 4, static_cast<quint32>(width));
    putLe32(header + 8, static_cast<quint32>(height)); // positive: bottom-up rows
    putLe16(header + 12, 1);
    putLe16(header + 14, 24);
    putLe32(header + 16, 0); // BI_RGB
    putLe32(header + 20, static_cast<quint32>(stride * height));
    for (int y = 0; y < height; ++y) {
        const uchar* from = rgb.constScanLine(y);
        // Flips the rows: with height 2 and stride 16, the top row goes to offset 56 and the
        // bottom row to 40.
        auto* to
            = reinterpret_cast<uchar*>(dib.data() + 40 + static_cast<qsizetype>(height - 1 - y) * stride);
        for (int x = 0; x < width; ++x) {
            // Swaps red and blue, since RGB888 stores red first and the bitmap expects blue first.
            to[x * 3 + 0] = from[x * 3 + 2];
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3 + 0];
        }
    }
    return dib;
}

} // namespace tellora
