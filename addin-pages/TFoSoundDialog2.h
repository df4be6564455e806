#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "shell/ZavSkin.h"
#include "sounds/IZavForm.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPainter;
class QTimer;

namespace tellora {

class OzAudioProgressBar;
class OzBiColorTransButton;
class OzCurvedSlider;
class OzSkinnedImage;
class SoundDialogActions;
class SoundMgrState;
class TOzSpeedButton;
class TrayManager;
class VuMeter;

// The add-in's compact recorder window: a borderless round head (two overlapping ellipses,
// 362 x 404) with the transport buttons, the title and speaker of the current sound, its length,
// a seek bar and a level meter; a tray opens to the right of and below the head. The window
// hosts sounds as the main window does (IZavForm) and follows its playlist's selection. Main
// thread only.
class TELLORA_ADDIN_PAGES_EXPORT TFoSoundDialog2 : public QWidget, public IZavForm {
    Q_OBJECT
public:
    // Without aPlayList the window takes, in the main program's settings ("base-exe"), the
    // playlist the start-up code makes of arguments (a sound file: its folder, the file
    // selected); otherwise, or when that gives none, a folder playlist over the voice-message
    // folder. The window becomes the current host window and the live instance.
    explicit TFoSoundDialog2(const IPlaylistPtr& aPlayList = nullptr, const QStringList& arguments = {},
        QWidget* parent = nullptr);
    ~TFoSoundDialog2() override;

    // The window last made and not yet closed or destroyed; none at first.
    static TFoSoundDialog2* getLiveInstance();
    static bool exists() { return getLiveInstance() != nullptr; }
    // Closes the live window; while the sound manager is busy its take ends first (as in
    // closeEvent). True in every case, also without a live window.
    static bool closeInstance();

    // --- IZavForm
    QWidget* getForm() override { return this; }
    QObject* getSkin() override { return nullptr; }
    void setSkin(QObject*) override { }
    ISoundTrackPtr getSound() override;
    IPlaylistPtr getPlayList() override { return fPlayList; }
    // Only while a sound manager exists and the playlist differs from the current one.
    void setPlayList(const IPlaylistPtr& value) override;
    AutoPlayer* getAutoPlayManager() override { return fAutoPLayMgr; }
    // A second, different manager raises "Error assigning auto play manager".
    void setAutoPlayManager(AutoPlayer* value) override;
    QObject* getTrayManagerUntyped() override;
    // The tray's page keeper, made on first use: opens at 920 x 640 through onTrayPageAdjust.
    TrayManager& getTrayManager();
    void updateTitle() override;
    // The length label and the seek bar: while a take runs only the time recorded so far, else
    // the position, "/" and the sound's length; "00:00" without a sound.
    void updatePosition();
    // The side bar below the head: left 80, top 414, width 272, height = window height - 464,
    // carried in the rectangle's left, top, right and bottom.
    QRect getSideBarBounds() override;
    void translate() override;
    void executeAction(int action, bool async) override;

    // The skin's colours on the head's texts, edits, meter, seek bar and volume thumb (grey for
    // the built-in skin) and on the tray.
    void applySkinColours(const ZavSkin& skin);
    // The texts at the size a skin's "font.size" asks for (0: the sizes they were made with); the
    // head and the tray's pages then fit their texts to it.
    void scaleTexts(int skinPointSize);
    // Controls made since the texts were last scaled (a tray page, or a part of one built on its
    // first need) take the size the skin asks for.
    void scaleNewTexts();
    // What the window shows of its own, as a skin carries it: the head as drawn and its parts,
    // the tray tab's two pictures, and the nine transport buttons' faces (glyph over the head) in
    // the order of ZavSkin::Pictures.
    ZavSkin::Pictures ownPictures() const;
    // Shows skin (the provider keeps it).
    void setSkin(ZavSkin& skin) { setSkin(&skin); }
    // The skin the user picked for the window's sound: the provider's when it has it at hand;
    // otherwise none, and its download starts (now, or after the one running), after which it
    // goes into the sound current now (SoundDialogActions::onSkinDownloadComplete); a skin whose
    // download failed before is not fetched again, and that is said.
    ZavSkin* requestSkinForSound(const QUuid& id);
    // The skin shown; never none.
    const ZavSkin& skin() const { return *fSkin; }
    // Shows value on the window when it differs from the skin shown, and tells the tray's pages
    // either way (a recording page refreshes also for the same skin). None is ignored.
    void setSkin(ZavSkin* value);
    // The window is taller than the head.
    bool isTrayOpen() const { return height() > 404; }
    // The tray's callback. Opening (only while closed; a width or height of 0 means 920 or 700)
    // grows the window, keeps it inside the work area of its screen (smaller where the work area
    // is) and cuts it to head and tray; the user may then drag it down to 920 x 640, or the work
    // area's size if smaller. Closing (only while open) gives the
    // window the head's height back and cuts it to the head.
    void onTrayPageAdjust(bool trayOpen, int newWidth, int newHeight);

