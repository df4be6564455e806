#pragma once

#include <stop_token>

#include "platform/media/ReferenceTime.h"

namespace media {

// The time base renderers pace samples against. A graph has at most one; with none, renderers
// render each sample as soon as they are running.
class ReferenceClock {
public:
    virtual ~ReferenceClock() = default;

    virtual REFERENCE_TIME now() const = 0;

    // Blocks until now() reaches `when` or `cancel` is requested. True when the time came,
    // false when cancelled first. Never polls: the wait wakes on its deadline or on the
    // request.
    virtual bool waitUntil(REFERENCE_TIME when, std::stop_token cancel) = 0;
};

} // namespace media
