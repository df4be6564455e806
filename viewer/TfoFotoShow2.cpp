#include "viewer/TfoFotoShow2.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/SoundFiles.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "common/WindowMessageEvent.h"
#include "photos/FotoPlayList2.h"
#include "shell/FotoPictureLoader.h"
#include "shell/PictureHelper.h"
#include "shell/RecordingStateDisplay.h"
#include "shell/ShellLook.h"
#include "shell/TakeEnding.h"
#include "shell/TfrTopMenu.h"
#include "shell/TopMenuTables.h"
#include "shell/TransportPictures.h"
#include "shell/controls/OzColorizeImageList.h"
#include "shell/controls/OzSplitterEx.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/AutoPlayer.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundMgrState.h"
#include "sounds/SoundTrack.h"
#include "viewer/FotoShowButtons.h"
#include "viewer/FotoShowKeys.h"
#include "viewer/FotoShowLayout.h"
#include "viewer/FotoShowPhotoView.h"
#include "viewer/FotoShowPictures.h"
#include "viewer/FotoShowThumbs.h"
#include "viewer/TeaserPicture.h"
#include "viewer/TfrSoundTrackMiniPanel.h"
#include "viewer/TrayManager.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <utility>

namespace tellora {

namespace {

constexpr int kTopMenuHeight = 94;
// The room left of the top menu's first tile.
constexpr int kTopMenuMargin = 16;
constexpr int kBottomHeight = 48;
constexpr int kThumbsHeight = 108;
constexpr int kButtonPanelWidth = 340;
constexpr int kGlyphSize = 36;
constexpr int kMinimumWidth = 780;
constexpr int kMinimumHeight = 510;
// The thumbnails wait for the first photo at most this long.
constexpr int kThumbsLatestMs = 2000;
const QColor kWindowColour(238, 243, 250); // 16446446
const char* const kTagProperty = "Tag";

bool isEditField(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
        || qobject_cast<QAbstractSpinBox*>(w);
}

// A tile of the top menu (its More tile too), a button of the sound strip or of the bar.
bool isButton(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<TOzSpeedButton*>(w);
}

bool isPlayingPhase(const SoundMgrState* s)
{
    return s && s->isPlayback();
}

// The photo of a show item: image 0 of its attachment.
QString photoPathOf(const ISoundTrackPtr& item)
{
    SoundAttachment* attachment = item ? item->getAttachment() : nullptr;
    const IFileInfoPtr photo = attachment ? attachment->getImage(0) : nullptr;
    return photo ? photo->FullName() : QString();
}

void paint(QWidget* w, const QColor& colour)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
}

} // namespace

TfoFotoShow2::TfoFotoShow2(const QStringList& arguments, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TfoFotoShow2"));
    setWindowTitle(QStringLiteral("Zav View & Record"));
    setFont(ShellLook::formFont());
    setAttribute(Qt::WA_QuitOnClose);
    // Wide enough for the whole top menu, with the margin it keeps on its left on its right too:
    // where nobody maximises the window (no window manager), it opens at this size.
    resize(std::max(1072, topMenuRightEdge(tvFoto) + kTopMenuMargin), 620);
    // Small enough for the work area of an 800 x 600 screen under a panel and a title bar; the
    // teaser's help text still stands whole beside its speaker there.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    buildControls();
    // The popup menu's masks: auto-play, stop, previous, next, record, play.
    maskList = std::make_unique<OzColorizeImageList>(16, 16);
    // The button text, face and shadow colours of the classic scheme.
    maskList->setForegroundColor(0x000000);
    maskList->setSelectedColor(0xF0F0F0);
    maskList->setDisabledColor(0xA0A0A0);
    for (FotoShowMask m : { FotoShowMask::AutoPlay, FotoShowMask::Stop, FotoShowMask::Previous,
             FotoShowMask::Next, FotoShowMask::Record, FotoShowMask::Play })
        maskList->add(fotoShowMask(m));
    createPopupMenu();

    paint(this, kWindowColour);
    imgZavIcon->setPixmap(QPixmap::fromImage(PictureHelper::getInstance().getSpeakerIcon38()));
    frTop->initialize(tvFoto);
    btnShowMenu->hide();
    btnDeleteSound->hide();
    btnDeleteImage->hide();

    subscribeToSoundMgr();
    translate();
    // The thumbnails of a large folder would be read side by side with the photo the user opened
    // the viewer for, and hold it back: the strip fills once that photo is painted (or not to be
    // had; afterPhotoDrawn).
    fThumbsWaitForPhoto = true;
    connect(fotoView, &FotoImageView::pictureFailed, this, &TfoFotoShow2::fillThumbsAfterPhoto,
        Qt::SingleShotConnection);
    QTimer::singleShot(kThumbsLatestMs, this, &TfoFotoShow2::fillThumbsAfterPhoto);
    openStartupFile(arguments);
    qApp->installEventFilter(this);
    // The keys start with the window, not with a tile: Space steps until the user frames one.
    setFocus();
}

