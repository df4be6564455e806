#pragma once

#include "shell/ShellExport.h"
#include "shell/TfoAudioSnip.h"
#include "sounds/ISoundTrack.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <vector>

namespace tellora {

class FotoImageView;
class FotoThumbStrip;
class IDirectoryPlayList;
class IZavForm;
class OzSplitterEx;
class RecordingStateDisplay;
class SoundImageAttachment;
class SoundMgrState;
class TfoMainSquare;

// The bounds a host window gets when it is sized to (w, h): it keeps its left and top unless the
// size would pass the work area's right or bottom edge; then it moves back inside, and a size
// larger than the work area becomes the work area's, at its left or top edge.
TELLORA_SHELL_EXPORT QRect hostBoundsFor(const QRect& current, QSize wanted, const QRect& workArea);
// Sizes host to wanted by hostBoundsFor on the work area of the monitor at its top-left corner,
// with the frame around it (see expectedFrame); nothing when it has that size already.
TELLORA_SHELL_EXPORT void sizeHostWithinWorkArea(QWidget* host, QSize wanted);
// Asks for photo files, starting in the folder last used ("AttachFotoDir") or else the pictures
// folder, and remembers the chosen files' folder. Empty when cancelled; a first file that is not
// there beeps and gives none. Throws Exception when the folder cannot be remembered.
TELLORA_SHELL_EXPORT QStringList choosePhotoFiles(const QString& title, const QString& filter);
// Downloads the greeting card a web page chose into a new working file "greetingcard….jpg" of
// "Tellora\Wav" and hands it to onPicture while receiver lives. Only pictures of the product site
// are fetched, with the limits of web pictures (web_picture), and only a picture is handed on:
// anything else beeps and leaves no file behind.
TELLORA_SHELL_EXPORT void fetchGreetingCard(
    const QString& cardUrl, QObject* receiver, std::function<void(const QString& file)> onPicture);

// The photo area of a host window: the photos attached to the selected sound, one large and, from
// two photos on, a strip of thumbnails below it. Photos are added from files, a screen snip or a
// greeting card, removed (action or the red cross on the picture), turned and reordered; a click
// on the picture opens it in a preview window. Without a selected sound the frame works on the
// folder playlist's pending photos, which the next recording takes. The recording lamp, state
// and level show over the picture.
class TELLORA_SHELL_EXPORT TfrFoto : public QFrame {
    Q_OBJECT
public:
    TfrFoto(IZavForm* aOwner, QWidget* parent);
    ~TfrFoto() override;

    // Shows the photos of the sound; null: the pending photos.
    void refresh(const ISoundTrackPtr& sound);
    // With async posts the action to the host window; otherwise runs 950 remove, 958 turn right,
    // 959 turn left, 960 add from files, 961 add a screen snip, 962 add a greeting card.
    void executeAction(int actionId, bool async);
    void onStateChanged(SoundMgrState* newState);
    void updateLevel(QObject* sender, double level);

    // Adds picture files to the current photos (see the class comment); the first must be a
    // .png, .jpg or .jpeg file or nothing is added.
    void addImageFiles(const QStringList& files);
    // The greeting-card page handed over a card: its picture is downloaded and added.
    void onGreetingCardCommand(QWidget* browser, const QString& cardUrl);

    FotoImageView* imageView() const;
    FotoThumbStrip* thumbs() const { return fThumbs; }
    OzSplitterEx* splitter() const { return fSplitter; }
    RecordingStateDisplay* stateDisplay() const { return fStateDisplay; }
    // Mouse releases on the picture before this moment open no preview.
    QDateTime ignoreMouseUpUntil() const { return fIgnoreMouseUpUntil; }
    void setIgnoreMouseUpUntil(const QDateTime& value) { fIgnoreMouseUpUntil = value; }
    // The snip started by action 961 while it is open.
    TfoAudioSnip* snip() const { return fSnip; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class ImageView;
    void runAction(int actionId);
    void reportingFailures(const std::function<void()>& work);
    IDirectoryPlayList* directoryPlayList() const;
    // The photos the frame works on for sound; forShowing leaves out a disabled cache.
    SoundImageAttachment* currentAttachment(const ISoundTrackPtr& sound, bool forShowing) const;
    void showSelectedImage();
    // The files added to attachment.
    std::vector<IFileInfoPtr> addImages(SoundImageAttachment* attachment, const QStringList& files);
    // The host window when it is a recorder window, which passes photo changes on.
    TfoMainSquare* hostWindow() const;
    void addFromFiles();
    void addScreenSnip();
    void onSnipSelected(TfoAudioSnip* snip);
    void addGreetingCard();
    void removeSelectedImage();
    void rotate(bool clockwise);
    // The photo at path was turned: its thumbnail and picture are read again.
    void afterTurn(const QString& path, qint64 originalLength);
    void onThumbMoved(int from, int to);
    void onImageMouseUp(QPoint pos, Qt::MouseButton button);
    void sizeHost(int w, int h);
    void postPhotosChanged();
    void beep();

    IZavForm* fZavForm;
    ImageView* fImageView = nullptr;
    FotoThumbStrip* fThumbs = nullptr;
    OzSplitterEx* fSplitter = nullptr;
    RecordingStateDisplay* fStateDisplay = nullptr;
    QDateTime fIgnoreMouseUpUntil;
    QPointer<TfoAudioSnip> fSnip;
    bool fDestroying = false;
};

} // namespace tellora
