#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "addin-pages/IImageFolderPlayList.h"
#include "sounds/ISoundTrack.h"

#include <QFrame>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tellora {

class FotoImageView;
class FotoTeaser;
class FotoThumbStrip;
class IZavForm;
class OzBiColorTransButton;
class SoundImageAttachment;
class SoundMgrState;
class TOzSpeedButton;
class ZavSkin;

// The Photo tab of the recording page: the photos attached to the sound the host's playlist has
// selected, one shown large with a strip of thumbnails from two photos on. Photos are added from
// files, a screenshot or a greeting card, removed with the red cross on the shown photo, reordered by
// dragging thumbnails and given the moment of the sound at which a slide show moves to them; the sound is
// previewed as a Flash movie with its photos and told how its photos travel with a mail. While
// the sound has no photo the photo teaser stands in the photo's place. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT FotoPanel2 : public QFrame {
    Q_OBJECT
public:
    // Hidden, on parent at the given bounds, anchored to the parent's four edges.
    FotoPanel2(IZavForm* dlg, QWidget* parent, QRect bounds, bool alwaysShowThumbs);
    ~FotoPanel2() override;

    void skinChanged(const ZavSkin& skin);
    // The buttons as wide as their captions, the teaser's texts as large as they are drawn; the
    // rows placed again for them.
    void fitTexts();
    void onStateChanged(SoundMgrState* newState);
    void refresh(const ISoundTrackPtr& sound);
    // refresh only when the thumbnails no longer show the sound's photos.
    void syncRefresh(const ISoundTrackPtr& sound);
    // 960 add pictures, 961 a screenshot, 962 a greeting card; async and other numbers throw.
    void executeTeaserAction(int action, bool async);
    // Adds picture files to the selected sound (see adding in the class comment); the first must
    // be a .png, .jpg or .jpeg file, or there is a beep and nothing else.
    void addFiles(const QStringList& files);

    bool EnableVideo() const { return fEnableVideo; }
    void setEnableVideo(bool value) { fEnableVideo = value; }
    void setOnThumbClicked(std::function<void(QObject*)> value) { fOnThumbClicked = std::move(value); }

    // The size the host window grows to the first time photos are added: a photo show keeps its
    // present size, any other host the stored size but never smaller than it is.
    static QSize enlargedHostSize(QSize present, QSize stored, bool photoShow);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ISoundTrackPtr selectedSound() const;
    SoundImageAttachment* attachmentOf(const ISoundTrackPtr& sound) const;
    IImageFolderPlayList* imageFolderPlayList() const;
    bool playListIsPhotoShow() const;
    void tell(const ISoundTrackPtr& sound, TImageAttachmentChange change);
    void viewUpdate();
    // Places the buttons beside "Add pictures" and the stopwatch, wrapping them to the width.
    void placeButtonRow();
    // The bottom of the lowest shown button of the row.
    int buttonRowBottom() const;
    void buildControls(const ZavSkin& skin);
    void ensureTeaser();
    void ensureTimingPanel();
    void rebuildThumbs(const ISoundTrackPtr& sound);
    void appendFiles(SoundImageAttachment* attachment, const QStringList& files);
    void addPictures();
    void takeScreenshot();
    void addGreetingCard();
    void previewMovie();
    void removeShownPhoto();
    void onThumbMoved(int from, int to);
    void onThumbSelected(int index);
    void refreshTiming(const ISoundTrackPtr& sound);
    void onExplicitTiming(QObject* sender);
    void onAutoTiming();
    void onPackTypeChosen(int index);
    void enlargeHostOnce();
    void beep();

    IZavForm* fDlg;
    QLabel* lblINfo = nullptr;
    TOzSpeedButton* btnImage = nullptr;
    TOzSpeedButton* btnScreenshot = nullptr;
    TOzSpeedButton* btnGreetingCard = nullptr;
    TOzSpeedButton* btnPreviewMovie = nullptr;
    OzBiColorTransButton* btnStopwatch = nullptr;
    QFrame* panTiming = nullptr;
    QLabel* lblTiming = nullptr;
    QRadioButton* rbTimingAuto = nullptr;
    QRadioButton* rbTimingExplicit = nullptr;
    QLineEdit* edTiming = nullptr;
    QLabel* lblEmail = nullptr;
    QComboBox* comboPackType = nullptr;
    FotoImageView* imageView = nullptr;
    FotoThumbStrip* thumbs = nullptr;
    FotoTeaser* teaser = nullptr;
    bool fAutoResize = true;
    bool fCanDeleteImages = false;
    bool fEnableVideo = true;
    bool fShowTimings = false;
    bool fAlwaysShowThumbs = false;
    bool fDestroying = false;
    std::function<void(QObject*)> fOnThumbClicked;
};

} // namespace tellora