TfoFotoShow2::~TfoFotoShow2()
{
    fDestroying = true;
    qApp->removeEventFilter(this);
    if (fAutoPLayMgr)
        fAutoPLayMgr->release();
    if (SoundMgr* mgr = SoundMgr::getLiveInstance()) {
        mgr->setOnVolumeLevel(nullptr);
        mgr->StateChangedHandler().removeListener(this, &TfoFotoShow2::onStateChanged);
        mgr->SoundModificationHandler().removeListener(this, &TfoFotoShow2::onSoundModified);
    }
    if (fPlayList) {
        fPlayList->SelectedItemChangedHandler().removeListener(this, &TfoFotoShow2::onSelectedItemChanged);
        fPlayList->ContentChangedHandler().removeListener(this, &TfoFotoShow2::onContentChanged);
    }
    if (getCurrentZavForm().get() == this)
        setCurrentZavForm(nullptr);
}

TOzSpeedButton* TfoFotoShow2::speedButton(QWidget* parent, const char* name, const QImage& picture, int tag)
{
    auto* b = new TOzSpeedButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    b->setGlyph(picture);
    b->setNumGlyphs(2);
    b->resize(picture.height(), picture.height());
    b->setProperty(kTagProperty, tag);
    connect(b, &TOzSpeedButton::OnClick, this, [this, b] { buttonClicked(b); });
    return b;
}

