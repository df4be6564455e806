/*
 * Builds a SWF movie from photos and sounds as a row of tags that a player runs in order.
 * prepareNew or prepare appends definitions, placements and frames to fTags, and assemble moves
 * them into fMovie; save and bytes throw until that has happened. Characters take their ids from
 * fNextId, so ids stay unique across slides, buttons, fonts and sounds. Slides take rising depths
 * from 0, each removing the one before it. Pictures and sounds are read into the tags while
 * building, so the temporary files can be deleted before the movie is saved.
 */
#include "photos/PlainFlashMaker.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "common/Exception.h"
#include "common/IDirectoryInfo.h"
#include "common/ImageShrinker.h"
#include "common/ProgramFolders.h"
#include "common/ServiceAddresses.h"
#include "photos/ZavXMLSlideShow.h"
#include "platform/media/WaveFormat.h"
#include "platform/riff/WavChunks.h"
#include "platform/swf/SwfFontBuilder.h"
#include "platform/swf/SwfMp3.h"
#include "platform/swf/SwfPcmSound.h"
#include "platform/swf/SwfSoundDecoder.h"
#include "platform/swf/SwfTags.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundTrack.h"

namespace tellora {

using namespace platform::swf;

namespace {

const QString kCaptionFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
constexpr int kCaptionSize = 15;

std::vector<std::uint8_t> readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Unable to read ") + path);
    const QByteArray data = file.readAll();
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// A JPEG stream of the picture, as DefineBitsJPEG2 carries it.
std::vector<std::uint8_t> jpegOf(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", 90);
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// 16-bit PCM of a WAV file; throws for anything else.
SwfPcmSound pcmOfWav(const std::vector<std::uint8_t>& file, const QString& path)
{
    const platform::riff::MemorySource source(file);
    const auto chunks = platform::riff::findWavChunks(source);
    const auto format = chunks.ok() ? media::WaveFormat::fromBytes(chunks.format) : std::nullopt;
    if (!format || format->formatTag != media::WAVE_FORMAT_PCM || format->bitsPerSample != 16)
        throw Exception(QStringLiteral("Not a 16-bit PCM WAV file: ") + path);
    // Whole samples, then whole frames: 1003 data bytes give 501 samples, and in stereo the resize
    // below cuts them to 500, so that left and right stay paired. The copy takes the file's
    // little-endian samples as they lie, which needs a little-endian machine.
    const std::size_t count = chunks.data.size / 2;
    std::vector<std::int16_t> samples(count);
    std::memcpy(samples.data(), file.data() + chunks.data.dataOffset, count * 2);
    samples.resize(count - count % format->channels);
    return SwfPcmSound::fromPcm16(samples, int(format->samplesPerSec), format->channels);
}

} // namespace

PlainFlashMaker::PlainFlashMaker(const std::vector<IFileInfoPtr>& imageFiles,
    const std::vector<IFileInfoPtr>& audioFiles, int showWidth, int showHeight, int fps)
    : FlashMakerBase(imageFiles, audioFiles, showWidth, showHeight, fps)
    , fStage(showWidth, showHeight)
{
    setSlideMinDuration(2000);
}

PlainFlashMaker::~PlainFlashMaker() = default;

bool PlainFlashMaker::reportProgress(UploadProgressMessageType kind, int amount)
{
    return fOnProgress ? fOnProgress(kind, amount) : true;
}

QImage PlainFlashMaker::controlBitmap(const QString& name, int width, int height)
{
    const IDirectoryInfoPtr root = programDirectory();
    if (root) {
        QImage image(root->FullName() + QLatin1Char('/') + name);
        if (!image.isNull() && image.size() == QSize(width, height))
            return image;
    }
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool panel = width > height * 2;
    QLinearGradient shade(0, 0, 0, height);
    shade.setColorAt(0, panel ? QColor(0x3a, 0x6f, 0xb0) : QColor(0x50, 0x50, 0x58));
    shade.setColorAt(1, panel ? QColor(0x1c, 0x3d, 0x6e) : QColor(0x22, 0x22, 0x28));
    p.fillRect(image.rect(), shade);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Both sides come from the height, so the glyph is square and sits at the left end of a panel:
    // at height 37 it runs from about 10 to 27, clear of the caption that starts at 34.
    const QRectF glyph(height * 0.28, height * 0.28, height * 0.44, height * 0.44);
    if (name.contains(QLatin1String("stop"))) {
        p.drawRect(glyph);
    } else if (name.contains(QLatin1String("get-zav"))) {
        // an arrow pointing down into a tray
        const double cx = glyph.center().x();
        p.drawPolygon(QPolygonF({ { cx - 3, glyph.top() }, { cx + 3, glyph.top() },
            { cx + 3, glyph.center().y() }, { cx + 7, glyph.center().y() }, { cx, glyph.bottom() },
            { cx - 7, glyph.center().y() }, { cx - 3, glyph.center().y() } }));
    } else {
        // play and replay: a triangle pointing right
        p.drawPolygon(
            QPolygonF({ glyph.topLeft(), glyph.bottomLeft(), { glyph.right(), glyph.center().y() } }));
    }
    return image;
}

std::uint16_t PlainFlashMaker::addButton(
    const QImage& bitmap, int x, int y, int depth, const SwfActions& actions)
{
    // Definitions must come before their use: the shape refers to the bitmap, the button to the
    // shape, and the placement to the button. The one shape serves all button states, so the
    // button looks the same when pressed.
    const std::uint16_t bitmapId = fNextId++, shape = fNextId++, button = fNextId++;
    fTags.push_back(tags::defineBitsJpeg2(bitmapId, jpegOf(bitmap)));
    fTags.push_back(tags::defineBitmapShape(shape, bitmapId, bitmap.width(), bitmap.height()));
    tags::ButtonCondition click;
    click.actions = actions;
    fTags.push_back(tags::defineButton2(button, { { tags::kAllStates, shape, 1, {} } }, { click }));
    fTags.push_back(tags::placeObject2(
        { std::uint16_t(depth), button, SwfMatrix::translation(twips(x), twips(y)), false }));
    return button;
}

void PlainFlashMaker::addCaption(
    SwfFontBuilder& font, std::uint16_t fontId, const QString& text, int x, int y, int depth)
{
    const std::uint16_t id = fNextId++;
    // The caption's top at y: its baseline one font size lower.
    fTags.push_back(font.defineText(id, fontId, text, x, y + kCaptionSize, kCaptionSize, { 255, 255, 255 }));
    // No matrix: x and y are already part of the text's definition.
    fTags.push_back(tags::placeObject2({ std::uint16_t(depth), id, std::nullopt, false }));
}

void PlainFlashMaker::addPlayStopButtons(int depth)
{
    // The 32-pixel buttons end 8 pixels above the stage's lower edge: on a stage 480 high they
    // cover 440 to 472.
    const int y = fStage.height() - 40;
    // stop halts the timeline only, and a started sound plays on without it; hence stopSounds.
    // Play needs it as well, or a comment still sounding would overlap its own restart.
    addButton(controlBitmap(kStopImage, 32, 32), 4, y, depth, SwfActions().stopSounds().stop());
    addButton(controlBitmap(kPlayImage, 32, 32), 40, y, depth + 1,
        SwfActions().stopSounds().stop().gotoFrame(0).play());
}

void PlainFlashMaker::addReplayPanel(int depth)
{
    const int left = fStage.width() > kPanelWidth ? (fStage.width() - kPanelWidth) / 2 : 0;
    const int top = fStage.height() > kPanelHeight ? (fStage.height() - kPanelHeight) / 2 : 0;
    SwfFontBuilder font(kCaptionFont, QStringLiteral("DejaVu Sans"), true);
    font.addText(kReplayCaption);
    font.addText(kGetZavCaption);
    const std::uint16_t fontId = fNextId++;
    fTags.push_back(font.defineFont2(fontId));
    // Above the play and stop buttons, each control and caption at a depth of its own.
    addButton(controlBitmap(kReplayImage, 250, 37), left, top, depth + 2,
        SwfActions().stopSounds().stop().gotoFrame(0).play());
    addCaption(font, fontId, kReplayCaption, left + 34, top + 11, depth + 12);
    addButton(controlBitmap(kGetZavImage, 250, 37), left, top + 55, depth + 3,
        SwfActions().getUrl(
            ServiceAddresses::productPage(QStringLiteral("/")).toString().toStdString(), "_blank"));
    addCaption(font, fontId, kGetZavCaption, left + 34, top + 66, depth + 13);
}

void PlainFlashMaker::placeSlide(const IFileInfoPtr& jpeg, int w, int h, int depth)
{
    // The file's bytes go in as they are; w and h size the shape and centre it. The caller picks a
    // free depth and removes the slide before.
    const QPoint at = centerRect(w, h);
    const std::uint16_t bitmap = fNextId++, shape = fNextId++;
    fTags.push_back(tags::defineBitsJpeg2(bitmap, readAll(jpeg->FullName())));
    fTags.push_back(tags::defineBitmapShape(shape, bitmap, w, h));
    fTags.push_back(tags::placeObject2(
        { std::uint16_t(depth), shape, SwfMatrix::translation(twips(at.x()), twips(at.y())), false }));
}

void PlainFlashMaker::addSound(const IFileInfoPtr& playable)
{
    const auto file = readAll(playable->FullName());
    const std::uint16_t id = fNextId++;
    // A WAV file is PCM, whatever its samples look like to a search for MP3 frames.
    const bool wav = file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0
        && std::memcmp(file.data() + 8, "WAVE", 4) == 0;
    const auto mp3 = wav ? std::nullopt : SwfMp3::fromFile(file);
    // An MP3 goes in unchanged when SWF has a code for its rate, as for 44100 Hz; 48000 Hz has
    // none and takes the branch below. A file that is neither MP3 nor 16-bit PCM WAV makes
    // pcmOfWav throw, which ends the build.
    if (mp3 && mp3->rateCode()) {
        fTags.push_back(
            tags::defineSound(id, { SwfSoundFormat::Mp3, *mp3->rateCode(), true, mp3->channels == 2 },
                mp3->samplesPerChannel, mp3->soundData()));
    } else if (mp3) {
        // MP3 at a rate the movie lacks: decoded and put in as PCM.
        SwfSound sound;
        sound.format = SwfSoundFormat::Mp3;
        const auto data = mp3->soundData();
        sound.data = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
        const auto pcm = SwfSoundDecoder::decode(sound);
        fTags.push_back(
            SwfPcmSound::fromPcm16(pcm, SwfSoundDecoder::kRate, SwfSoundDecoder::kChannels).defineSound(id));
    } else {
        fTags.push_back(pcmOfWav(file, playable->FullName()).defineSound(id));
    }
    // The sound starts with the next frame shown, so a showFrame must follow. It then plays apart
    // from the timeline, and the caller has to allow enough frames for it.
    fTags.push_back(tags::startSound(id));
}

void PlainFlashMaker::showFrames(int count)
{
    // Even 0 or a negative count shows one frame, since tags take effect only when a frame is
    // shown.
    for (int i = 0; i < std::max(1, count); ++i)
        fTags.push_back(tags::showFrame());
}

void PlainFlashMaker::withTemporaries(const std::function<void(std::vector<IFileInfoPtr>&)>& build)
{
    std::vector<IFileInfoPtr> temporaries;
    try {
        build(temporaries);
    } catch (...) {
        deleteTemporaries(temporaries);
        throw;
    }
    deleteTemporaries(temporaries);
}

// The slide gets a frame of its own before the first sound, so that a stopSounds action placed
// with the slide does not cut that sound off. Two sounds of 66 and 56 frames with a total of 122
// run as 1 + 66 + 55: the last sound takes what is left, and any lengthening to the minimum falls
// after it.
void PlainFlashMaker::showSlide(const std::vector<SlideSound>& sounds, int frames)
{
    if (sounds.empty()) {
        showFrames(frames);
        return;
    }
    showFrames(1);
    int shown = 1;
    for (std::size_t k = 0; k < sounds.size(); ++k) {
        addSound(sounds[k].file);
        reportProgress(upDeltaAudio, 1);
        if (k + 1 < sounds.size()) {
            showFrames(sounds[k].frames);
            shown += std::max(1, sounds[k].frames);
        }
    }
    showFrames(frames - shown);
}

// The stop action gets a frame of its own after all that went before. Without it a player starts
// again at frame 0 after the last frame.
void PlainFlashMaker::stopAtEnd()
{
    showFrames(1);
    fTags.push_back(tags::doAction(SwfActions().stop()));
    showFrames(1);
}

// Builds the movie from the sounds: controls first, then a slide for each sound and for each
// further photo of it, then the replay panel and the stop. The depth rises by one per step even
// when a sound has no photo, so depth - 1 is always the place of the step before, and
// previousShown tells whether anything lies there.
void PlainFlashMaker::prepareNew()
{
    ImageShrinker shrinker;
    shrinker.setQuality(80);
    withTemporaries([&](std::vector<IFileInfoPtr>& temporaries) {
        const int count = fSounds ? fSounds->Count() : 0;
        // The stage is fitted to the first photo before anything is placed, because buttons and
        // slides take their positions from fStage.
        if (fWrapFirstImage && count > 0)
            if (const IFileInfoPtr first = imageForSound(fSounds->getItem(0), fStartImage))
                fitStageToImage(first);
        if (fShowPlayStopButtons)
            addPlayStopButtons(kControlDepth);

        const ISoundTrackPtr only = count == 1 ? fSounds->getItem(0) : nullptr;
        auto* onlyAttachment = only ? dynamic_cast<SoundImageAttachment*>(only->getAttachment()) : nullptr;
        // Only a lone sound with a photo and a comment has its photos spread over the comment; in
        // other cases a slide lasts as long as its sound and further photos get the minimum.
        const bool singleComment
            = onlyAttachment && onlyAttachment->getImageCount() > 0 && only->getClassification() != nullptr;
        std::int64_t movieLength = 0;

        int depth = 0;
        bool previousShown = false;
        for (int i = 0; i < count; ++i) {
            const ISoundTrackPtr sound = fSounds->getItem(i);
            const IFileInfoPtr comment = sound->getClassification();
            // The length comes from the header, so it is loaded before getDuration is used for the
            // timings and the frames.
            if (comment && comment->Exists())
                if (SoundTrack* impl = sound->getImplementation())
                    impl->loadHeaderInfo();
            if (singleComment && i == 0) {
                // In units of 100 ns: 12.5 s becomes 125000000, and dividing by 1e7 later gives
                // seconds again. The timings are worked out here, before getShowImageDuration is
                // asked.
                movieLength = static_cast<std::int64_t>(sound->getDuration() * 1e7);
                onlyAttachment->calculateShowTimings(movieLength, 0);
            }
            auto* attachment = dynamic_cast<SoundImageAttachment*>(sound->getAttachment());

            const IFileInfoPtr photo = imageForSound(sound, i == 0 ? fStartImage : nullptr);
            IFileInfoPtr slide;
            int w = fStage.width(), h = fStage.height();
            if (photo)
                slide = shrinkImageToStage(photo, w, h, shrinker, temporaries);

            int frames = fMinDuration;
            IFileInfoPtr playable;
            // A comment of 0.01 s or less counts as silence, and the slide stays at the minimum
            // length.
            if (comment && sound->getDuration() > 0.01) {
                playable = prepareAudioFile(sound, temporaries);
                // A shared comment gives the first photo its share without a pause; otherwise 16
                // frames follow the sound, so 100 frames make 116.
                if (playable)
                    frames = singleComment ? framesOf(attachment->getShowImageDuration(0, movieLength) / 1e7)
                                           : framesOf(sound->getDuration()) + 16;
            }
            if (slide) {
                placeSlide(slide, w, h, depth);
                reportProgress(upDeltaImages, 1);
                fTags.push_back(tags::doAction(SwfActions().stopSounds()));
            }
            // The slide before goes (a sound without a photo leaves its depth empty).
            if (previousShown)
                fTags.push_back(tags::removeObject2(std::uint16_t(depth - 1)));
            previousShown = slide != nullptr;
            frames = std::max(frames, fMinDuration);
            showSlide(
                playable ? std::vector<SlideSound> { { playable, frames } } : std::vector<SlideSound> {},
                frames);
            ++depth;

            // Further photos of the sound, each a slide of its own that leaves the sound playing.
            const int images = attachment ? attachment->getImageCount() : 0;
            for (int k = 1; k < images; ++k) {
                const int more = framesOf(attachment->getShowImageDuration(k, movieLength) / 1e7);
                int kw = fStage.width(), kh = fStage.height();
                const IFileInfoPtr next
                    = shrinkImageToStage(attachment->getImage(k), kw, kh, shrinker, temporaries);
                placeSlide(next, kw, kh, depth);
                reportProgress(upDeltaImages, 1);
                if (previousShown)
                    fTags.push_back(tags::removeObject2(std::uint16_t(depth - 1)));
                previousShown = true;
                // Outside a single comment the timings are not this movie's: the shortest slide.
                showFrames(singleComment ? more : fMinDuration);
                ++depth;
            }
        }
        if (fReplayButton)
            addReplayPanel(kControlDepth);
        if (fForceStopAtEnd)
            stopAtEnd();
        assemble();
    });
}

void PlainFlashMaker::prepare()
{
    const bool mp3Encoder = hasMp3Encoder();
    ImageShrinker shrinker;
    shrinker.setQuality(80);
    // A show's comment list runs parallel to its photos, with a gap for a photo without one.
    std::vector<IFileInfoPtr> audioFiles;
    // With the gaps gone the list no longer runs parallel to the photos; the loop below looks
    // comments up by photo, not by index.
    std::copy_if(fAudioFiles.begin(), fAudioFiles.end(), std::back_inserter(audioFiles),
        [](const IFileInfoPtr& file) { return file != nullptr; });
    withTemporaries([&](std::vector<IFileInfoPtr>& temporaries) {
        const bool single = fImageFiles.size() == 1;
        // The one slide lies at depth 0, under the buttons at 2 and 3, though it is placed after
        // them.
        if (single)
            addPlayStopButtons(2);
        bool previousShown = false;
        for (std::size_t i = 0; i < fImageFiles.size(); ++i) {
            const IFileInfoPtr& image = fImageFiles[i];
            int w = fStage.width(), h = fStage.height();
            const IFileInfoPtr slide = shrinkJpegToStage(image, w, h, shrinker, temporaries);

            // Every comment of the photo, each given its length and a pause of 16 frames.
            std::vector<IFileInfoPtr> comments;
            ZavXMLSlideShow::audioFilesForImage(image, audioFiles, comments);
            std::vector<SlideSound> sounds;
            int frames = 0;
            for (const IFileInfoPtr& comment : comments) {
                if (!comment->Exists())
                    continue;
                if (const IFileInfoPtr playable
                    = prepareCommentFile(image, comment, mp3Encoder, temporaries)) {
                    // Comments of 50 and 40 frames are entered as 66 and 56, and frames adds up to
                    // 122.
                    sounds.push_back({ playable, framesOf(durationOf(playable)) + 16 });
                    frames += sounds.back().frames;
                }
            }

            if (slide) {
                placeSlide(slide, w, h, int(i));
                reportProgress(upDeltaImages, 1);
            }
            // At i = 0 previousShown is false, so i - 1 never goes below 0.
            if (previousShown)
                fTags.push_back(tags::removeObject2(std::uint16_t(i - 1)));
            previousShown = slide != nullptr;
            showSlide(sounds, std::max(frames, fMinDuration));
        }
        if (single)
            stopAtEnd();
        assemble();
    });
}

void PlainFlashMaker::assemble()
{
    // The rectangle is in twips, 640 x 480 giving 12800 x 9600, and takes the stage as it is now,
    // after any fitting.
    fMovie.emplace(SwfRect { 0, twips(fStage.width()), 0, twips(fStage.height()) }, double(fFps));
    for (auto& tag : fTags)
        fMovie->add(std::move(tag));
    fTags.clear();
}

std::vector<std::uint8_t> PlainFlashMaker::bytes() const
{
    if (!fMovie)
        throw Exception(QStringLiteral("The movie is not prepared"));
    return fMovie->bytes(true);
}

void PlainFlashMaker::save()
{
    if (!fTargetFile)
        throw Exception(QStringLiteral("TargetFile must be specified. It can not be empty."));
    if (!fMovie)
        throw Exception(QStringLiteral("The movie is not prepared"));
    try {
        fMovie->save(fTargetFile->FullName().toStdString(), true);
    } catch (const std::runtime_error& e) {
        throw Exception(QStringLiteral("Unable to write ") + fTargetFile->FullName() + QStringLiteral(": ")
            + QString::fromStdString(e.what()));
    }
    // Two steps are reported whether or not there is an archive, so the sum of the amounts stays
    // the same.
    reportProgress(upDeltaOther, 1);
    if (fZavArchiveFile)
        packIntoArchive();
    reportProgress(upDeltaOther, 1);
}

} // namespace tellora
