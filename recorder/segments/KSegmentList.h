#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace zavrec {

// Ordered, disjoint time ranges of one recording (start, stop), in whatever unit the caller
// uses (100 ns from the client). Adding a range merges it with the ranges it overlaps. The
// recorder's list tells the main player which parts to skip; the WMA copier walks its own.
//
// Merging follows the recorder's long-standing rule, which clients rely on: a range that ends
// exactly where the next one begins is joined with it, one that begins exactly where the
// previous one ends stays separate. Nothing checks start <= stop.
//
// No locking: the client changes the list only while no segment playback reads it.
class KSegmentList {
public:
    // Handed out for a range that does not exist, for both start and stop.
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();

    void clear();
    std::uint32_t count() const;
    void add(std::int64_t start, std::int64_t stop);
    // The range at index; kNone for both when index is out of range.
    void get(std::int32_t index, std::int64_t& start, std::int64_t& stop) const;
    // Advances the cursor by one range and hands it out; past the end both are kNone (the
    // cursor still advances).
    void next(std::int64_t& start, std::int64_t& stop);
    // Finds the first range whose stop lies after position. Before it: nextStart is its start
    // and the result its index. Inside it: position moves to its stop, nextStart is the start
    // of the range after it and the result that range's index (kNone and -1 when there is
    // none). No such range: position stays, nextStart is kNone, the result -1.
    std::int32_t locate(std::int64_t& position, std::int64_t& nextStart) const;

private:
    // Ranges lie flat: start of range 0, stop of range 0, start of range 1, ...
    std::vector<std::int64_t> fValues;
    // Index of the start of the range last handed out by next; -2 before the first.
    std::int64_t fCursor = -2;
};

} // namespace zavrec
