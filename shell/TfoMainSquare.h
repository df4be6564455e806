#pragma once

#include "sounds/IZavForm.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;

namespace tellora {

class RecordingStateDisplay;
class SoundMgrState;
class TfrSoundRecMain;
class TfrTopMenu;

// The strip with the two panel headers below the transport frame.
struct StripLayout {
    QRect files, transcribe;
};
// panFiles gets half the client width minus 10, panTranscribe starts 20 pixels to its right and
// reaches the right edge.
StripLayout stripLayoutFor(int clientWidth);
// The client width from which the top menu shows its wide variant: where the wide variant's
// last tile ends, so that nothing of it is cut off.
int wideMenuThreshold();

// The main window: the top menu, the transport and title frame, and the strip with the
// "Files" and "Transcribe" headers. It owns the current playlist, listens to the sound manager
// and passes its events on to the frames, and runs the numbered actions that buttons, keys,
// wizards and workers send it.
class TfoMainSquare : public QWidget, public IZavForm {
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
    RecordingStateDisplay* recordingDisplay() const { return fRecStateDisplay; }
    QLabel* filesHeader() const { return panFiles; }
    QLabel* transcribeHeader() const { return panTranscribe; }
    QWidget* strip() const { return panFilesTranscribe; }

    // Reactions to the sound manager and the playlist.
    void onSelectedItemChanged(IPlaylist* sender);
    void onContentChanged(IPlaylist* sender);
    void onSoundStateChanged(SoundMgrState* newState);
    void onSoundModified(const ISoundTrackPtr& sound, int eventType);
    void onVolumeLevel(QObject* sender, double level);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void subscribeToSoundMgr();
    void openInitialPlayList(const QStringList& arguments);
    void updateCaption();
    void FormResize();
    void panFilesTranscribeResize();
    bool FormKeyUp(QKeyEvent* key);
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
    IPlaylistPtr fPlayList;
    bool fIgnoreResize = false;
    bool fDestroying = false;
};

} // namespace tellora
