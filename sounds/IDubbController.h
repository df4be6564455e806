#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// Dubbing: the background file mixed into a WMA recording and played to the speakers.
class TELLORA_SOUNDS_EXPORT IDubbController {
public:
    virtual void SetDubbSource(const IFileInfoPtr& dubbSrc) = 0;
    // Null when none is set.
    virtual IFileInfoPtr GetDubbSource() = 0;
    virtual void SetMonitor(bool value) = 0;
    virtual bool GetMonitor() = 0;
    virtual void SetDubbFactor(double pDubbFactor) = 0;
    virtual double GetDubbFactor() = 0;
    virtual void SetLoop(bool value) = 0;
    virtual bool GetLoop() = 0;
    // Back to no background, factor 1 and no loop, unless a recording is running.
    virtual void dubbReset() = 0;
    virtual void setAudioBoost(double value) = 0;

protected:
    ~IDubbController() = default;
};

} // namespace tellora
