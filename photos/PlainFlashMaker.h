#pragma once

#include "photos/PhotosExport.h"

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

#include "photos/FlashMakerBase.h"
#include "platform/swf/SwfActions.h"
#include "platform/swf/SwfMovieWriter.h"
#include "platform/swf/SwfTag.h"

namespace platform::swf {
class SwfFontBuilder;
}

namespace tellora {

// Builds the movie with our SWF writer. Slides take depths 0, 1, 2, ... one at a time; the
// controls and their captions each get a depth of their own from the depth asked for, so no
// control hides another.
class TELLORA_PHOTOS_EXPORT PlainFlashMaker : public FlashMakerBase {
public:
    // Bitmaps of the controls, from the program's images folder, drawn by us when missing.
    static inline const QString kStopImage = QStringLiteral("images/flash-stop.bmp");
    static inline const QString kPlayImage = QStringLiteral("images/flash-play.bmp");
    static inline const QString kReplayImage = QStringLiteral("images/flash-replay.bmp");
    static inline const QString kGetZavImage = QStringLiteral("images/flash-get-zav.bmp");
    static inline const QString kReplayCaption = QStringLiteral("Replay");
    static inline const QString kGetZavCaption = QStringLiteral("Get Tellora (free!)");
    static constexpr int kControlDepth = 5000;
    static constexpr int kPanelWidth = 250, kPanelHeight = 92;

    PlainFlashMaker(const std::vector<IFileInfoPtr>& imageFiles, const std::vector<IFileInfoPtr>& audioFiles,
        int showWidth, int showHeight, int fps);
    ~PlainFlashMaker() override;

    QSize getDimensions() const override { return fStage; }
    void prepare() override;
    void prepareNew() override;
    void save() override;

    // The movie's bytes once prepared (compressed as saved).
    std::vector<std::uint8_t> bytes() const;

    // The bitmap of a control: the file under the program folder when it can be read, else one
    // drawn here in the control's size.
    static QImage controlBitmap(const QString& name, int width, int height);

protected:
    QSize stage() const override { return fStage; }
    void setStage(QSize size) override { fStage = size; }

private:
    void addPlayStopButtons(int depth);
    void addReplayPanel(int depth);
    bool reportProgress(UploadProgressMessageType kind, int amount);

    std::uint16_t addButton(
        const QImage& bitmap, int x, int y, int depth, const platform::swf::SwfActions& actions);
    void addCaption(platform::swf::SwfFontBuilder& font, std::uint16_t fontId, const QString& text, int x,
        int y, int depth);
    void placeSlide(const IFileInfoPtr& jpeg, int w, int h, int depth);
    void addSound(const IFileInfoPtr& playable);
    void showFrames(int count);
    // One comment of a slide: the file the movie takes and the frames it is given.
    struct SlideSound {
        IFileInfoPtr file;
        int frames;
    };
    // The slide's frames: without sounds just those; with sounds one frame, then each sound
    // started after the frames of the one before, so they play one after the other.
    void showSlide(const std::vector<SlideSound>& sounds, int frames);
    // One frame, then one more that stops the movie.
    void stopAtEnd();
    // Runs a build with a list of temporary files that are deleted afterwards, also on failure.
    static void withTemporaries(const std::function<void(std::vector<IFileInfoPtr>&)>& build);
    void assemble();

    QSize fStage;
    std::vector<platform::swf::SwfTag> fTags;
    std::uint16_t fNextId = 1;
    int fNextControlDepth = 0;
    std::optional<platform::swf::SwfMovieWriter> fMovie;
};

} // namespace tellora
