#pragma once

#include "addin-pages/AbstractPage.h"
#include "common/TAudioFormat.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;

namespace tellora {

class AudioSetUpPanel;
class OzBiColorRoundedTopFrame;
class OzBiColorTabControl;
class PathPanel;
class TOzSpeedButton;

// "Options": the tray page in four tabs, General (language, webmail, the default skin on new
// recordings, large fonts, the version), Audio (the speaker and microphone test), Formats (the
// format of new recordings and the MP3 encoder) and Paths (the program's folders). Every change
// is stored at once; there is no apply step. The Audio and Paths tabs are built when they are
// first shown. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT OptionsPage : public AbstractPage {
    Q_OBJECT
public:
    // Builds the page on the host's form, on the General tab. A stored default format the list
    // has no item of raises "Unknown audio format: " and its number.
    explicit OptionsPage(IZavForm& dialog);

    int getMinHeight() override { return 600; }
    void notifyMicLevel(double level) override;
    void skinChanged(const ZavSkin& skin) override;
    void translate() override;
    void onStateChanged(SoundMgrState* newState) override;
    void fitTexts() override;
    // Shows the owned controls again, each tab's panel only on its tab.
    void showComponents() override;
    // The Audio tab, with the speaker and microphone test.
    void activateAudioSettings();

    // The Formats list's item of a stored default format: a plain WAV shows as compressed WAV,
    // as the recording options show it. -1 for a format the list does not know.
    static int formatItemOf(TAudioFormat format);

private:
    // The webmail check box's caption without the services' names where they do not fit.
    void fitWebmailCaption();
    void buildGeneralTab();
    void buildFormatsTab();
    void tabChanged();
    void showTabPanels();
    void languageSelected(int index);
    void webmailClick();
    void largeFontsClick();
    void selectStoredFormat();
    void formatClick(int item);
    void mp3OptionClick(QObject* sender);
    void enableMp3Click();
    void startEncoderWizard();
    QRect tabPanelBounds() const;

    TOzSpeedButton* btnCloseTray = nullptr;
    QLabel* lblPage = nullptr;
    QLabel* lblEdition = nullptr;
    QLabel* lblLang = nullptr;
    QComboBox* comboLang = nullptr;
    QLabel* lblWebmail = nullptr;
    QCheckBox* checkWebmail = nullptr;
    QLabel* lblLargeFonts = nullptr;
    QCheckBox* checkLargeFonts = nullptr;
    QLabel* lblSkin = nullptr;
    QCheckBox* checkSkin = nullptr;
    QLabel* lblFormats = nullptr;
    QListWidget* lboxFormats = nullptr;
    OzBiColorTabControl* tabs = nullptr;
    OzBiColorRoundedTopFrame* tabFrame = nullptr;
    QFrame* panGeneral = nullptr;
    AudioSetUpPanel* panAudio = nullptr;
    QFrame* panMp3 = nullptr;
    QLabel* lblMp3Title = nullptr;
    TOzSpeedButton* btnMp3Web = nullptr;
    // Only while no MP3 encoder is set up.
    TOzSpeedButton* btnMp3Path = nullptr;
    // Kept hidden, as they always were; their clicks (only the user's, never a programmatic
    // change) still do what they did.
    QCheckBox* checkEnableMp3 = nullptr;
    QCheckBox* checkMp3Emails = nullptr;
    QCheckBox* checkMp3Fotos = nullptr;
    QCheckBox* checkMp3Always = nullptr;
    PathPanel* panPaths = nullptr;
};

} // namespace tellora
