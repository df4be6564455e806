#pragma once

#include "addin-pages/RecordingPageMgr.h"
#include "zavrec/VoiceRecorder.h"

#include <QPointer>
#include <functional>

class QFrame;

namespace tellora {

class AbstractPanel;
class FotoPanel2;
class OzBiColorRoundedTopFrame;
class OzBiColorTabControl;
class RecordOptionsPanel;
class RecordingDonePanel;
class RecordingSoundPanel;
class RecordingTitlePanel;
class SkinPanel;
class TranscriptionPanel;

// The full recording page: the header, a tip in the side bar, and five tabs (Title, Speech to
// text, Photo, Sound effect, Skin) over their panels. Which tabs show follows the take (before
// and after it) and the recording mode; the Title tab holds the title fields with the recording
// options below them, replaced by the next actions once a take has ended. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT RecordingPageMgrMaxi : public RecordingPageMgr {
    Q_OBJECT
public:
    // Called with the speech-to-text panel when the page has made it, before its first run.
    using TranscriptionPanelHook = std::function<void(TranscriptionPanel&)>;

    void accessibleCreate() override;
    void skinChanged(const ZavSkin& skin) override;
    void onStateChanged(SoundMgrState* newState, SoundMgrState* oldState) override;
    void soundTitleShown() override;
    void fitTexts() override;
    // Below 900 the host runs the action from its event loop; the sound panel's (902 to 904) and
    // the skin panel's (990, 991) go to their panel and are dropped while it does not exist.
    void executeAction(int action) override;
    void showComponents() override;
    // To the sound panel, made hidden when the Sound effect tab has not been selected yet.
    void setSoundEffect(const IFileInfoPtr& aFile) override;
    void setSoundEffectEx(const SoundEffectSettings& effect) override;

    // Set once the user has opened the skin browser from the Skin tab: the next skin the window
    // takes becomes the recording's skin as well.
    bool WaitingForSkinSelect() const { return fWaitingForSkinSelect; }
    void setWaitingForSkinSelect(bool value) { fWaitingForSkinSelect = value; }
    // The options panel hides and the next actions take its place once the take has ended;
    // the tabs follow.
    void setDone(bool done);

    // For tests: what is done to the speech-to-text panel once it is made.
    static void setTranscriptionPanelHook(TranscriptionPanelHook hook);

protected:
    friend class RecordingPageMgr;
    RecordingPageMgrMaxi(IZavForm& dlg, QWidget* form, AbstractPage& page);
    void createComponents() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createSidePanel();
    void createTabs();
    void createTitlePanel();
    void createSoundPanel(bool visible);
    void createSkinPanel();
    void onTabChanged();
    void onRecordingModeChanged(QObject* sender, TRecorderMode recMode);
    // The tabs shown, as the take and the mode have them now.
    quint32 tabFlags(bool done) const;
    // A tab the control had to leave quietly brings the panel of the tab it chose.
    void followQuietSelection(int before);
    // The tab row and the panels keep their distance from the form's right and bottom edges.
    void layoutToForm();
    QRect tabPanelBounds() const;

    bool fWaitingForSkinSelect = false;
    bool fDone = false;
    QPointer<AbstractPanel> fSidePanel;
    quint32 fTabMask = 0xFFFF;
    OzBiColorTabControl* tabs = nullptr;
    RecordingTitlePanel* panGeneral = nullptr;
    RecordOptionsPanel* panRecOptions = nullptr;
    RecordingDonePanel* panDone = nullptr;
    QPointer<TranscriptionPanel> panTranscribe;
    QPointer<RecordingSoundPanel> panSound;
    QPointer<SkinPanel> panSkin;
    QPointer<FotoPanel2> panPhoto;
    OzBiColorRoundedTopFrame* tabFrame = nullptr;
    QFrame* tabShape = nullptr;
};

} // namespace tellora
