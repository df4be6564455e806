#pragma once

#include "sounds/ITitleRenderer.h"

namespace tellora::addin {

// The titles of spreadsheet sounds in the control window: a note carries no title, so a sound
// without one is called "Tellora comment" (and keeps that title); long titles are cut to 20
// characters and "..".
class ExcelTitleRenderer : public ITitleRenderer {
public:
    static constexpr int kShortTitle = 20;

    QString asText(const ISoundTrackPtr& sound, IPlaylist* playList) override;
    QString asAuthor(const ISoundTrackPtr& sound, IPlaylist* playList) override;
    QString asToolTip(const ISoundTrackPtr& sound, IPlaylist* playList) override;
    bool isEditable() override { return false; }

    // The one instance, made on first use.
    static ITitleRendererPtr instance();
};

} // namespace tellora::addin
