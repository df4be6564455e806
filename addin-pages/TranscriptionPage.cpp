#include "addin-pages/TranscriptionPage.h"

#include "addin-pages/SkinApplication.h"
#include "addin-pages/TranscriptionPanel.h"
#include "common/Translation.h"
#include "sounds/IZavForm.h"

#include <QLabel>

namespace tellora {

namespace {

// What the panel leaves free of the form: the tray's right border and the page's margin, and
// above and below the panel the head's upper part and the tray's bottom border.
constexpr int kWidthLeft = 447;
constexpr int kHeightLeft = 179;

} // namespace

TranscriptionPage::TranscriptionPage(IZavForm& dialog)
    : AbstractPage(dialog)
    , fPlayList(dialog.getPlayList())
{
    if (fPlayList) {
        fPlayList->SelectedItemChangedHandler().addListener(this, &TranscriptionPage::pageSelectionChanged);
        fPlayList->ContentChangedHandler().addListener(this, &TranscriptionPage::pageContentChanged);
    }
    buildTranscriptionControls();
}

TranscriptionPage::~TranscriptionPage()
{
    if (fPlayList) {
        fPlayList->SelectedItemChangedHandler().removeListener(
            this, &TranscriptionPage::pageSelectionChanged);
        fPlayList->ContentChangedHandler().removeListener(this, &TranscriptionPage::pageContentChanged);
    }
}

void TranscriptionPage::buildTranscriptionControls()
{
    lblPage = createPageTitle(tellora::translate("Speech to text"));
    fTranscriptionPanel = own(new TranscriptionPanel(&getDialog(), kPageLeft, kPageContentTop,
        form()->width() - kWidthLeft, form()->height() - kHeightLeft));
    fTranscriptionPanel->setAfterTranscriptionSaved(
        [this](QObject* sender, const ISoundTrackPtr& sound) { transcriptionSaved(sender, sound); });
    // Owned by a visible page, the panel is shown.
    fTranscriptionPanel->loadTextFromSound();
}

void TranscriptionPage::pageSelectionChanged(IPlaylist* playlist)
{
    // A page already ended waits only for its deletion.
    if (isReleased())
        return;
    const ISoundTrackPtr selected = playlist ? playlist->getSelectedItem() : nullptr;
    if (!selected || !selected->hasTranscript())
        closeTray();
    // A running transcription writes into the editor and saves it into the sound it hears: the
    // chosen sound's text waits for its end, so that neither sound gets the other's words.
    else if (!fTranscriptionPanel->isTranscribing())
        fTranscriptionPanel->loadTextFromSound();
}

void TranscriptionPage::transcriptionSaved(QObject*, const ISoundTrackPtr& sound)
{
    getDialog().updateTitle();
    // The user chose another sound while its text was heard: the page shows that sound's now.
    if (getDialog().getSound() != sound)
        fTranscriptionPanel->loadTextFromSound();
}

void TranscriptionPage::fitTexts()
{
    fTranscriptionPanel->fitTexts();
}

void TranscriptionPage::skinChanged(const ZavSkin& skin)
{
    fTranscriptionPanel->skinChanged(skin);
    skin_application::applyToComponent(skin, lblPage);
}

} // namespace tellora