void TfoFotoShow2::buildControls()
{
    frTop = new TfrTopMenu(this, this);
    frTop->setGeometry(0, 0, width(), kTopMenuHeight);
    paint(frTop, kWindowColour);

    OzSplitterEx1 = new OzSplitterEx(Qt::Vertical, this);
    OzSplitterEx1->setObjectName(QStringLiteral("OzSplitterEx1"));
    OzSplitterEx1->setHandleWidth(4);
    OzSplitterEx1->setChildrenCollapsible(false);
    fotoView = new FotoShowPhotoView(OzSplitterEx1);
    fotoView->setObjectName(QStringLiteral("fotoView"));
    fotoView->setBackground(kWindowColour);
    fotoView->setAfterDraw([this](const QRect& drawn) { afterPhotoDrawn(drawn); });
    connect(fotoView, &FotoShowPhotoView::leftButtonReleased, this, &TfoFotoShow2::photoViewClicked);
    // The splitter moved or the window resized: the parts over the photo follow.
    connect(fotoView, &FotoShowPhotoView::resized, this, &TfoFotoShow2::layoutBottomBar);
    thumbs = new FotoShowThumbs(OzSplitterEx1);
    thumbs->setObjectName(QStringLiteral("thumbs"));
    thumbs->setHasSound([this](int index) { return fPlayList && fPlayList->imageHasSoundTrack(index); });
    thumbs->setBackground(kWindowColour);
    thumbs->setChoiceAllowed([] { return SoundMgr::isIdleNow(); });
    connect(thumbs, &FotoShowThumbs::userSelected, this, &TfoFotoShow2::thumbnailClicked);
    connect(thumbs, &FotoThumbStrip::thumbMoved, this, &TfoFotoShow2::thumbnailMoved);
    OzSplitterEx1->addWidget(fotoView);
    OzSplitterEx1->addWidget(thumbs);
    OzSplitterEx1->setStretchFactor(0, 1);
    OzSplitterEx1->setStretchFactor(1, 0);
    OzSplitterEx1->setSizes({ 400, kThumbsHeight });

    // Over the photo: the speaker mark, the recording display and the teaser's texts.
    imgZavIcon = new QLabel(fotoView);
    imgZavIcon->setObjectName(QStringLiteral("imgZavIcon"));
    imgZavIcon->setGeometry(7, 7, 64, 55);
    imgZavIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgZavIcon->setCursor(Qt::PointingHandCursor);
    imgZavIcon->installEventFilter(this);
    imgZavIcon->hide();
    fRecStateDisplay = new RecordingStateDisplay(fotoView, QPoint(400, 300), false, nullptr);
    lblGetStarted = new QLabel(fotoView);
    lblGetStarted->setObjectName(QStringLiteral("lblGetStarted"));
    lblGetStarted->setAlignment(Qt::AlignCenter);
    lblGetStarted->setWordWrap(true);
    QFont big = font();
    big.setPixelSize(27);
    lblGetStarted->setFont(big);
    lblGetStarted->hide();
    lblHelp = new QLabel(fotoView);
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    lblHelp->setWordWrap(true);
    lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHelp->hide();

    panBottom = new QWidget(this);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    paint(panBottom, kWindowColour);
    const int y = (kBottomHeight - kGlyphSize) / 2;
    btnFirst
        = speedButton(panBottom, "btnFirst", fotoShowPicture(FotoShowGlyph::First, kGlyphSize), ACTION_FIRST);
    btnFirst->move(6, y);
    btnPrev = speedButton(
        panBottom, "btnPrev", fotoShowPicture(FotoShowGlyph::Previous, kGlyphSize), ACTION_PREVIOUS);
    btnPrev->move(48, y);
    btnShowMenu = speedButton(
        panBottom, "btnShowMenu", fotoShowPicture(FotoShowGlyph::ShowMenu, kGlyphSize), ACTION_SHOW_TOP_MENU);
    btnShowMenu->move(90, y);
    frSoundMini = new TfrSoundTrackMiniPanel(panBottom);
    frSoundMini->setGeometry(202, 0, 337, kBottomHeight);
    frSoundMini->hide();

    panButtons = new QWidget(panBottom);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    panButtons->resize(kButtonPanelWidth, 44);
    const int by = (44 - kGlyphSize) / 2;
    btnPlay
        = speedButton(panButtons, "btnPlay", transportPicture(TransportGlyph::Play, kGlyphSize), ACTION_PLAY);
    btnPlay->move(0, by);
    btnPausePlay = speedButton(
        panButtons, "btnPausePlay", transportPicture(TransportGlyph::Pause, kGlyphSize), ACTION_PAUSE);
    btnPausePlay->move(0, by);
    btnPausePlay->hide();
    btnStop
        = speedButton(panButtons, "btnStop", transportPicture(TransportGlyph::Stop, kGlyphSize), ACTION_STOP);
    btnStop->move(44, by);
    btnPauseRec = speedButton(
        panButtons, "btnPauseRec", transportPicture(TransportGlyph::Pause, kGlyphSize), ACTION_PAUSE);
    btnPauseRec->move(88, by);
    btnRecord = speedButton(
        panButtons, "btnRecord", transportPicture(TransportGlyph::Record, kGlyphSize), ACTION_RECORD);
    btnRecord->move(88, by);
    btnRotateLeft = speedButton(panButtons, "btnRotateLeft",
        fotoShowPicture(FotoShowGlyph::RotateLeft, kGlyphSize), ACTION_ROTATE_LEFT);
    btnRotateLeft->move(148, by);
    btnRotateRight = speedButton(panButtons, "btnRotateRight",
        fotoShowPicture(FotoShowGlyph::RotateRight, kGlyphSize), ACTION_ROTATE_RIGHT);
    btnRotateRight->move(192, by);
    btnDeleteImage = speedButton(panButtons, "btnDeleteImage",
        fotoShowPicture(FotoShowGlyph::DeleteImage, kGlyphSize), ACTION_DELETE_PHOTO);
    btnDeleteImage->move(244, by);
    btnDeleteSound = speedButton(
        panButtons, "btnDeleteSound", fotoShowPicture(FotoShowGlyph::DeleteSound, kGlyphSize), ACTION_DELETE);
    btnDeleteSound->move(288, by);

    lblState = new QLabel(QStringLiteral("(State)"), panBottom);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblImageCount = new QLabel(QStringLiteral("000/000"), panBottom);
    lblImageCount->setObjectName(QStringLiteral("lblImageCount"));
    lblImageCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont count = font();
    count.setPixelSize(19);
    lblImageCount->setFont(count);
    btnNext
        = speedButton(panBottom, "btnNext", fotoShowPicture(FotoShowGlyph::Next, kGlyphSize), ACTION_NEXT);
    btnLast
        = speedButton(panBottom, "btnLast", fotoShowPicture(FotoShowGlyph::Last, kGlyphSize), ACTION_LAST);
    layoutViews();
}

void TfoFotoShow2::subscribeToSoundMgr()
{
    SoundMgr& mgr = SoundMgr::getInstance();
    mgr.StateChangedHandler().addListener(this, &TfoFotoShow2::onStateChanged);
    mgr.setOnVolumeLevel([this](QObject* sender, double level) { onVolumeLevel(sender, level); });
    mgr.SoundModificationHandler().addListener(this, &TfoFotoShow2::onSoundModified);
    onStateChanged(mgr.State());
    // The window lives as long as the program: the holder gets a reference that frees nothing.
    setCurrentZavForm(std::shared_ptr<IZavForm>(std::shared_ptr<IZavForm>(), this));
}

