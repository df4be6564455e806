#pragma once

#include "sounds/IDubbController.h"
#include "sounds/SoundsExport.h"

#include <cstdint>

namespace tellora {

// Dubbing and the segment list of the recording: ordered, merged time ranges in 100 ns.
class TELLORA_SOUNDS_EXPORT ISegmentedRecorder : public IDubbController {
public:
    virtual void clearSegments() = 0;
    virtual void addSegment(std::int64_t start, std::int64_t stop) = 0;
    virtual int getSegmentCount() = 0;
    virtual void getSegment(int pos, std::int64_t& start, std::int64_t& stop) = 0;

protected:
    ~ISegmentedRecorder() = default;
};

} // namespace tellora
