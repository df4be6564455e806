/*
 * Turns a shape's edges into one painter path per fill style and per line style, as a state
 * machine that can stop after any edge. The sort phase hands each edge to the styles it names, the
 * fill phase chains one style's segments by matching end points to start points, and the line
 * phase strokes each line style's edges in their stored order. Progress lives in members, so a
 * later build call can resume in the middle of a contour. The fill and line phases share fStyle,
 * fCursor and fPath, which have to be reset whenever a style or phase ends.
 */
#include "platform/swf/SwfOutline.h"

#include <algorithm>
#include <climits>

namespace platform::swf {

namespace {

// Packs x into the high half and y into the low half. The casts through 32 unsigned bits keep a
// negative y from sign-extending over x: (1, -1) becomes 0x00000001FFFFFFFF.
std::uint64_t pointKey(QPoint p)
{
    return std::uint64_t(std::uint32_t(p.x())) << 32 | std::uint32_t(p.y());
}

} // namespace

// Only a reference to the shape is kept and segments name edges by index, so the shape must
// outlive this object and its edges must not change between build calls.
SwfOutline::SwfOutline(const SwfShape& shape)
    : fShape(shape)
{
    fFillSegments.resize(shape.fills.size());
    fLineEdges.resize(shape.lines.size());
}

QPoint SwfOutline::start(const Segment& s) const
{
    const auto& e = fShape.edges[s.edge];
    return s.reversed ? QPoint(e.x1, e.y1) : QPoint(e.x0, e.y0);
}

QPoint SwfOutline::end(const Segment& s) const
{
    const auto& e = fShape.edges[s.edge];
    return s.reversed ? QPoint(e.x0, e.y0) : QPoint(e.x1, e.y1);
}

void SwfOutline::beginFill()
{
    const auto& segments = fFillSegments[fStyle];
    fByStart = {};
    for (std::uint32_t i = 0; i < segments.size(); ++i)
        fByStart[pointKey(start(segments[i]))].segments.push_back(i);
    fUsed.assign(segments.size(), false);
    // SIZE_MAX stands for no open contour, which makes build look for a new starting segment.
    fCurrent = SIZE_MAX;
    fCursor = 0;
    fPath = QPainterPath();
    fPath.setFillRule(Qt::OddEvenFill);
    fPath.reserve(static_cast<int>(std::min<std::size_t>(2 * segments.size(), INT_MAX / 2)));
}

void SwfOutline::finishStyle(std::vector<std::pair<std::uint16_t, QPainterPath>>& into, std::uint16_t style)
{
    // A style without edges leaves no entry, so a path's position in the list does not give its
    // style; the number is stored beside it.
    if (!fPath.isEmpty())
        into.emplace_back(style, std::move(fPath));
    fPath = QPainterPath();
}

bool SwfOutline::build(std::size_t& budget, std::uint64_t& visited)
{
    const auto& edges = fShape.edges;
    auto spend = [&] {
        ++visited;
        --budget;
    };
    while (fPhase != Phase::Done && budget > 0) {
        switch (fPhase) {
        case Phase::Sort:
            // Every edge goes to the styles it names, once.
            for (; fCursor < edges.size() && budget > 0; ++fCursor) {
                const auto& e = edges[fCursor];
                const auto i = static_cast<std::uint32_t>(fCursor);
                // Styles count from 1 with 0 for none, and must lie within the shape's style
                // lists. An edge with fill1 = 2 and fill0 = 1 goes forwards into list 1 and
                // reversed into list 0.
                if (e.fill1)
                    fFillSegments[e.fill1 - 1u].push_back({ i, false });
                if (e.fill0)
                    fFillSegments[e.fill0 - 1u].push_back({ i, true });
                if (e.line)
                    fLineEdges[e.line - 1u].push_back(i);
                spend();
            }
            if (fCursor == edges.size()) {
                fStyle = 0;
                fPhase = fFillSegments.empty() ? Phase::Lines : Phase::Fills;
                fCursor = 0;
                if (fPhase == Phase::Fills)
                    beginFill();
            }
            break;
        case Phase::Fills: {
            // The edges with the style on their right as they run, those with it on their left
            // turned round, joined end to start into closed contours.
            const auto& segments = fFillSegments[fStyle];
            if (fCurrent == SIZE_MAX) {
                // Segments before fCursor are all used and it only moves forward within a style,
                // so these scans add up to one pass over the list.
                while (fCursor < segments.size() && fUsed[fCursor])
                    ++fCursor;
                if (fCursor == segments.size()) {
                    finishStyle(fPaths.fills, static_cast<std::uint16_t>(fStyle + 1));
                    fByStart = {};
                    if (++fStyle < fFillSegments.size()) {
                        beginFill();
                    } else {
                        fStyle = fCursor = 0;
                        fPhase = Phase::Lines;
                    }
                    break;
                }
                fCurrent = fCursor;
                fContourStart = start(segments[fCurrent]);
                fPath.moveTo(fContourStart);
            }
            // Marked before the lookup below, so that a segment cannot be chosen as its own
            // successor.
            fUsed[fCurrent] = true;
            spend();
            const auto& e = edges[segments[fCurrent].edge];
            const QPoint to = end(segments[fCurrent]);
            if (e.curved)
                fPath.quadTo(QPoint(e.cx, e.cy), to);
            else
                fPath.lineTo(to);
            fCurrent = SIZE_MAX;
            // A contour ends on returning to its start, even if other unused segments begin there;
            // those open contours of their own. It also ends where no unused segment starts, and
            // closeSubpath then draws the straight line back.
            if (to != fContourStart) {
                const auto found = fByStart.find(pointKey(to));
                if (found != fByStart.end()) {
                    auto& bucket = found->second;
                    // Segments may have been used as contour starts through fCursor without
                    // passing through the bucket, so they are skipped here. next never goes back,
                    // which keeps many edges meeting at one point cheap.
                    while (bucket.next < bucket.segments.size() && fUsed[bucket.segments[bucket.next]])
                        ++bucket.next;
                    if (bucket.next < bucket.segments.size())
                        fCurrent = bucket.segments[bucket.next];
                }
            }
            if (fCurrent == SIZE_MAX)
                fPath.closeSubpath();
            break;
        }
        case Phase::Lines: {
            if (fStyle == fLineEdges.size()) {
                fPhase = Phase::Done;
                break;
            }
            const auto& list = fLineEdges[fStyle];
            // Zero marks the start of a style. The loop below visits at least one edge of a
            // non-empty list, as budget is above 0 here, so resuming a style does not reset the
            // pen.
            if (fCursor == 0) {
                fPen = QPoint(INT32_MIN, INT32_MIN);
                fPath.reserve(static_cast<int>(std::min<std::size_t>(2 * list.size(), INT_MAX / 2)));
            }
            for (; fCursor < list.size() && budget > 0; ++fCursor) {
                const auto& e = edges[list[fCursor]];
                // Lines are not searched for neighbours: an edge continues the stroke only if it
                // begins where the previous one ended.
                if (QPoint(e.x0, e.y0) != fPen)
                    fPath.moveTo(e.x0, e.y0);
                if (e.curved)
                    fPath.quadTo(e.cx, e.cy, e.x1, e.y1);
                else
                    fPath.lineTo(e.x1, e.y1);
                fPen = QPoint(e.x1, e.y1);
                spend();
            }
            if (fCursor == list.size()) {
                finishStyle(fPaths.lines, static_cast<std::uint16_t>(fStyle + 1));
                ++fStyle;
                fCursor = 0;
            }
            break;
        }
        case Phase::Done:
            break;
        }
    }
    // If the last edge uses up the budget the phase is still short of Done, so this gives false
    // and a later call with budget left completes it. A budget of 0 makes no progress.
    return fPhase == Phase::Done;
}

} // namespace platform::swf
