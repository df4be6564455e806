#pragma once

#include "sounds/ITitleRenderer.h"

namespace tellora::addin {

// Titles of the mail program's sounds: a sound without title is named after its mail's subject,
// "(no subject)" without one, and keeps that name.
class OutlookTitleRenderer : public ITitleRenderer {
public:
    // The one renderer all the mail program's playlists share.
    static ITitleRendererPtr shared();

    QString asText(const ISoundTrackPtr& sound, IPlaylist* playList) override;
    QString asAuthor(const ISoundTrackPtr& sound, IPlaylist* playList) override;
    QString asToolTip(const ISoundTrackPtr& sound, IPlaylist* playList) override;
    bool isEditable() override { return false; }
};

} // namespace tellora::addin
