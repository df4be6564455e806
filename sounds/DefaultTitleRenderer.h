#pragma once

#include "sounds/ITitleRenderer.h"
#include "sounds/SoundsExport.h"

namespace tellora {

// How the program's own playlists title their sounds: the sound's title, else the name of its
// file without the extension (which then becomes the title). One shared instance serves every
// playlist that has no renderer of its own.
class TELLORA_SOUNDS_EXPORT DefaultTitleRenderer : public ITitleRenderer {
public:
    explicit DefaultTitleRenderer(bool editable = false)
        : editable(editable)
    {
    }

    // "(nothing selected)" for null; the title, else the short file title, stored as the title.
    virtual QString asText(const ISoundTrackPtr& sound, IPlaylist* playList) override;
    QString asAuthor(const ISoundTrackPtr& sound, IPlaylist* playList) override;
    // The file's name with extension; asText for a sound without file.
    QString asToolTip(const ISoundTrackPtr& sound, IPlaylist* playList) override;
    bool isEditable() override { return editable; }

    // The name without its last extension, and without ".zav" (exact case) before it.
    static QString shortFileTitle(const IFileInfoPtr& aFile);

    // Made, not editable, on the first call; lives to the end of the process.
    static ITitleRendererPtr getDefaultRenderer();
    static void setDefaultRenderer(const ITitleRendererPtr& value);

private:
    bool editable;
};

} // namespace tellora
