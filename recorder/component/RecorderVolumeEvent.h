#pragma once

#include <functional>
#include <utility>

#include "filters/IVolumeEvent.h"

namespace zavrec {

// The recorder's ear for the level meters: the meter's callback answers a result the recorder
// has no use for, so this passes the level on and answers S_OK.
class RecorderVolumeEvent final : public IVolumeEvent {
public:
    explicit RecorderVolumeEvent(std::function<void(double)> onLevel)
        : fOnLevel(std::move(onLevel))
    {
    }

    media::HRESULT onVolumeChanged(double level) override
    {
        fOnLevel(level);
        return S_OK;
    }

private:
    const std::function<void(double)> fOnLevel;
};

} // namespace zavrec
