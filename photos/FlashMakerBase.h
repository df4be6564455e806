#pragma once

#include "photos/PhotosExport.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "common/IFileInfo.h"
#include "common/TFoMessenger.h"
#include "sounds/ISoundTrackList.h"

namespace tellora {

class ImageShrinker;

// A Flash movie of photos with their spoken comments: one slide a comment, the stop and play
// buttons and a closing panel with a replay and a link button. The base holds the inputs, the
// stage rules, the preparation of photos and sounds, the archive wrapping and the HTML snippet;
// a subclass builds the movie itself. A maker is used by one worker thread, once: made, given
// its target, sounds and flags, prepared, saved, freed.
class TELLORA_PHOTOS_EXPORT FlashMakerBase {
public:
    // Where movies, shrunk photos and the movie beside an archive are put.
    static inline const QString kWorkingFolder = QStringLiteral("Tellora\\FotoMail");

    FlashMakerBase(const std::vector<IFileInfoPtr>& imageFiles, const std::vector<IFileInfoPtr>& audioFiles,
        int showWidth, int showHeight, int fps);
    virtual ~FlashMakerBase();
    FlashMakerBase(const FlashMakerBase&) = delete;
    FlashMakerBase& operator=(const FlashMakerBase&) = delete;

    virtual QSize getDimensions() const = 0;
    // Builds the movie from the photo and comment lists.
    virtual void prepare() = 0;
    // Builds the movie from Sounds.
    virtual void prepareNew() = 0;
    // Writes the movie, and wraps it into the archive when the target is one.
    virtual void save() = 0;

    // The archive when there is one, else the movie file.
    IFileInfoPtr TargetFile() const { return fZavArchiveFile ? fZavArchiveFile : fTargetFile; }
    // ".swf": the movie file. ".zav": the archive, the movie going to a free "slideshow.swf" of
    // the working folder. Any other extension throws Exception "Invalid file extension <path>".
    void setTargetFile(const IFileInfoPtr& value);
    // The movie file written (the one inside the archive for a ".zav" target).
    IFileInfoPtr MovieFile() const { return fTargetFile; }

    const TReportUploadProgressEvent& OnProgress() const { return fOnProgress; }
    void setOnProgress(TReportUploadProgressEvent value) { fOnProgress = std::move(value); }
    bool ShowPlayStopButtons() const { return fShowPlayStopButtons; }
    void setShowPlayStopButtons(bool value) { fShowPlayStopButtons = value; }
    bool ForceStopAtEnd() const { return fForceStopAtEnd; }
    void setForceStopAtEnd(bool value) { fForceStopAtEnd = value; }
    bool WrapFirstImage() const { return fWrapFirstImage; }
    void setWrapFirstImage(bool value) { fWrapFirstImage = value; }
    bool ReplayButton() const { return fReplayButton; }
    void setReplayButton(bool value) { fReplayButton = value; }
    IFileInfoPtr StartImage() const { return fStartImage; }
    void setStartImage(const IFileInfoPtr& value) { fStartImage = value; }
    ISoundTrackListPtr Sounds() const { return fSounds; }
    void setSounds(const ISoundTrackListPtr& value) { fSounds = value; }
    // The shortest slide in milliseconds; kept in frames, truncated both ways.
    int SlideMinDuration() const { return fFps > 0 ? fMinDuration * 1000 / fFps : 0; }
    void setSlideMinDuration(int milliseconds) { fMinDuration = fFps * milliseconds / 1000; }
    int MinDurationFrames() const { return fMinDuration; }

    // One line of HTML that embeds the movie from movieUrl (the movie file's name when empty).
    QString getHtml(const QString& movieUrl) const;

    // Frames of a duration in seconds at the movie's rate, truncated.
    int framesOf(double seconds) const;

protected:
    // The stage as the subclass's movie holds it.
    virtual QSize stage() const = 0;
    virtual void setStage(QSize size) = 0;

    // Fits the stage to a photo's aspect ratio inside the asked box (exactly the photo's size
    // when it fits). Only ".jpg", ".jpeg" and ".png" photos; others throw Exception.
    void fitStageToImage(const IFileInfoPtr& image);
    // The top left corner that centres a w x h picture on the stage.
    QPoint centerRect(int w, int h) const;
    // Image 0 of the sound's attachment, or def.
    static IFileInfoPtr imageForSound(const ISoundTrackPtr& sound, const IFileInfoPtr& def);
    // A playable MP3 or PCM WAV file for the sound's comment; a converted copy joins
    // temporaries. Null when the sound has nothing to play.
    IFileInfoPtr prepareAudioFile(const ISoundTrackPtr& sound, std::vector<IFileInfoPtr>& temporaries);
    // A playable file for one comment of a photo given as a file: an MP3 as it is; with an MP3
    // encoder anything else converted to MP3 (into a file named after the photo), without one
    // (or when encoding fails) as 16-bit PCM, ADPCM and WMA converted by the sound manager.
    // Converted copies join temporaries. Null when there is nothing to play.
    IFileInfoPtr prepareCommentFile(const IFileInfoPtr& image, const IFileInfoPtr& comment, bool mp3Encoder,
        std::vector<IFileInfoPtr>& temporaries);
    // source encoded by the sound manager into a new MP3 named after the photo (it joins
    // temporaries); null when no MP3 came out.
    static IFileInfoPtr encodeMp3(
        const IFileInfoPtr& image, const IFileInfoPtr& source, std::vector<IFileInfoPtr>& temporaries);
    // The length in seconds of a sound file, from its header read as a track of the folder store.
    static double durationOf(const IFileInfoPtr& file);
    // Whether an MP3 encoder is set up for the conversions.
    static bool hasMp3Encoder();
    // The photo shrunk into w x h as a new JPEG of the working folder (joins temporaries); w
    // and h become its size.
    IFileInfoPtr shrinkImageToStage(const IFileInfoPtr& image, int& w, int& h, ImageShrinker& shrinker,
        std::vector<IFileInfoPtr>& temporaries);
    // The photo made to fit w x h: the photo itself when it is a JPEG that fits and stands
    // upright as stored (w and h become its size), else a copy shrunk and turned upright by
    // shrinker that joins temporaries. A photo in another format (PNG) always becomes a JPEG
    // copy, as the movie carries only JPEG. A photo that cannot be read at all is reported and
    // gives null: its slide shows no picture.
    IFileInfoPtr shrinkJpegToStage(const IFileInfoPtr& image, int& w, int& h, ImageShrinker& shrinker,
        std::vector<IFileInfoPtr>& temporaries);
    // Stores the movie file and its show document into the archive file.
    void packIntoArchive();
    // Deletes every file of the list, quietly.
    static void deleteTemporaries(std::vector<IFileInfoPtr>& temporaries);

    std::vector<IFileInfoPtr> fImageFiles;
    std::vector<IFileInfoPtr> fAudioFiles;
    ISoundTrackListPtr fSounds;
    IFileInfoPtr fStartImage;
    int fShowWidth;
    int fShowHeight;
    int fFps;
    bool fShowPlayStopButtons = false;
    bool fForceStopAtEnd = false;
    bool fWrapFirstImage = false;
    bool fReplayButton = false;
    IFileInfoPtr fTargetFile;
    IFileInfoPtr fZavArchiveFile;
    int fMinDuration = 0;
    TReportUploadProgressEvent fOnProgress;
};

} // namespace tellora
