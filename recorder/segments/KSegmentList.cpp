/*
 * Keeps time ranges as a flat, sorted list of start and stop values and merges each new range into
 * it. Readers either fetch by index, walk with a cursor, or ask where a position stands relative
 * to the ranges. The index arithmetic relies on values being inserted and erased in pairs.
 */
#include "segments/KSegmentList.h"

namespace zavrec {

void KSegmentList::clear()
{
    fValues.clear();
}

std::uint32_t KSegmentList::count() const
{
    return static_cast<std::uint32_t>(fValues.size() / 2);
}

void KSegmentList::add(std::int64_t start, std::int64_t stop)
{
    const std::size_t ranges = fValues.size() / 2;
    std::size_t i = 0;
    // Finds the first range that begins at or after start, or still runs past it. A range ending
    // exactly at start is passed over, so 20-30 added to 10-20 stays separate.
    while (i < ranges && !(start <= fValues[2 * i] || start < fValues[2 * i + 1]))
        ++i;
    if (i == ranges) {
        fValues.push_back(start);
        fValues.push_back(stop);
        return;
    }
    std::int64_t& startI = fValues[2 * i];
    // Strictly before: a stop equal to the next start falls through and is joined, so 10-20 added
    // to 20-30 gives 10-30.
    if (stop < startI) {
        const auto at = fValues.begin() + static_cast<std::ptrdiff_t>(2 * i);
        fValues.insert(at, { start, stop });
        return;
    }
    if (start < startI)
        startI = start;
    if (stop < fValues[2 * i + 1])
        return;

    // The new range reaches to or past the end of range i: swallow the ranges it covers.
    const auto next = [&] { return fValues.begin() + static_cast<std::ptrdiff_t>(2 * i + 2); };
    // Adding 25-75 to 30-40, 50-60, 70-80: the first has become 25-40, and this loop drops 50-60,
    // which ends before 75.
    while (2 * i + 2 < fValues.size() && stop >= fValues[2 * i + 3])
        fValues.erase(next(), next() + 2);
    // At most one range is left that the new stop reaches into; its stop wins. In the example
    // 70-80 is absorbed and the result is 25-80.
    if (2 * i + 2 < fValues.size() && stop >= fValues[2 * i + 2]) {
        fValues[2 * i + 1] = fValues[2 * i + 3];
        fValues.erase(next(), next() + 2);
    } else {
        fValues[2 * i + 1] = stop;
    }
}

void KSegmentList::get(std::int32_t index, std::int64_t& start, std::int64_t& stop) const
{
    if (index >= 0 && static_cast<std::uint32_t>(index) < count()) {
        start = fValues[2 * static_cast<std::size_t>(index)];
        stop = fValues[2 * static_cast<std::size_t>(index) + 1];
    } else {
        start = stop = kNone;
    }
}

void KSegmentList::next(std::int64_t& start, std::int64_t& stop)
{
    fCursor += 2;
    if (fCursor >= 0 && static_cast<std::size_t>(fCursor) + 1 < fValues.size()) {
        start = fValues[static_cast<std::size_t>(fCursor)];
        stop = fValues[static_cast<std::size_t>(fCursor) + 1];
    } else {
        start = stop = kNone;
    }
}

std::int32_t KSegmentList::locate(std::int64_t& position, std::int64_t& nextStart) const
{
    const std::int32_t ranges = static_cast<std::int32_t>(count());
    for (std::int32_t k = 0; k < ranges; ++k) {
        const std::int64_t start = fValues[2 * static_cast<std::size_t>(k)];
        const std::int64_t stop = fValues[2 * static_cast<std::size_t>(k) + 1];
        if (stop <= position)
            continue;
        if (start > position) {
            nextStart = start;
            return k;
        }
        // Only one range is skipped. With touching ranges 10-20 and 20-30, position 15 moves to 20
        // and nextStart is 20 too.
        position = stop;
        if (k + 1 >= ranges) {
            nextStart = kNone;
            return -1;
        }
        nextStart = fValues[2 * static_cast<std::size_t>(k + 1)];
        return k + 1;
    }
    nextStart = kNone;
    return -1;
}

} // namespace zavrec
