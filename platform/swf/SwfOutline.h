#pragma once

#include <QPainterPath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/swf/SwfMovie.h"

namespace platform::swf {

// The paths a shape is drawn with: for each fill style the closed contours its edges make,
// for each line style the lines it strokes. They are joined a bounded number of edges at a
// time, so that a shape of a million edges or of 65,534 styles does not hold up the window:
// the work is near-linear in the edges (each edge is sorted once and joined once for every
// style it names; contours are joined through an index of the edges by start point), and the
// caller may stop after any step and go on later.
class SwfOutline {
public:
    struct Paths {
        std::vector<std::pair<std::uint16_t, QPainterPath>> fills; // by flat style index
        std::vector<std::pair<std::uint16_t, QPainterPath>> lines;
    };

    explicit SwfOutline(const SwfShape& shape);

    // Goes on joining until the outline is complete or about budget edges have been visited;
    // what was visited is taken from budget and added to visited. True when complete.
    bool build(std::size_t& budget, std::uint64_t& visited);
    bool complete() const { return fPhase == Phase::Done; }
    const Paths& paths() const { return fPaths; }

private:
    enum class Phase { Sort, Fills, Lines, Done };
    struct Segment {
        std::uint32_t edge;
        bool reversed; // the style lies on the edge's left: the edge is run backwards
    };
    struct Bucket {
        std::vector<std::uint32_t> segments; // in the edges' order
        std::size_t next = 0; // those before are used
    };

    QPoint start(const Segment& s) const;
    QPoint end(const Segment& s) const;
    void beginFill();
    void finishStyle(std::vector<std::pair<std::uint16_t, QPainterPath>>& into, std::uint16_t style);

    const SwfShape& fShape;
    Phase fPhase = Phase::Sort;
    std::size_t fCursor = 0; // next edge to sort, or next segment of the style to join
    std::vector<std::vector<Segment>> fFillSegments; // by style - 1
    std::vector<std::vector<std::uint32_t>> fLineEdges; // by style - 1
    std::size_t fStyle = 0; // the style being joined, 0-based

    // The fill style being joined.
    std::unordered_map<std::uint64_t, Bucket> fByStart;
    std::vector<bool> fUsed;
    std::size_t fCurrent = SIZE_MAX; // the segment the open contour ends with
    QPoint fContourStart;
    QPoint fPen; // the end of the last line edge
    QPainterPath fPath;

    Paths fPaths;
};

} // namespace platform::swf
