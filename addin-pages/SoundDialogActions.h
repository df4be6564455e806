#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/IFileInfo.h"
#include "sounds/ISoundTrack.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

class QDropEvent;
class QKeyEvent;
class QWidget;

namespace tellora {

class TFoSoundDialog2;

// Everything the recorder window's buttons, menus, keys and pages ask for, run through one
// action number; the keys of the whole window (it sees every key released in any of its
// controls); files dropped on it; and the file a second start of the main program hands over.
// Owned by the window. Whatever the event loop calls in here (a posted action, a key, a drop, a
// hand-over) reports its failures through ErrorHandler, programming errors included, and the
// window goes on. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT SoundDialogActions : public QObject {
public:
    // What the actions need of the tray's pages. Until the tray manager fills these in, the
    // options and skin pages open an empty tray and every other page opens nothing.
    struct TrayAccess {
        std::function<void(const QString& factoryName)> showTray;
        std::function<void()> hideTray;
        std::function<void(int action)> executeAction;
        std::function<void()> showAudioSetupPage;
        // The active page holds the window until the user answers it.
        std::function<bool()> activePageIsModal;
        std::function<bool()> recordingPageActive;
    };

    explicit SoundDialogActions(TFoSoundDialog2& window);
    ~SoundDialogActions() override;

    void setTrayAccess(TrayAccess access);

    // Runs the action now; exceptions pass to the caller.
    void runAction(int action);
    // runAction from the event loop: a failure of any kind is reported and goes no further.
    void runReported(const std::function<void()>& step);

    // The window's key map for a key released in receiver; true when the key was the window's.
    bool onKeyReleased(const QKeyEvent& key, const QWidget* receiver);
    // A press of a key the window acts on when it is released goes no further, so that Alt+S
    // never types an "s" into the title edit.
    bool isWindowKey(const QKeyEvent& key, const QWidget* receiver) const;
    // Local files dropped on the window; only while its playlist takes recordings and the sound
    // manager is idle.
    void acceptFiles(const QStringList& files);
    // The file a second start stored under "FileToLaunch"; the value is gone afterwards.
    void launchHandedOverFile();
    // A skin picked for sound is being fetched (skin provider's download, now or after the one
    // running): once it has arrived it goes into that sound, and into no other.
    void skinBeingFetched(const QUuid& id, const ISoundTrackPtr& sound);
    // The skin provider's download of that number ended; arrived: the skin's archive is at hand.
    // An arrived skin that was picked for a sound (skinBeingFetched) goes into that sound (during
    // its take only in memory; otherwise saved into its file, and a failed save keeps the sound's
    // old skin and is reported); a picked skin that did not arrive is reported and goes nowhere.
    // Then the window shows its current sound's skin when it is here.
    void onSkinDownloadComplete(bool arrived, std::intptr_t download);
    // Says why the skin did not come from the skin server: it could not be fetched, what came is
    // no archive that can be read, or the library that unpacks archives is missing.
    static void reportSkinNotFetched(const QUuid& id);
    // The sound's skin saved into its file; false when the file did not take it (a failure is
    // reported) and the sound keeps its old skin.
    static bool storeSoundSkin(const ISoundTrackPtr& sound, const QUuid& id);

    // The MP3 beside a sound: its folder, its name without the last extension and ".mp3"; when a
    // file of that name exists, the folder's next free name of that kind.
    static IFileInfoPtr mp3BesideSound(const IFileInfoPtr& soundFile);
    // "Save as MP3" is offered for a sound that is an MP3 already or when an MP3 encoder is set.
    static bool canSaveAsMp3(const ISoundTrackPtr& sound);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beep();
    bool idle() const;
    void showTray(const QString& factoryName);
    // Speech to text over the current sound, run by the speech-to-text page.
    void transcribeOnPage();
    void hideTray();
    void openEmptyTray();
    bool recordingPageActive() const;
    // The open tray shows the menu page.
    bool menuPageShown() const;
    void convertBesideSound();
    void exportFlashMovie();
    void showOptionsWizard();
    void toggleDefaultSkin();
    void clearSoundSkin();
    void openProductPage(const QString& pathAndQuery);
    // Imports a sound into the library for the recording being prepared, or for the next one.
    void importSoundEffect();
    // A skin browser owned by the window on the catalogue site's page, shown.
    void openSkinBrowser(const QString& pathAndQuery);

    TFoSoundDialog2& fWindow;
    TrayAccess fTray;
    // The skins being fetched for sounds, each until its download ends.
    struct SkinPick {
        QUuid id;
        ISoundTrackPtr sound;
    };
    std::vector<SkinPick> fSkinPicks;
};

} // namespace tellora