void TfoFotoShow2::readFirstPhotoAhead(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return;
    const IFileInfoPtr file = FileInfo::create(arguments.first());
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A picture opens with its folder, itself shown first (openPictureFolder).
    if (!screen || file->Extension().compare(u".zav", Qt::CaseInsensitive) == 0 || !isImageFile(file))
        return;
    readFotoPictureAhead(file->FullName(), screen->size() * screen->devicePixelRatio());
}

void TfoFotoShow2::setSkin(QObject*)
{
    throw Exception(QStringLiteral("operation not allowed (436517)"));
}

ISoundTrackPtr TfoFotoShow2::getSound()
{
    return fPlayList ? fPlayList->getSelectedItem() : nullptr;
}

void TfoFotoShow2::setPlayList(const IPlaylistPtr& value)
{
    if (value.get() == static_cast<IPlaylist*>(fPlayList.get()))
        return;
    IFotoPlayListPtr show;
    if (value) {
        show = std::dynamic_pointer_cast<IFotoPlayList>(value);
        if (!show)
            throw Exception(
                QStringLiteral("Invalid playlist type assigned. Must be of type photoplayist but is : ")
                + value->getClassName());
    }
    if (fPlayList) {
        fPlayList->SelectedItemChangedHandler().removeListener(this, &TfoFotoShow2::onSelectedItemChanged);
        fPlayList->ContentChangedHandler().removeListener(this, &TfoFotoShow2::onContentChanged);
    }
    fPlayList = show;
    if (fPlayList) {
        fPlayList->SelectedItemChangedHandler().addListener(this, &TfoFotoShow2::onSelectedItemChanged);
        fPlayList->ContentChangedHandler().addListener(this, &TfoFotoShow2::onContentChanged);
    }
}

void TfoFotoShow2::setAutoPlayManager(AutoPlayer* value)
{
    if (value && fAutoPLayMgr && value != fAutoPLayMgr.data())
        throw Exception(QStringLiteral("Error assigning auto play manager"));
    fAutoPLayMgr = value;
    if (!value)
        onStateChanged(SoundMgr::liveState());
}

QObject* TfoFotoShow2::getTrayManagerUntyped()
{
    if (!fTrayMgr)
        fTrayMgr = new TrayManager(
            this, [](bool, int, int) {}, QSize(400, 200));
    return fTrayMgr;
}

void TfoFotoShow2::translate()
{
    const QString alt = QLatin1Char(' ') + tellora::translate("ALT") + QLatin1Char('+');
    btnFirst->setToolTip(tellora::translate("First"));
    btnLast->setToolTip(tellora::translate("Last"));
    btnShowMenu->setToolTip(tellora::translate("Show top menu"));
    btnPlay->setToolTip(tellora::translate("Play") + alt + QLatin1Char('P'));
    btnStop->setToolTip(tellora::translate("Stop") + alt + QLatin1Char('S'));
    btnPauseRec->setToolTip(tellora::translate("Pause") + alt + QLatin1Char('P'));
    btnPausePlay->setToolTip(tellora::translate("Pause") + alt + QLatin1Char('P'));
    showRecordHint();
    btnNext->setToolTip(tellora::translate("Next"));
    btnPrev->setToolTip(tellora::translate("Previous"));
    btnRotateLeft->setToolTip(tellora::translate("Rotate image 90 degrees left"));
    btnRotateRight->setToolTip(tellora::translate("Rotate image 90 degrees right"));
    btnDeleteImage->setToolTip(tellora::translate("Move image to the recycle bin"));
    btnDeleteSound->setToolTip(tellora::translate("Move audio comment to the recycle bin"));
    // "&&" is the old escape of one "&"; a label shows its text as it stands.
    QString started = tellora::translate("Add comments to your best photos: View, talk && listen");
    started.replace(QStringLiteral("&&"), QStringLiteral("&"));
    lblGetStarted->setText(
        started + QLatin1Char('\n') + tellora::translate("Get started by inserting one or more images"));
    QString help
        = tellora::translate("1. Start by inserting images from one of your camera folders.\\\\n"
                             "2. Click the red record button at the bottom to start recording.\\\\n"
                             "3. Click the blue stop button at the bottom to stop recording.\\\\n"
                             "4. Click Show .. Play all to run the audio slide show.\\\\n"
                             "\\\\n"
                             "Drag the thumbnails to change the order of images.\\\\n"
                             "You can rotate images, remove images from the slide show etc. Removing images "
                             "does NOT delete the files!\\\\n"
                             "Click New Show icon to create a new show. Shows have the extension .zav.\\\\n"
                             "Right mouse click brings up a context menu with more features. \\\\n"
                             "You can hide the top menu if you want more space for your images.");
    help.replace(QStringLiteral("\\\\n"), QStringLiteral("\n"));
    lblHelp->setText(help);
    // Its lines take the height they need at the width it has.
    layoutBottomBar();
}

