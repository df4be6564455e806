/*
 * Supplies the steps a Flash movie builder shares: choosing output paths, fitting the stage to a
 * photo, turning photos into JPEGs and comments into MP3 or PCM, and packing the finished movie.
 * The subclass owns the stage behind stage() and setStage(), while fShowWidth and fShowHeight
 * repeat its size for the HTML and the archive. Helpers that create files append them to a list
 * the caller passes in; that list has to outlive the use of the files, and deleteTemporaries then
 * empties it. setTargetFile must come before packIntoArchive, which needs both paths it sets.
 */
#include "photos/FlashMakerBase.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/ImageShrinker.h"
#include "common/SystemInfo.h"
#include "photos/ZavArchive.h"
#include "photos/ZavXMLContainer.h"
#include "photos/ZavXMLFlashMovie.h"
#include "photos/ZavZipArchiveSaver.h"
#include "platform/swf/SwfMp3.h"
#include "sounds/FormatMgr.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"

namespace tellora {

FlashMakerBase::FlashMakerBase(const std::vector<IFileInfoPtr>& imageFiles,
    const std::vector<IFileInfoPtr>& audioFiles, int showWidth, int showHeight, int fps)
    : fImageFiles(imageFiles)
    , fAudioFiles(audioFiles)
    , fShowWidth(showWidth)
    , fShowHeight(showHeight)
    , fFps(fps)
{
}

FlashMakerBase::~FlashMakerBase() = default;

// A null value yields an empty extension and so ends in the exception. Choosing a .swf clears an
// earlier archive, because TargetFile() prefers the archive whenever one is set.
void FlashMakerBase::setTargetFile(const IFileInfoPtr& value)
{
    const QString ext = value ? value->Extension().toLower() : QString();
    if (ext == QLatin1String(".swf")) {
        fTargetFile = value;
        fZavArchiveFile.reset();
    } else if (ext == QLatin1String(".zav")) {
        fZavArchiveFile = value;
        fTargetFile = SystemInfo::getWorkingDir(kWorkingFolder)
                          ->uniqueFileName(QStringLiteral("slideshow"), QStringLiteral(".swf"));
    } else {
        throw Exception(QStringLiteral("Invalid file extension ") + (value ? value->FullName() : QString()));
    }
}

int FlashMakerBase::framesOf(double seconds) const
{
    // The cast drops the fraction: at 20 frames a second 1.99 seconds give 39.8, hence 39 frames,
    // and a length under 0.05 seconds gives 0.
    return static_cast<int>(fFps * seconds);
}

void FlashMakerBase::fitStageToImage(const IFileInfoPtr& image)
{
    const QString ext = image->Extension().toLower();
    if (ext != QLatin1String(".jpg") && ext != QLatin1String(".jpeg") && ext != QLatin1String(".png"))
        throw Exception(QStringLiteral("images not supported with type: ") + ext
            + QStringLiteral(" (expected: .jpg, .jpeg or .png)"));
    // The size the photo is shown at: turned upright by its orientation mark, as its slide is.
    QSize size;
    try {
        const QPoint upright = ImageShrinker::getDimensions(image);
        size = QSize(upright.x(), upright.y());
    } catch (const Exception&) {
    }
    if (size.isEmpty())
        throw Exception(QStringLiteral("Error loading image ") + image->FullName());
    // The current stage is the box. The result goes into the show size and the stage together,
    // since getHtml and packIntoArchive read the first and centerRect the second.
    const QSize s = ImageShrinker::fitInto(size, stage());
    fShowWidth = s.width();
    fShowHeight = s.height();
    setStage(s);
}

QPoint FlashMakerBase::centerRect(int w, int h) const
{
    const QSize s = stage();
    // Integer halves, never negative: on an 800 x 600 stage a 401 x 700 picture gets x = 399 / 2 =
    // 199 and y = 0.
    return { w < s.width() ? (s.width() - w) / 2 : 0, h < s.height() ? (s.height() - h) / 2 : 0 };
}

IFileInfoPtr FlashMakerBase::imageForSound(const ISoundTrackPtr& sound, const IFileInfoPtr& def)
{
    const SoundAttachment* attachment = sound ? sound->getAttachment() : nullptr;
    if (attachment && attachment->getImageCount() > 0)
        return attachment->getImage(0);
    return def;
}

IFileInfoPtr FlashMakerBase::prepareAudioFile(
    const ISoundTrackPtr& sound, std::vector<IFileInfoPtr>& temporaries)
{
    const IFileInfoPtr comment = sound->getClassification();
    const bool exists = comment && comment->Exists();
    const IHeaderEditorPtr editor = sound->getHeaderEditor();
    // An MP3 is handed out as it is, and a WAV only if it is still tafWav after its header was
    // read again; other formats fall through to the conversion.
    if (exists && editor) {
        const TAudioFormat format = editor->getAudioFormat(sound);
        if (format == tafMp3)
            return comment;
        // A ".wav" may hold ADPCM; reading the header again reads its real format.
        if (format == tafWav) {
            editor->loadHeaderInfo(sound, true);
            editor->loadFormatInfo(sound);
            if (editor->getAudioFormat(sound) == tafWav)
                return comment;
        }
    }
    // The working copy, or the comment converted into a new "wavconv" file.
    if (!exists || !editor) {
        // Without a comment file on disk, or without an editor to tell its format, the original is
        // the only candidate; a missing one gives null rather than an exception.
        const IFileInfoPtr original = sound->getOriginal();
        return original && original->Exists() ? original : nullptr;
    }
    const IFileInfoPtr pcm = FormatMgr::getInstance()->asPcm(sound);
    if (!pcm)
        throw Exception(QStringLiteral("Unable to convert ") + comment->FullName());
    // asPcm may hand back the comment or the original itself. Those belong to the show, so they
    // must stay off the list that deleteTemporaries erases.
    if (!pcm->equals(comment) && !(sound->getOriginal() && pcm->equals(sound->getOriginal())))
        temporaries.push_back(pcm);
    return pcm;
}

bool FlashMakerBase::hasMp3Encoder()
{
    const IFileInfoPtr lame = AppProps::getLameEncoderPath();
    return lame && lame->Exists();
}

double FlashMakerBase::durationOf(const IFileInfoPtr& file)
{
    const ISoundTrackPtr track = SoundTrackFactory::byName(QStringLiteral("DirectorySoundTrackFactory"))
                                     ->newSoundTrack(TGlob {}, file, nullptr);
    if (SoundTrack* impl = track->getImplementation())
        impl->loadHeaderInfo();
    return track->getDuration();
}

IFileInfoPtr FlashMakerBase::encodeMp3(
    const IFileInfoPtr& image, const IFileInfoPtr& source, std::vector<IFileInfoPtr>& temporaries)
{
    const IFileInfoPtr mp3 = SystemInfo::getTemporaryFile(
        kWorkingFolder, QFileInfo(image->Name()).completeBaseName(), QStringLiteral(".mp3"));
    // Listed before the encoder runs, so a failed or half-written file is deleted too.
    temporaries.push_back(mp3);
    SoundMgr::getInstance().convertToMp3Experimental(source, mp3);
    QFile written(mp3->FullName());
    if (!written.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = written.readAll();
    const auto bytes
        = std::span(reinterpret_cast<const std::uint8_t*>(data.data()), std::size_t(data.size()));
    // Success is judged by parsing the result as MP3, not by the encoder call. bytes only views
    // data, so data has to live until the parse is done.
    return platform::swf::SwfMp3::fromFile(bytes) ? mp3 : nullptr;
}

IFileInfoPtr FlashMakerBase::prepareCommentFile(const IFileInfoPtr& image, const IFileInfoPtr& comment,
    bool mp3Encoder, std::vector<IFileInfoPtr>& temporaries)
{
    const ISoundTrackPtr sound = SoundTrackFactory::byName(QStringLiteral("DirectorySoundTrackFactory"))
                                     ->newSoundTrack(TGlob {}, comment, nullptr);
    if (SoundTrack* impl = sound->getImplementation())
        impl->loadHeaderInfo();
    const TAudioFormat format = sound->getHeaderEditor()->getAudioFormat(sound);
    // WMA is encoded straight from the comment; WAV (ADPCM through its PCM copy) below.
    if (mp3Encoder && format == tafWma)
        if (const IFileInfoPtr mp3 = encodeMp3(image, comment, temporaries))
            return mp3;
    const IFileInfoPtr playable = prepareAudioFile(sound, temporaries);
    // A WMA that gets here with an encoder has already failed to encode once, so what
    // prepareAudioFile returned is used without a second try; an MP3 needs no encoding.
    if (!playable || !mp3Encoder || format == tafMp3 || format == tafWma)
        return playable;
    const IFileInfoPtr mp3 = encodeMp3(image, playable, temporaries);
    // What the encoder refuses (a stereo WAV) goes into the movie as PCM.
    return mp3 ? mp3 : playable;
}

IFileInfoPtr FlashMakerBase::shrinkImageToStage(const IFileInfoPtr& image, int& w, int& h,
    ImageShrinker& shrinker, std::vector<IFileInfoPtr>& temporaries)
{
    const IFileInfoPtr target
        = SystemInfo::getTemporaryFile(kWorkingFolder, QStringLiteral("image"), QStringLiteral(".jpg"));
    temporaries.push_back(target);
    shrinker.setDimensions(QSize(w, h));
    const QPoint size = shrinker.shrink(image, target);
    w = size.x();
    h = size.y();
    return target;
}

IFileInfoPtr FlashMakerBase::shrinkJpegToStage(const IFileInfoPtr& image, int& w, int& h,
    ImageShrinker& shrinker, std::vector<IFileInfoPtr>& temporaries)
{
    QSize size;
    try {
        const QPoint upright = ImageShrinker::getDimensions(image);
        size = QSize(upright.x(), upright.y());
    } catch (const Exception&) {
    }
    if (size.isEmpty()) {
        // Unlike in fitStageToImage, an unreadable photo is reported and answered with null here,
        // so one bad picture need not end the whole movie.
        ErrorHandler::instance().error(QStringLiteral("Error loading jpeg image") + image->FullName());
        return nullptr;
    }
    // A JPEG that fits the stage and stands upright as stored goes into the movie as it is.
    QImageReader reader(image->FullName());
    reader.setAutoTransform(true);
    const bool uprightJpeg
        = reader.format() == "jpeg" && reader.transformation() == QImageIOHandler::TransformationNone;
    // An unchanged size from fitInto means the photo already fits: 640 x 480 in an 800 x 600 box
    // is returned untouched, 1600 x 1200 goes to the shrinker. The photo returned this way is the
    // caller's own file, so it is not listed as a temporary.
    if (uprightJpeg && ImageShrinker::fitInto(size, QSize(w, h)) == size) {
        w = size.width();
        h = size.height();
        return image;
    }
    return shrinkImageToStage(image, w, h, shrinker, temporaries);
}

void FlashMakerBase::packIntoArchive()
{
    auto archive = ZavArchive::createNew(std::make_unique<ZavZipArchiveSaver>(fZavArchiveFile));
    ZavXMLFlashMovie movie(archive->Container().getFlashMovie(false));
    movie.addMovie(fTargetFile, fShowWidth, fShowHeight, archive.get());
    archive->Container().save(*archive);
    archive->close();
}

void FlashMakerBase::deleteTemporaries(std::vector<IFileInfoPtr>& temporaries)
{
    for (const auto& file : temporaries) {
        // Each file has its own try, so one that cannot be deleted does not keep the rest; the
        // list is cleared regardless and a second call does nothing.
        try {
            if (file && file->Exists())
                file->deleteFile();
        } catch (const std::exception&) {
            // a file that will not go is left for the clean-up at exit
        }
    }
    temporaries.clear();
}

QString FlashMakerBase::getHtml(const QString& movieUrl) const
{
    // Without an address only the file name is used, so the page has to lie beside the movie. The
    // three-argument arg() fills all places in one pass, which leaves a %20 inside the address as
    // it is.
    const QString url = movieUrl.isEmpty() && fTargetFile ? fTargetFile->Name() : movieUrl;
    const QString w = QString::number(fShowWidth), h = QString::number(fShowHeight);
    return QStringLiteral(
        "<OBJECT classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" "
        "codebase=\"http://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab#version=6,0,40,0\" "
        "WIDTH=\"%1\" HEIGHT=\"%2\" id=\"myMovieName\">"
        "<PARAM NAME=movie VALUE=\"%3\"><PARAM NAME=quality VALUE=high>"
        "<PARAM NAME=bgcolor VALUE=#FFFFFF>"
        "<EMBED src=\"%3\" quality=high bgcolor=\"#FFFFFF\" WIDTH=\"%1\" HEIGHT=\"%2\" "
        "NAME=\"myMovieName\" ALIGN=\"CENTER\" TYPE=\"application/x-shockwave-flash\" "
        "PLUGINSPAGE=\"http://www.macromedia.com/go/getflashplayer\"></EMBED></OBJECT>")
        .arg(w, h, url);
}

} // namespace tellora
