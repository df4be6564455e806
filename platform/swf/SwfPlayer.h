#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QTransform>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/swf/SwfAudioOutput.h"
#include "platform/swf/SwfMovie.h"
#include "platform/swf/SwfRenderer.h"
#include "platform/swf/SwfSoundMixer.h"

class QPainter;

namespace platform::swf {

// Plays a movie without a window: the timeline frame by frame, the dictionary and the display
// list of the current frame, the frame actions, the buttons under the mouse and the sounds.
// Each advance moves one frame on (while playing; the last frame leads back to the first) and
// writes one frame's worth of mixed sound to the output, so pictures and sound keep step with
// whoever calls advance: the widget's timer, or a test. No script runs: only the simple
// actions (play, stop, next and previous frame, go to a frame, stop all sounds, get an
// address) are carried out, and an address is opened only from a button the user clicked,
// only for http and https.
class SwfPlayer {
public:
    // What the player has done since it was made: a movie made to keep it busy must keep
    // these in proportion to its size.
    struct Work {
        std::uint64_t actionsRun = 0; // frame and button actions carried out
        std::uint64_t edgesVisited = 0; // shape edges sorted and joined into paths
        std::uint64_t bytesDecoded = 0; // bytes of the pictures decoded from the bitmaps
    };
    // The edges one render joins into paths at most; what is left is joined by the next
    // renders, and the shapes it belongs to are drawn once they are whole.
    static constexpr std::size_t kEdgesPerRender = 100000;

    using UrlOpener = std::function<void(const QUrl&)>;

    explicit SwfPlayer(SwfMovie movie);

    const SwfMovie& movie() const { return *fScene.movie; }
    // The frame rate the timer uses: the movie's, or 12 for a movie that says 0.
    double frameRate() const;
    int frameCount() const { return static_cast<int>(movie().frames.size()); }
    int currentFrame() const { return fFrame; }
    bool isPlaying() const { return fPlaying; }
    QColor background() const { return fScene.background; }

    void setAudioOutput(SwfAudioOutput* output) { fOutput = output; }
    void setUrlOpener(UrlOpener opener) { fOpenUrl = std::move(opener); }

    // Back to the first frame, shown and playing.
    void rewind();
    void advance();
    void play() { fPlaying = true; }
    void stop() { fPlaying = false; }
    // Frames count from 0; a frame past the end means the last one.
    void gotoFrame(int frame);

    Work work() const;

    // Draws the stage (background included) with the transform from stage twips to the device.
    // A shape whose outline is not yet joined is left out; outlinesPending says so, and the
    // next render goes on with it.
    void render(QPainter& painter, const QTransform& stageToDevice);
    bool outlinesPending() const { return fRenderer->outlinesPending(); }

    // What the stage shows now, and a number that changes whenever that may have changed. A
    // copy of the scene may be drawn on another thread with the player's renderer.
    const SwfScene& scene() const { return fScene; }
    std::uint64_t sceneVersion() const { return fSceneVersion; }
    const std::shared_ptr<SwfRenderer>& renderer() const { return fRenderer; }

    // The mouse in stage twips.
    void mouseMove(QPointF at);
    void mousePress(QPointF at);
    void mouseRelease(QPointF at);
    // True while the mouse is over a button (the widget shows a hand).
    bool overButton() const { return fHover >= 0; }

private:
    enum ButtonState { Up = 1, Over = 2, Down = 4 };
    void reset();
    // Carries out what the frame does to the dictionary and the display list (and, live, to the
    // sounds), and gives its actions when live.
    SwfActionList runFrame(int frame, bool live);
    // Moves the timeline to the frame, the frames between replayed; gives the frame's actions.
    SwfActionList seek(int frame);
    // Runs the actions of the frame just reached (or of a click), then follows the goto they
    // asked for, and the gotos of the frames reached so, each frame's actions at most once.
    void settle(SwfActionList actions, bool fromClick);
    void runActions(const SwfActionList& actions, bool fromClick);
    void startSound(const SwfEvent& e);
    std::shared_ptr<const SwfCharacter> lookup(std::uint16_t id) const { return fScene.lookup(id); }
    int buttonAt(QPointF at) const;
    bool hits(std::uint16_t id, const QTransform& transform, QPointF at, int depthLimit) const;

    SwfScene fScene; // holds the movie
    std::uint64_t fSceneVersion = 0;
    int fFrame = 0;
    bool fPlaying = true;
    int fHover = -1; // depth of the button under the mouse
    int fPressed = -1; // depth of the button pressed
    int fGoto = -1; // the frame the running actions go to after they end
    std::uint64_t fActionsRun = 0;

    SwfSoundMixer fMixer;
    SwfAudioOutput* fOutput = nullptr;
    double fSampleDebt = 0;
    std::map<const void*, SwfSoundMixer::Pcm> fDecoded;
    SwfSoundMixer::Pcm fStreamPcm;
    UrlOpener fOpenUrl;
    std::shared_ptr<SwfRenderer> fRenderer;
};

} // namespace platform::swf