void TfoFotoShow2::beep()
{
    UserDialogs::instance()->beep();
}

bool TfoFotoShow2::autoPlayRunning() const
{
    return fAutoPLayMgr && !fAutoPLayMgr->isReleased();
}

void TfoFotoShow2::setAutoPlay(bool on)
{
    if (fAutoPLayMgr)
        fAutoPLayMgr->release(); // clears itself from the window
    fAutoPLayMgr = nullptr;
    // The new player registers itself as the window's auto-play manager.
    if (on && fPlayList)
        AutoPlayer::start(this, 5000);
}

void TfoFotoShow2::executeAction(int action, bool async)
{
    if (action == ACTION_NONE)
        return;
    if (async) {
        postWindowMessage(this, WM_EXECUTE_ACTION, action, 0);
        return;
    }
    SoundMgr& mgr = SoundMgr::getInstance();
    switch (action) {
    case ACTION_DELETE:
        if (fPlayList)
            fPlayList->deleteSelected();
        break;
    case ACTION_HIDE_TOP_MENU:
        showTopMenu(false);
        break;
    case ACTION_SHOW_TOP_MENU:
        showTopMenu(true);
        break;
    case ACTION_PLAY:
        if (fPlayList)
            fPlayList->play();
        break;
    case ACTION_PAUSE:
        setAutoPlay(false);
        mgr.pause();
        break;
    case ACTION_STOP:
        setAutoPlay(false);
        mgr.userStop();
        break;
    case ACTION_RECORD:
        if (mgr.State() && mgr.State()->isIdle() && fPlayList)
            fPlayList->doRecord(false);
        break;
    case ACTION_FIRST:
    case ACTION_PREVIOUS:
    case ACTION_LAST:
        setAutoPlay(false);
        if (fPlayList)
            action == ACTION_FIRST      ? fPlayList->first()
                : action == ACTION_LAST ? fPlayList->last()
                                        : fPlayList->previous();
        break;
    case ACTION_NEXT:
        // The auto-play itself advances with this action, so it keeps running.
        if (fPlayList)
            fPlayList->next();
        break;
    case ACTION_PLAY_ALL:
        setAutoPlay(true);
        break;
    case ACTION_STOP_PLAY_ALL:
        setAutoPlay(false);
        break;
    default:
        executeMoreAction(action);
        break;
    }
}

void TfoFotoShow2::buttonClicked(TOzSpeedButton* button)
{
    const int tag = button->property(kTagProperty).toInt();
    if (tag == ACTION_STOP || tag == ACTION_NEXT)
        setAutoPlay(false);
    executeAction(tag, false);
}

void TfoFotoShow2::showTopMenu(bool visible)
{
    frTop->setVisible(visible);
    btnShowMenu->setVisible(!visible);
    layoutViews();
}

void TfoFotoShow2::refresh()
{
    syncImageView(true);
    syncImageView(false);
    onSelectedItemChanged(fPlayList.get());
}

void TfoFotoShow2::syncImageView(bool photoView)
{
    const int count = fPlayList ? fPlayList->Count() : 0;
    if (count == 0) {
        if (photoView) {
            fTeaserShowing = true;
            fLastImageRect = QRect();
            fotoView->setDrawCross(false);
            // The empty strip gives the teaser its room, and the keyboard's focus to the window
            // (not to the next tile, which Space would then press).
            if (thumbs->hasFocus())
                setFocus();
            thumbs->hide();
            lblGetStarted->show();
            lblHelp->show();
            fotoView->setItems(
                { programDirectory()->FullName() + QStringLiteral("/images/viewer-startup.jpg") });
            fotoView->setCurrentIndex(0);
        } else if (!fThumbsWaitForPhoto) {
            thumbs->setItems({});
        }
        return;
    }
    if (!photoView && fThumbsWaitForPhoto)
        return;
    if (photoView && fTeaserShowing) {
        fTeaserShowing = false;
        fotoView->setDrawCross(true);
        thumbs->show();
        lblGetStarted->hide();
        lblHelp->hide();
    }
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << photoPathOf(fPlayList->getItem(i));
    if (photoView) {
        fotoView->setItems(items);
        fotoView->setCurrentIndex(fPlayList->getSelectedIndex());
    } else {
        thumbs->setItems(items);
        thumbs->setCurrentIndex(fPlayList->getSelectedIndex());
    }
}

