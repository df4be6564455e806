#pragma once

#include "addin-pages/AbstractPage.h"
#include "sounds/ISoundTrack.h"

class QLabel;

namespace tellora {

class TranscriptionPanel;

// "Speech to text" in the recorder window's tray: the speech-to-text panel over the window's
// current sound. It follows the playlist's selection while a sound with a transcript is chosen
// and closes the tray for one without; every saved transcript refreshes the head's title.
class TELLORA_ADDIN_PAGES_EXPORT TranscriptionPage : public AbstractPage {
    Q_OBJECT
public:
    explicit TranscriptionPage(IZavForm& dialog);
    ~TranscriptionPage() override;

    // The panel and the page's title in the skin's colours.
    void skinChanged(const ZavSkin& skin) override;
    void fitTexts() override;
    TranscriptionPanel* panel() const { return fTranscriptionPanel; }

private:
    void buildTranscriptionControls();
    void pageSelectionChanged(IPlaylist* playlist);
    void pageContentChanged(IPlaylist*) { }
    void transcriptionSaved(QObject* sender, const ISoundTrackPtr& sound);

    TranscriptionPanel* fTranscriptionPanel = nullptr;
    // The host's playlist when the page was made; the page listens to it for its whole life.
    IPlaylistPtr fPlayList;
    QLabel* lblPage = nullptr;
};

} // namespace tellora
