#pragma once

#include "photos/FotoUtils.h"
#include "photos/IFotoPlayList.h"
#include "sounds/AutoPlayer.h"
#include "sounds/IZavForm.h"
#include "viewer/FotoShowKeys.h"
#include "viewer/ViewerExport.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QMenu;

namespace tellora {

class FotoShowPhotoView;
class FotoShowThumbs;
class OzColorizeImageList;
class OzSplitterEx;
class RecordingStateDisplay;
class SoundMgrState;
class TOzSpeedButton;
class TfrSoundTrackMiniPanel;
class TfrTopMenu;
class TrayManager;
struct FotoShowButtonStates;

// The photo viewer's only window: the top menu, one large photo of the show, the strip of
// thumbnails below it, and the bottom bar with navigation, the sound strip of the photo's
// comment, the transport buttons and the photo count. It holds the show, follows the sound
// manager and runs the numbered actions that buttons, keys, the top menu, the auto-play and the
// popup menu send it. Main thread only.
class TELLORA_VIEWER_EXPORT TfoFotoShow2 : public QWidget, public IZavForm {
    Q_OBJECT
public:
    // arguments: the command line without the program: at most one show or picture.
    explicit TfoFotoShow2(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfoFotoShow2() override;
    // Starts reading the photo a window made with these arguments shows first, at a size that
    // covers the screen, so that it is in by the time the window is built; nothing for a show.
    static void readFirstPhotoAhead(const QStringList& arguments);

    // --- IZavForm
    QWidget* getForm() override { return this; }
    QObject* getSkin() override { return nullptr; }
    // The viewer shows no skins: raises "operation not allowed (436517)".
    void setSkin(QObject* value) override;
    ISoundTrackPtr getSound() override;
    IPlaylistPtr getPlayList() override { return fPlayList; }
    // Accepts only a photo show; anything else raises "Invalid playlist type assigned. ...".
    void setPlayList(const IPlaylistPtr& value) override;
    AutoPlayer* getAutoPlayManager() override { return fAutoPLayMgr; }
    // A second, different auto-play raises "Error assigning auto play manager"; null detaches
    // and gives the buttons back their look.
    void setAutoPlayManager(AutoPlayer* value) override;
    QObject* getTrayManagerUntyped() override;
    void updateTitle() override { }
    QRect getSideBarBounds() override { return QRect(0, 0, 0, 0); }
    void translate() override;
    void executeAction(int action, bool async) override;

    IFotoPlayListPtr fotoPlayList() const { return fPlayList; }
    // Synchronises both image views with the show, then runs the selection listener.
    void refresh();

    // Reactions to the show and the sound manager.
    void onSelectedItemChanged(IPlaylist* sender);
    void onContentChanged(IPlaylist* sender);
    void onStateChanged(SoundMgrState* newState);
    void onSoundModified(const ISoundTrackPtr& sound, int eventType);
    void onVolumeLevel(QObject* sender, double level);
    void updateButtons(SoundMgrState* state);

    // Where the photo view last drew the current photo (view coordinates); empty while none.
    QRect lastImageRect() const { return fLastImageRect; }
    bool buttonsEnabled() const { return fButtonsEnabled; }
    bool teaserShowing() const { return fTeaserShowing; }
    // Whether the thumbnail strip still waits for the first photo to be painted.
    bool thumbsWaitForPhoto() const { return fThumbsWaitForPhoto; }
    OzColorizeImageList* masks() const { return maskList.get(); }

    // The designed controls, reachable by tests and by the actions as the user sees them.
    TfrTopMenu* frTop = nullptr;
    FotoShowPhotoView* fotoView = nullptr;
    QLabel* imgZavIcon = nullptr;
    QLabel* lblGetStarted = nullptr;
    QLabel* lblHelp = nullptr;
    RecordingStateDisplay* fRecStateDisplay = nullptr; // imgLedRed, imgLedGray, lblRecState, fVuMeter
    OzSplitterEx* OzSplitterEx1 = nullptr;
    FotoShowThumbs* thumbs = nullptr;
    QWidget* panBottom = nullptr;
    TOzSpeedButton* btnFirst = nullptr;
    TOzSpeedButton* btnPrev = nullptr;
    TOzSpeedButton* btnShowMenu = nullptr;
    TfrSoundTrackMiniPanel* frSoundMini = nullptr;
    QWidget* panButtons = nullptr;
    TOzSpeedButton* btnPlay = nullptr;
    TOzSpeedButton* btnPausePlay = nullptr;
    TOzSpeedButton* btnStop = nullptr;
    TOzSpeedButton* btnPauseRec = nullptr;
    TOzSpeedButton* btnRecord = nullptr;
    TOzSpeedButton* btnRotateLeft = nullptr;
    TOzSpeedButton* btnRotateRight = nullptr;
    TOzSpeedButton* btnDeleteImage = nullptr;
    TOzSpeedButton* btnDeleteSound = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblImageCount = nullptr;
    TOzSpeedButton* btnNext = nullptr;
    TOzSpeedButton* btnLast = nullptr;
    // The window's popup menu; null until one is made (createPopupMenu).
    QMenu* popupMenu = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildControls();
    TOzSpeedButton* speedButton(QWidget* parent, const char* name, const QImage& picture, int tag);
    void subscribeToSoundMgr();
    void openStartupFile(const QStringList& arguments);
    // The picture's folder is read off the window's thread; its photos join show at once when it
    // answers soon, else the window's show once it answers (showPictureFolder).
    struct FolderReading;
    void openPictureFolder(IFotoPlayList& show, const QString& picture);
    void showPictureFolder(IFotoPlayList& show, const FolderReading& reading, const QString& picture);
    void layoutBottomBar();
    void layoutViews();
    void syncImageView(bool photoView);
    void updateImageCount();
    // Record's hint: its keys, or why the show does not record.
    void showRecordHint();
    void buttonClicked(TOzSpeedButton* button);
    void photoViewClicked(const QPoint& position);
    void thumbnailClicked(int index);
    void thumbnailMoved(int source, int target);
    void afterPhotoDrawn(const QRect& drawn);
    // Fills the thumbnail strip held back while the first photo was read and painted.
    void fillThumbsAfterPhoto();
    void showTopMenu(bool visible);
    void showPopupMenuAt(const QPoint& globalPosition);
    // What a key does in the window's present state (handled false: the focused control's).
    FotoShowKeyCommand keyCommand(const QKeyEvent& key) const;
    void runKeyCommand(const FotoShowKeyCommand& command);
    // Ends a running auto-play; with on, starts a new one (5 s a photo at least).
    void setAutoPlay(bool on);
    bool autoPlayRunning() const;
    void beep();

    // The actions of the popup menu, the top menu and the workers beyond the bottom bar's;
    // defined with the viewer's actions.
    void executeMoreAction(int action);
    // Makes the popup menu (popupMenu); defined with the viewer's actions.
    void createPopupMenu();

    QObject* fSkin = nullptr; // never assigned; the viewer shows no skins
    bool fButtonsEnabled = false;
    bool fTeaserShowing = false;
    IFotoPlayListPtr fPlayList;
    QPointer<AutoPlayer> fAutoPLayMgr;
    // The last key pressed without repeat, and the control that had the focus then.
    int fKeyPressed = 0;
    QPointer<QWidget> fKeyPressedIn;
    TrayManager* fTrayMgr = nullptr;
    std::unique_ptr<OzColorizeImageList> maskList;
    QRect fLastImageRect;
    // True from the start until the first photo is painted: the thumbnail strip stays empty
    // meanwhile.
    bool fThumbsWaitForPhoto = false;
    bool fDestroying = false;
};

} // namespace tellora
