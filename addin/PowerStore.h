#pragma once

#include "sounds/SoundStore.h"
#include "sounds/SoundTrackFactory.h"

namespace tellora::addin {

// The store behind the presentation program's sounds: a finished recording is linked on the slide
// of the control window's playlist, under the slide's title; a changed title or speaker re-links
// it at its place; deleting moves the file to the trash.
class PowerStore : public SoundStore {
public:
    void save(const ISoundTrackPtr& sound) override;
    void saveHeader(const ISoundTrackPtr& sound, bool dontUpdate) override;
    // Never throws: a file the trash refuses is logged and stays.
    void deleteSound(const ISoundTrackPtr& sound) override;
};

// Presentation sounds over a PowerStore. A new sound without a file is named beside the saved
// presentation: Talk.pptx records into Talk.zav.wma (with WMA preferred), or the folder's next
// free name for it. A presentation never saved gets no sound, with a warning.
class PowerFactory : public SoundTrackFactory {
public:
    PowerFactory();
    QString className() const override { return QStringLiteral("PowerFactory"); }

protected:
    void initialize(ISoundTrackPtr& sound) override;
};

} // namespace tellora::addin
