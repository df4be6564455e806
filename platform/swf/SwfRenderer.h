#pragma once

#include <QColor>
#include <QImage>
#include <QTransform>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>

#include "platform/swf/SwfMovie.h"
#include "platform/swf/SwfOutline.h"

class QPainter;

namespace platform::swf {

// Buttons and texts inside buttons are followed this deep, when drawn and when hit.
inline constexpr int kMaxNesting = 8;
QTransform toTransform(const SwfMatrix& m);
QColor toColor(const SwfRgba& c);

// What the stage shows at one moment: the dictionary and the display list of the current frame
// and the background. A copy is what another thread draws while the timeline goes on; the movie
// it holds keeps every character it names alive.
struct SwfScene {
    struct Placed {
        std::uint16_t id = 0;
        SwfMatrix matrix;
        int state = 1; // the button state: 1 up, 2 over, 4 down
    };
    std::shared_ptr<const SwfMovie> movie;
    QColor background = Qt::white;
    std::map<std::uint16_t, std::shared_ptr<const SwfCharacter>> dictionary;
    std::map<std::uint16_t, Placed> display; // by depth

    std::shared_ptr<const SwfCharacter> lookup(std::uint16_t id) const;
};

// Draws the scenes of one movie and keeps what drawing them costs once: the outlines of its
// shapes and the decoded pictures of the bitmaps the scene last drawn holds. Any thread may
// draw, one at a time: render waits for another thread's drawing to end, tryRender does not.
class SwfRenderer {
public:
    enum class Outcome { Drawn, DrawnInPart, Busy, TooCostly };

    // The movie keeps the shapes whose outlines are kept alive as long as the renderer.
    explicit SwfRenderer(std::shared_ptr<const SwfMovie> movie)
        : fMovie(std::move(movie))
    {
    }

    // Draws the stage (background included) with the transform from stage twips to the device,
    // joining at most about edgeBudget edges into outlines. A shape whose outline is not yet
    // joined is left out and the next render goes on with it. True when nothing was left out.
    // Drawing stops early, leaving the picture unfinished, once stop is requested.
    bool render(QPainter& painter, const SwfScene& scene, const QTransform& stageToDevice,
        std::size_t edgeBudget, std::stop_token stop = {});
    // As render, only when no other thread is drawing and the scene costs at most maxCost (see
    // cost); otherwise draws nothing and says why. DrawnInPart: a shape was left out.
    Outcome tryRender(QPainter& painter, const SwfScene& scene, const QTransform& stageToDevice,
        std::size_t edgeBudget, std::size_t maxCost);

    // Whether the last render left a shape out.
    bool outlinesPending() const { return fOutlinesPending; }
    std::uint64_t edgesVisited() const { return fEdgesVisited; }
    std::uint64_t bytesDecoded() const { return fBytesDecoded; }

    // Decoding a picture costs one unit of cost (an edge drawn or joined, about 3 us at the
    // most) for this many pixels.
    static constexpr std::size_t kPixelsPerEdge = 128;

private:
    // What drawing the scene would take, in edges drawn or joined; counting stops past limit.
    std::size_t cost(const SwfScene& scene, std::size_t limit) const;
    std::size_t costOf(
        const SwfScene& scene, std::uint16_t id, int state, int depthLimit, std::size_t limit) const;
    std::size_t costOf(const SwfScene& scene, const SwfShape& shape) const;
    bool draw(QPainter& painter, const SwfScene& scene, const QTransform& stageToDevice,
        std::size_t edgeBudget, std::stop_token stop);
    void drawCharacter(QPainter& painter, const SwfScene& scene, const QTransform& transform,
        std::uint16_t id, int state, int depthLimit);
    void drawShape(QPainter& painter, const SwfScene& scene, const QTransform& transform,
        const SwfShape& shape, const QColor* textColor);
    const SwfOutline::Paths* pathsOf(const SwfShape& shape);
    QImage imageOf(std::uint16_t id, const std::shared_ptr<const SwfCharacter>& bitmap);
    void forgetImagesNotIn(const SwfScene& scene);

    const std::shared_ptr<const SwfMovie> fMovie;
    std::mutex fDrawing;
    std::map<std::uint16_t, std::pair<std::shared_ptr<const SwfCharacter>, QImage>> fImages;
    std::map<const SwfShape*, std::unique_ptr<SwfOutline>> fOutlines;
    std::size_t fBudget = 0;
    bool fPending = false; // of the render under way
    std::atomic<bool> fOutlinesPending = false;
    std::atomic<std::uint64_t> fEdgesVisited = 0;
    std::atomic<std::uint64_t> fBytesDecoded = 0;
};

} // namespace platform::swf