void TfoFotoShow2::onSelectedItemChanged(IPlaylist*)
{
    const int image = fPlayList ? fPlayList->getImageIndex() : -1;
    if (!fTeaserShowing)
        fotoView->setCurrentIndex(image);
    QString name;
    if (image < 0 || !fPlayList) {
        imgZavIcon->hide();
    } else {
        imgZavIcon->setVisible(fPlayList->imageHasSoundTrack(image));
        if (const IFileInfoPtr photo = fPlayList->getImage())
            name = photo->Name();
    }
    thumbs->setCurrentIndex(image);
    if (image >= 0)
        thumbs->scrollToIndexAtTop(image);
    setWindowTitle(QStringLiteral("ZAV View & Record - ") + name);
    SoundMgr& mgr = SoundMgr::getInstance();
    mgr.setSound(getSound());
    frSoundMini->OnSelectedItemChanged(fPlayList.get());
    btnDeleteSound->setEnabled(!frSoundMini->isHidden());
    frTop->onStateChanged(mgr.State(), mgr.Sound());
    updateImageCount();
}

void TfoFotoShow2::updateImageCount()
{
    const int count = fPlayList ? fPlayList->Count() : 0;
    const int selected = fPlayList ? fPlayList->getSelectedIndex() : -1;
    if (count < 2 || selected < 0)
        lblImageCount->clear();
    else
        lblImageCount->setText(QStringLiteral("%1/%2").arg(selected + 1).arg(count));
}

void TfoFotoShow2::onContentChanged(IPlaylist*)
{
    frTop->setNeedToSavePlayList(fPlayList && fPlayList->getNeedToSave());
    syncImageView(true);
    syncImageView(false);
    // Photos added or taken away leave the selection where it was: the count changes all the same.
    updateImageCount();
}

void TfoFotoShow2::onStateChanged(SoundMgrState* newState)
{
    updateButtons(newState);
    if (newState == SoundMgrInitializingRecord::instance() && fPlayList)
        thumbs->rebuild(fPlayList->getSelectedIndex());
    fRecStateDisplay->onStateChanged(newState);
    if (fAutoPLayMgr)
        fAutoPLayMgr->onStateChanged(newState);
    frSoundMini->onStateChanged(newState);
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    frTop->onStateChanged(newState, mgr ? mgr->Sound() : nullptr);
}

void TfoFotoShow2::updateButtons(SoundMgrState* state)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    const ISoundTrackPtr sound = mgr ? mgr->Sound() : nullptr;
    FotoShowButtonInput in;
    in.bits = state ? state->getEnabled() : 0;
    in.autoPlay = autoPlayRunning();
    in.idle = state && state->isIdle();
    in.recordingPhase = state && state->isInTake();
    in.playingPhase = isPlayingPhase(state);
    in.hasShow = fPlayList != nullptr;
    in.count = fPlayList ? fPlayList->Count() : 0;
    in.selectedIndex = fPlayList ? fPlayList->getSelectedIndex() : -1;
    in.recordEnabled = fPlayList && fPlayList->getRecordEnabled();
    in.soundHasFile = sound && sound->getClassification();
    in.imageHasSound = fPlayList && fPlayList->imageHasSoundTrack(fPlayList->getImageIndex());
    in.needToSave = fPlayList && fPlayList->getNeedToSave();
    const FotoShowButtonStates s = tellora::updateButtons(in);
    btnStop->setEnabled(s.stopEnabled);
    btnPlay->setEnabled(s.playEnabled);
    btnPauseRec->setEnabled(s.pauseEnabled);
    btnPausePlay->setEnabled(s.pauseEnabled);
    btnRecord->setEnabled(s.recordEnabled);
    btnPauseRec->setVisible(s.pauseRecVisible);
    btnRecord->setVisible(s.recordVisible);
    btnPausePlay->setVisible(s.pausePlayVisible);
    btnPlay->setVisible(s.playVisible);
    btnNext->setEnabled(s.nextEnabled);
    btnPrev->setEnabled(s.prevEnabled);
    btnFirst->setEnabled(s.firstEnabled);
    btnLast->setEnabled(s.lastEnabled);
    fButtonsEnabled = s.buttonsEnabled;
    if (fPlayList)
        imgZavIcon->setVisible(s.speakerMarkVisible);
    lblState->setText(state ? state->getLocalizedName() : QString());
    btnRotateLeft->setEnabled(s.rotateEnabled);
    btnRotateRight->setEnabled(s.rotateEnabled);
    btnDeleteImage->setEnabled(s.deleteImageEnabled);
    frTop->setNeedToSavePlayList(s.needToSave);
    btnDeleteSound->setEnabled(s.deleteSoundEnabled);
    showRecordHint();
}

