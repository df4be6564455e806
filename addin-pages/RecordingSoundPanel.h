#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "addin-pages/SoundEffect.h"

#include <QFrame>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QSlider;

namespace tellora {

class IDubbController;
class IZavForm;
class OzBiColorTransButton;
class TOzSpeedButton;
class ZavSkin;
class ZavSoundEffectMenu;

// The Sound effect tab of the recording page: the library's sounds, the background sound chosen
// for the recording being prepared with its level, loop and monitor switches, playing it and
// deleting it. It drives the recorder through the sound manager's dubbing controller; a sound
// chosen while no recording is being prepared becomes the next-effect setting instead. Main
// thread only.
class TELLORA_ADDIN_PAGES_EXPORT RecordingSoundPanel : public QFrame, public ISoundEffectTarget {
    Q_OBJECT
public:
    // A panel on the host's form at the given place, anchored to the form's four edges; it makes
    // itself the sound manager's easy-playback-finished handler, which the page clears.
    RecordingSoundPanel(IZavForm* dlg, int aLeft, int aTop, int aWidth, int aHeight, bool aVisible);
    ~RecordingSoundPanel() override;

    // 899 and below go to the host; 902 deletes the background sound, 903 plays it, 904 stops the
    // playback; any other number throws Exception.
    void executeAction(int action, bool async);
    void setSoundEffect(const IFileInfoPtr& aFile) override;
    void setSoundEffectEx(const SoundEffectSettings& effect) override;
    void skinChanged(const ZavSkin& skin);
    // The captions and buttons as large as their texts are drawn, what follows them in their
    // rows moved along.
    void fitTexts();
    // The list shows the library's sounds again, none selected.
    void fillList();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls(const ZavSkin& skin);
    TOzSpeedButton* skinButton(const ZavSkin& skin, const char* name, int tag);
    // The dubbing controller while a recording is being prepared (InitializingRecord or
    // PausingRecord); null in any other state or without one.
    static IDubbController* preparingController();
    void showSoundFile(const IFileInfoPtr& aFile);
    void dropSoundFile();
    void play();
    void stop();
    void deleteSoundEffect();
    void onLevelChanged(int position);
    void onListClicked();

    IZavForm* fDlg;
    // The controls that keep their distance from the panel's bottom, with their first top.
    std::vector<std::pair<QWidget*, int>> fBottomAnchored;
    int fDesignHeight = 0;
    ZavSoundEffectMenu* soundEffectMenu = nullptr;
    TOzSpeedButton* btnWebSounds = nullptr;
    TOzSpeedButton* btnLocalFile = nullptr;
    QLabel* lblSound = nullptr;
    QCheckBox* checkSound = nullptr;
    QLabel* edSoundFile = nullptr;
    OzBiColorTransButton* btnPlaySound = nullptr;
    OzBiColorTransButton* btnStopSound = nullptr;
    QLabel* lblLevel = nullptr;
    QSlider* slider = nullptr;
    QLabel* edLevelValue = nullptr;
    QLabel* lblMonitor = nullptr;
    QCheckBox* checkMonitor = nullptr;
    QLabel* lblLoop = nullptr;
    QCheckBox* checkLoop = nullptr;
    QLabel* lblLocalSounds = nullptr;
    QListWidget* listSounds = nullptr;
};

} // namespace tellora
