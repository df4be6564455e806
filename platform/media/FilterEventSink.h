#pragma once

#include <cstdint>

namespace media {

class BaseFilter;

// Where a filter's notices go: the graph it belongs to. Called on streaming threads, so an
// implementation takes no lock that a state change holds while it waits for those threads.
class FilterEventSink {
public:
    virtual ~FilterEventSink() = default;
    virtual void notifyEvent(BaseFilter& sender, long code, std::int64_t param1, std::int64_t param2) = 0;
};

} // namespace media