void TfoFotoShow2::showRecordHint()
{
    // A show that cannot keep what is recorded for it says why where Record is.
    const QString refusal = fPlayList ? fPlayList->getRecordRefusal() : QString();
    btnRecord->setToolTip(refusal.isEmpty() ? tellora::translate("Record a comment") + QLatin1Char(' ')
                + tellora::translate("ALT") + QStringLiteral("+R")
                                            : refusal);
}

void TfoFotoShow2::onSoundModified(const ISoundTrackPtr&, int eventType)
{
    if (eventType == smRecordingAborted && fPlayList)
        fPlayList->actionFailed(atRecord);
}

void TfoFotoShow2::onVolumeLevel(QObject* sender, double level)
{
    if (!fDestroying)
        fRecStateDisplay->updateLevel(sender, level);
}

void TfoFotoShow2::fillThumbsAfterPhoto()
{
    if (!std::exchange(fThumbsWaitForPhoto, false))
        return;
    syncImageView(false);
    if (fPlayList && fPlayList->getImageIndex() >= 0)
        thumbs->scrollToIndexAtTop(fPlayList->getImageIndex());
}

void TfoFotoShow2::afterPhotoDrawn(const QRect& drawn)
{
    // Behind the photo's reads ahead, which its paint let go first: the thumbnails of the same
    // files share their reads.
    if (fThumbsWaitForPhoto)
        QTimer::singleShot(0, this, &TfoFotoShow2::fillThumbsAfterPhoto);
    if (fTeaserShowing)
        return;
    fLastImageRect = drawn;
}

void TfoFotoShow2::photoViewClicked(const QPoint& position)
{
    if (fTeaserShowing) {
        executeAction(ACTION_ADD_PHOTOS, true);
        return;
    }
    if (!fPlayList)
        return;
    if (isInCloseCorner(fLastImageRect, position)) {
        if (SoundMgr::isIdleNow() && !autoPlayRunning())
            fPlayList->RemoveAt(fPlayList->getSelectedIndex());
        else
            beep();
        return;
    }
    fPlayList->next();
}

void TfoFotoShow2::thumbnailClicked(int index)
{
    if (!fPlayList)
        return;
    if (index >= 0 && SoundMgr::isIdleNow())
        fPlayList->setSelectedIndex(index);
    else
        thumbs->setCurrentIndex(fPlayList->getSelectedIndex());
}

// The strip has moved the thumbnail already; the show follows, and the views follow the show.
void TfoFotoShow2::thumbnailMoved(int source, int target)
{
    // The show checks the places and keeps the dragged photo the selected one when it was.
    if (fPlayList) {
        fPlayList->move(source, target);
        frTop->setNeedToSavePlayList(fPlayList->getNeedToSave());
    }
    refresh();
}

void TfoFotoShow2::showPopupMenuAt(const QPoint& globalPosition)
{
    if (popupMenu)
        popupMenu->popup(globalPosition);
}

void TfoFotoShow2::contextMenuEvent(QContextMenuEvent* event)
{
    showPopupMenuAt(event->globalPos());
}

bool TfoFotoShow2::event(QEvent* e)
{
    if (static_cast<int>(e->type()) == WM_EXECUTE_ACTION) {
        executeAction(static_cast<int>(static_cast<WindowMessageEvent*>(e)->WParam()), false);
        return true;
    }
    return QWidget::event(e);
}