    // Recording from the window is switched off (the buttons follow at once).
    void setRecordingDisabled(bool value);
    // The sound manager's state shown on the transport: buttons shown, pressed and enabled, the
    // level meter, the seek bar and the position timer.
    void onSoundStateChanged(SoundMgrState* newState);
    // The sound manager's sound modifications: a take whose preparation failed (the manager has
    // dropped its sound) leaves the playlist by its actionFailed, when it is the selected sound,
    // so that neither the list nor the head keeps a sound without file.
    void soundModified(const ISoundTrackPtr& sound, int eventType);
    // The click of every transport control; an exception is reported through ErrorHandler and the
    // window goes on.
    void btn_Click(QObject* sender);
    // The title or speaker edit the user opened is written into the sound and its file when its
    // text changed; both labels are shown again.
    void commitTitleEdit();
    bool canEditTitle() const;
    // The window's quick menu, made on first use and coloured as the head's display, at pos of
    // the window.
    void popupSpeedMenu(QPoint pos);
    // The head's two-colour buttons and the title's marker in the colour given.
    void updateSkinnedIcons(TColor foreColor);

protected:
    void paintEvent(QPaintEvent* event) override;
    // During a take the window stays: the take ends as Stop ends it, and then the window closes
    // by itself (see TakeEnding). Closing keeps the window's place for the next start; the window
    // is no longer the live instance.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The head has no title bar: dragging it moves the window through the window manager. The
    // move starts once the mouse has moved with the button held, never at the press: a window
    // manager asked to move on a click whose button is already up would hold the mouse and the
    // keys until the next click.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The tray's page may take the request first; otherwise the quick menu opens.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Escape that no control took closes the open tray.
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The actions, keys, drops and hand-overs work the window's controls as the user would.
    friend class SoundDialogActions;
    void createSkinnedControls();
    void createTrayControls();
    void placeTrayControls();
    void createDefaultPlaylist();
    void paintHeadPicture(QPainter& painter) const;
    void setClosedRegion();
    void onPlaylistSelectionChanged(IPlaylist* playlist);
    // The tray's share of the window's events; nothing while no tray manager exists, except
    // that a take starting makes one and shows the recording page.
    void trayStateChanged(SoundMgrState* newState);
    // Keeps the keyboard on the transport when the control that had it (lost) went away, hidden,
    // disabled or swapped for its twin as a take starts or ends, or when the window comes back
    // without one: on lost's twin at its place, else Record (Pause while a take records), else
    // Stop, else Play. The focus never falls to the close button, one Space from ending the
    // program with its take.
    void keepFocusOnTransport(QWidget* lost);
    // While the tray's page is modal every transport click beeps and changes nothing.
    bool trayRefusesTransport();
    // The tab on an empty tray: the page the window wants most.
    void openTray();
    // The tray's actions: 12 the menu page, 72 open, 73 close. False for any other action.
    void connectActionsToTray();
    // The sound's transcript on the speech-to-text page, when the tray is closed or shows the
    // folder page.
    void showTranscriptPage(const ISoundTrackPtr& sound);
    void onPlaylistContentChanged(IPlaylist* playlist);
    TOzSpeedButton* transportButton(const char* name, const QImage& glyph, QRect place);
    QLabel* label(const char* name, QRect place, int pixelSize, bool bold);
    QLineEdit* titleEdit(const char* name, QLabel* shownFor);
    void timer1Timer();
    void blinkRecordButton();
    void sliderVolumeChange();
    void updateLevel(double level);
    // The head's texts in places made for the ordinary size grow with larger texts.
    void fitHeadTexts();
    void fitLengthLabel();
    void openTitleEdit(QLabel* clicked);
    void cancelTitleEdit();
    void onProgressChange(double position);
    void createHeadButtons();
    // The help page of the playlist, or the general one, in the help window.
    void showHelp();

    bool fNoHint = false;
    // The provider's default skin; the provider keeps it for the life of the process.
    ZavSkin* fSkin = nullptr;
    IPlaylistPtr fPlayList;
    ITitleRendererPtr fTitleRenderer;
    AutoPlayer* fAutoPLayMgr = nullptr;
    bool fDestroying = false;
    bool fRecordingDisabled = false;
    // Where the left button went down on the head, while a drag may still become a move.
    std::optional<QPoint> fMovePressedAt;
    // How much larger than at the ordinary size the skin draws the texts.
    qreal fTextScale = 1.0;

    QLabel* lblTitle = nullptr;
    QLabel* lblAuthor = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblModule = nullptr;
    TOzSpeedButton* btnPlay = nullptr;
    TOzSpeedButton* btnPausePlay = nullptr;
    TOzSpeedButton* btnRecord = nullptr;
    TOzSpeedButton* btnPauseRec = nullptr;
    TOzSpeedButton* btnStop = nullptr;
    TOzSpeedButton* btnNext = nullptr;
    TOzSpeedButton* btnPrevious = nullptr;
    TOzSpeedButton* btnDelete = nullptr;
    TOzSpeedButton* btnClose = nullptr;
    TOzSpeedButton* imgRecordRing = nullptr;
    OzBiColorTransButton* btnEmail = nullptr;
    OzBiColorTransButton* btnCustom = nullptr;
    OzBiColorTransButton* lblMenu = nullptr;
    OzBiColorTransButton* btnHelp = nullptr;
    OzBiColorTransButton* btnTranscript = nullptr;
    OzSkinnedImage* fTextMarkerLeft = nullptr;
    QLineEdit* txEditing = nullptr;
    QLineEdit* txAuthor = nullptr;
    OzCurvedSlider* sliderVolume = nullptr;
    QWidget* imgTrayButton = nullptr;
    QWidget* imgTrayButtonUp = nullptr;
    QWidget* imgTrayClose = nullptr;
    QWidget* imgTrayMaximize = nullptr;
    QWidget* imgTrayUnmaximize = nullptr;
    QTimer* Timer1 = nullptr;
    VuMeter* fVuMeter = nullptr;
    TrayManager* fTrayMgr = nullptr;
    OzAudioProgressBar* fProgressBar = nullptr;
    SoundDialogActions* fActions = nullptr;
};

} // namespace tellora
