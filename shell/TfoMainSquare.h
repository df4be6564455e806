#pragma once

#include <optional>

#include "common/IFileInfo.h"
#include "shell/PanelLayout.h"
#include "shell/ShellExport.h"
#include "sounds/IZavForm.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace tellora {

class RecordingStateDisplay;
class SoundMgrState;
class TfrDirectoryList;
class TfrSoundRecMain;
class TfrTopMenu;
class TfrFoto;
class TfrTranscribe;

// The client width from which the top menu shows its wide variant: where the wide variant's
// last tile ends, so that nothing of it is cut off. A narrower window shows the narrow variant.
TELLORA_SHELL_EXPORT int wideMenuThreshold();

// The main window: the top menu, the transport and title frame, and the strip with the
// "Files" and "Transcribe" headers. It owns the current playlist, listens to the sound manager
// and passes its events on to the frames, and runs the numbered actions that buttons, keys,
// wizards and workers send it.
class TELLORA_SHELL_EXPORT TfoMainSquare : public QWidget, public IZavForm {
    Q_OBJECT
public:
    // arguments: the command line without the program.
    explicit TfoMainSquare(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfoMainSquare() override;

    // --- IZavForm
    IPlaylistPtr getPlayList() override { return fPlayList; }
    QWidget* getForm() override { return this; }
    AutoPlayer* getAutoPlayManager() override { return nullptr; }
    void setAutoPlayManager(AutoPlayer* value) override;
    QObject* getSkin() override;
    void setSkin(QObject* value) override;
    ISoundTrackPtr getSound() override;
    void setPlayList(const IPlaylistPtr& value) override;
    QObject* getTrayManagerUntyped() override;
    void updateTitle() override { }
    QRect getSideBarBounds() override;
    void translate() override;
    void executeAction(int action, bool async) override;

    TfrTopMenu* topMenu() const { return frTop; }
    TfrSoundRecMain* transportFrame() const { return frSoundRec; }
    // The photo frame; null until the first photo action or sound with photos.
    TfrFoto* fotoFrame() const { return frFoto; }
    void showFotoFrame();
    RecordingStateDisplay* recordingDisplay() const { return fRecStateDisplay; }
    QLabel* filesHeader() const { return panFiles; }
    QLabel* transcribeHeader() const { return panTranscribe; }
    QWidget* strip() const { return panFilesTranscribe; }
    // The Files and Transcribe panels: null until first opened.
    TfrDirectoryList* filesFrame() const { return frFiles; }
    TfrTranscribe* transcribeFrame() const { return frTranscribe; }
    // Opens the panel when closed, closes it when open: the Files panel, or with false the
    // Transcribe panel (a click on its header).
    void togglePanel(bool files);

    // What the photo frame tells the window about the photos of the selected sound; an office
    // program's window passes it on to the document the photos travel in. Without hooks
    // (the main program) both do nothing.
    struct PhotoHooks {
        // A sound for the photos when no sound is selected; null leaves them pending.
        std::function<ISoundTrackPtr()> soundForPhotos;
        // Photos added to the selected sound.
        std::function<void(const std::vector<IFileInfoPtr>&)> imageFilesAdded;
        // A photo turned (updateElseReset) or to be removed; its length before. The document
        // follows, or tells the user why not; false when a photo to be removed stays (the
        // document keeps it).
        std::function<bool(const IFileInfoPtr&, qint64, bool)> fileUpdated;
    };
    void setPhotoHooks(PhotoHooks hooks) { fPhotoHooks = std::move(hooks); }
    ISoundTrackPtr soundForPhotos();
    void afterImageFilesAdded(const std::vector<IFileInfoPtr>& imageFiles);
    // The hook's answer; true without one.
    bool afterFileUpdated(const IFileInfoPtr& file, qint64 originalFileLength, bool updateElseReset);

    // Reactions to the sound manager and the playlist.
    // The folder changed behind the window (a start's recovery put takes in or removed what an
    // earlier build left): the list and the sound shown are the folder's as it is now. Between
    // takes and playbacks only; a running one keeps what it shows.
    void showFolderAsItIs();
    void onSelectedItemChanged(IPlaylist* sender);
    void onContentChanged(IPlaylist* sender);
    void onSoundStateChanged(SoundMgrState* newState);
    void onSoundModified(const ISoundTrackPtr& sound, int eventType);
    void onVolumeLevel(QObject* sender, double level);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // During a take the window stays: the take ends as Stop ends it, and then the window closes
    // by itself (see TakeEnding).
    void closeEvent(QCloseEvent* event) override;

private:
    void subscribeToSoundMgr();
    void openInitialPlayList(const QStringList& arguments);
    void updateCaption();
    void FormResize();
    void panFilesTranscribeResize();
    QRect reservePanelArea();
    FrameHeights frameHeights() const;
    void setPanelHeader(bool files, bool open);
    // The action a key combination runs when it is released: nullopt leaves the key to the
    // focused control, 0 takes it without running anything.
    std::optional<int> keyAction(const QKeyEvent& key) const;
    void startSoundEditWizard();
    void startOptionsWizard();
    void startShareWizard(int action);
    void deleteSelectedInList();
    void beep();

    TfrTopMenu* frTop = nullptr;
    TfrSoundRecMain* frSoundRec = nullptr;
    QWidget* panFilesTranscribe = nullptr;
    QLabel* panFiles = nullptr;
    QLabel* panTranscribe = nullptr;
    QLabel* lblFilesExpand = nullptr;
    QLabel* lblTranscribeExpand = nullptr;
    RecordingStateDisplay* fRecStateDisplay = nullptr;
    TfrFoto* frFoto = nullptr;
    PhotoHooks fPhotoHooks;
    TfrDirectoryList* frFiles = nullptr;
    TfrTranscribe* frTranscribe = nullptr;
    // What the expand arrows show: the panel is open.
    bool fFilesExpanded = false;
    bool fTranscribeExpanded = false;
    // Of the open panel's height, what it took from the photo frame or the room above the
    // transport frame rather than from the window's growth (see PanelRoom::borrowed).
    int fPanelBorrowed = 0;
    IPlaylistPtr fPlayList;
    bool fIgnoreResize = false;
    // A wizard this window started may write into the voice folder (an export, an edit): the
    // list follows the folder once the wizards are closed and the window is active again.
    bool fFolderMayChangeByWizard = false;
    bool fDestroying = false;
};

} // namespace tellora