bool TfoFotoShow2::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this) {
            auto* key = static_cast<QKeyEvent*>(e);
            // A key acts on its release only where it was pressed: Return pressed in the title box
            // stores the title and hides the box, and its release, met where the focus went then,
            // presses nothing there.
            // The press is taken where it is first met, before a control it reaches moves the focus
            // and hands it on to its parents.
            if (!key->isAutoRepeat() && e->type() == QEvent::KeyPress && w == QApplication::focusWidget()) {
                fKeyPressed = key->key();
                fKeyPressedIn = QApplication::focusWidget();
            }
            const bool releaseOfAnotherPress = e->type() == QEvent::KeyRelease && !key->isAutoRepeat()
                && (fKeyPressed != key->key() || fKeyPressedIn != QApplication::focusWidget());
            const FotoShowKeyCommand command = keyCommand(*key);
            if (command.handled && releaseOfAnotherPress)
                return true;
            if (command.handled) {
                // The window acts when the key is released, and the press goes no further: the
                // focused thumbnail strip does not step on its own, and an edit box gets no
                // letter of an accelerator. A held key steps once more with each repeated press.
                const bool steps = command.action == ACTION_NEXT || command.action == ACTION_PREVIOUS;
                if (e->type() == QEvent::KeyRelease ? !key->isAutoRepeat() : key->isAutoRepeat() && steps)
                    runKeyCommand(command);
                return true;
            }
        }
    } else if (watched == imgZavIcon && e->type() == QEvent::MouseButtonRelease) {
        showPopupMenuAt(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

FotoShowKeyCommand TfoFotoShow2::keyCommand(const QKeyEvent& key) const
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    FotoShowKeyContext c;
    c.managerExists = mgr != nullptr;
    c.idle = mgr && mgr->State() && mgr->State()->isIdle();
    c.pausingRecord = mgr && mgr->State() == SoundMgrPausingRecord::instance();
    c.stripEditing = frSoundMini->isEditingTitleOrAuthor();
    c.editFocused = isEditField(QApplication::focusWidget());
    c.buttonFocused = isButton(QApplication::focusWidget());
    c.topMenuHidden = frTop->isHidden();
    return keyCommandFor(key.key(), key.modifiers(), c);
}

void TfoFotoShow2::runKeyCommand(const FotoShowKeyCommand& command)
{
    if (command.pressesFocusedButton) {
        // The button runs what its click runs; a tile with a list (More) opens it.
        QWidget* focused = QApplication::focusWidget();
        if (auto* button = qobject_cast<QAbstractButton*>(focused))
            button->click();
        else if (auto* speedButton = qobject_cast<TOzSpeedButton*>(focused))
            speedButton->click();
        return;
    }
    // A title typed for this photo's comment is not lost by stepping away from it: kept first,
    // or the photo stays (the strip said why).
    if (command.keepsTypedTexts && !frSoundMini->keepTypedTexts())
        return;
    if (command.stopAutoPlay)
        setAutoPlay(false);
    executeAction(command.action, false);
}

void TfoFotoShow2::closeEvent(QCloseEvent* event)
{
    if (TakeEnding::busy()) {
        // The take (or playback) ends by its normal road, so a take is written as after Stop
        // (also one still being prepared or reviewed); the window stays so that the user sees
        // it end.
        setAutoPlay(false);
        TakeEnding::endThen(this, {});
        beep();
        event->ignore();
        return;
    }
    if (fPlayList && fPlayList->getNeedToSave())
        fPlayList->askToSave();
    event->accept();
}

void TfoFotoShow2::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutViews();
}

void TfoFotoShow2::layoutViews()
{
    const int w = width();
    const int h = height();
    const int top = frTop->isHidden() ? 0 : kTopMenuHeight;
    frTop->setGeometry(0, 0, w, kTopMenuHeight);
    OzSplitterEx1->setGeometry(0, top, w, std::max(0, h - top - kBottomHeight));
    panBottom->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    layoutBottomBar();
}

void TfoFotoShow2::layoutBottomBar()
{
    const int w = width();
    // The panel's delete buttons are hidden: its buttons that show end with Rotate right.
    const int shownButtons = btnRotateRight->x() + btnRotateRight->width();
    const BottomBarLayout l = bottomBarLayoutFor(w, kButtonPanelWidth, shownButtons);
    lblGetStarted->setGeometry(0, 10, fotoView->width(), 80);
    // The teaser is drawn as the view draws any picture: fitted into it, centred.
    const QRect teaserDrawn
        = FotoImageView::fitRect(QSize(teaser::kSide, teaser::kSide), fotoView->rect(), fotoView->fit());
    lblHelp->setGeometry(helpTextRect(fotoView->size(), l.helpLeft, teaserSpeakerRect(teaserDrawn),
        [this](int width) { return lblHelp->heightForWidth(width); }));
    // The recording display is anchored to the photo's bottom left.
    const int ledTop = fotoView->height() - 48;
    fRecStateDisplay->LedRed()->move(l.ledLeft, ledTop);
    fRecStateDisplay->LedGray()->move(l.ledLeft, ledTop);
    fRecStateDisplay->stateText()->move(l.recStateLeft, ledTop + 1);
    fRecStateDisplay->meter()->move(l.recStateLeft, ledTop - 55);
    frSoundMini->setGeometry(l.stripLeft, 0, l.stripWidth, kBottomHeight);
    panButtons->move(l.buttonsLeft, 2);
    const int y = (kBottomHeight - kGlyphSize) / 2;
    btnLast->move(w - 44, y);
    btnNext->move(w - 86, y);
    lblState->setGeometry(l.stateLeft, 2, 92, 16);
    lblImageCount->setGeometry(l.stateLeft, 18, 92, 26);
}

} // namespace tellora
