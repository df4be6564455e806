#include "addin-pages/TFoSoundDialog2.h"

#include "addin-pages/SoundDialogShape.h"
#include "common/AppProps.h"
#include "common/Exception.h"
#include "common/RecorderWindowHooks.h"
#include "common/SystemUtils.h"
#include "common/Translation.h"
#include "shell/ShellLook.h"
#include "shell/Startup.h"
#include "shell/TransportPictures.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/VuMeter.h"
#include "sounds/AutoPlayer.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/DefaultTitleRenderer.h"
#include "sounds/DirectoryPlayList.h"
#include "sounds/ISoundTrack.h"
#include "sounds/ITitleRenderer.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QWindow>

namespace tellora {

namespace {

TFoSoundDialog2* gLiveInstance = nullptr;
const QString kPositionKey = QStringLiteral("Windows");

// The backward arrow: each of the picture's two glyphs turned to point left, in their places.
QImage pointingLeft(const QImage& picture)
{
    const int half = picture.width() / 2;
    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(0, 0, picture.copy(0, 0, half, picture.height()).mirrored(true, false));
    painter.drawImage(half, 0, picture.copy(half, 0, half, picture.height()).mirrored(true, false));
    return result;
}

} // namespace

TFoSoundDialog2::TFoSoundDialog2(const IPlaylistPtr& aPlayList, const QStringList& arguments, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFoSoundDialog2"));
    setWindowTitle(QStringLiteral("Tellora"));
    setFont(ShellLook::formFont());
    setGeometry(240, 100, sound_dialog_shape::kHeadSize.width(), sound_dialog_shape::kHeadSize.height());
    AppProps::restoreXyPosition(this, kPositionKey);
    fNoHint = NoHints();
    fSkin = std::make_unique<ZavSkin>(ZavSkin::defaultSkinId());
    createSkinnedControls();

    IPlaylistPtr playList = aPlayList;
    const AppProps* props = AppProps::getInstance();
    if (!playList && props && props->ModuleName() == QLatin1String(AppProps::kMainModule)) {
        setWindowTitle(QStringLiteral("Tellora"));
        playList = Startup::getInitialPlaylist(arguments);
    }
    if (!playList)
        createDefaultPlaylist();
    else
        setPlayList(playList);
    setClosedRegion();
    // The window lives until it is closed: the holder gets a reference that frees nothing.
    setCurrentZavForm(std::shared_ptr<IZavForm>(std::shared_ptr<IZavForm>(), this));
    gLiveInstance = this;
}

TFoSoundDialog2::~TFoSoundDialog2()
{
    fDestroying = true;
    if (fAutoPLayMgr)
        fAutoPLayMgr->release();
    if (gLiveInstance == this)
        gLiveInstance = nullptr;
    if (getCurrentZavForm().get() == this)
        setCurrentZavForm(nullptr);
    setPlayList(nullptr);
}

TFoSoundDialog2* TFoSoundDialog2::getLiveInstance()
{
    return gLiveInstance;
}

bool TFoSoundDialog2::closeInstance()
{
    TFoSoundDialog2* live = gLiveInstance;
    if (!live)
        return true;
    gLiveInstance = nullptr;
    if (SoundMgr::getLiveInstance() && !SoundMgr::isIdleNow())
        SoundMgr::getLiveInstance()->stop();
    live->close();
    return true;
}

void TFoSoundDialog2::closeEvent(QCloseEvent* event)
{
    AppProps::saveXyPosition(this, kPositionKey);
    if (gLiveInstance == this)
        gLiveInstance = nullptr;
    QWidget::closeEvent(event);
}

TOzSpeedButton* TFoSoundDialog2::transportButton(const char* name, const QImage& glyph, QRect place)
{
    auto* button = new TOzSpeedButton(this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setGlyph(glyph);
    button->setNumGlyphs(2);
    button->setFlat(true);
    button->setTransparent(true);
    button->setAllowAllUp(true);
    return button;
}

QLabel* TFoSoundDialog2::label(const char* name, QRect place, int pixelSize, bool bold)
{
    auto* result = new QLabel(this);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(place);
    QFont font = ShellLook::formFont();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    result->setFont(font);
    result->setAttribute(Qt::WA_TranslucentBackground);
    return result;
}

void TFoSoundDialog2::createSkinnedControls()
{
    const int big = 44;
    const int small = 35;
    btnPlay = transportButton("btnPlay", transportPicture(TransportGlyph::Play, big), { 47, 121, big, big });
    btnPausePlay = transportButton(
        "btnPausePlay", transportPicture(TransportGlyph::Pause, big), { 47, 121, big, big });
    btnRecord
        = transportButton("btnRecord", transportPicture(TransportGlyph::Record, big), { 268, 121, big, big });
    btnPauseRec = transportButton(
        "btnPauseRec", transportPicture(TransportGlyph::Pause, big), { 268, 121, big, big });
    btnStop = transportButton(
        "btnStop", transportPicture(TransportGlyph::Stop, small), { 257, 169, small, small });
    btnNext = transportButton(
        "btnNext", transportPicture(TransportGlyph::Play, small), { 98, 189, small, small });
    btnPrevious = transportButton("btnPrevious", pointingLeft(transportPicture(TransportGlyph::Play, small)),
        { 225, 189, small, small });
    btnDelete = transportButton(
        "btnDelete", transportPicture(TransportGlyph::Cross, small), { 66, 169, small, small });
    btnClose = transportButton(
        "btnClose", transportPicture(TransportGlyph::Cross, small), { 163, 34, small, small });
    btnPausePlay->hide();
    btnPauseRec->hide();
    connect(btnClose, &TOzSpeedButton::OnClick, this, &QWidget::close);

    lblModule = label("lblModule", { 109, 8, 143, 17 }, 11, false);
    lblModule->setAlignment(Qt::AlignCenter);
    lblTitle = label("lblTitle", { 101, 136, 160, 22 }, 13, true);
    lblAuthor = label("lblAuthor", { 101, 153, 160, 15 }, 11, false);
    lblLength = label("lblLength", { 186, 123, 74, 17 }, 11, false);
    lblLength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLength->setTextFormat(Qt::PlainText);
    for (QLabel* text : { lblTitle, lblAuthor, lblModule })
        text->setTextFormat(Qt::PlainText);
    QPalette grey = lblLength->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    lblLength->setPalette(grey);

    fVuMeter = new VuMeter(this);
    fVuMeter->setObjectName(QStringLiteral("fVuMeter"));
    fVuMeter->setGeometry(97, 125, 50, 20);
    fVuMeter->hide();
    fProgressBar = new OzAudioProgressBar(this, 145, 15);
    fProgressBar->setObjectName(QStringLiteral("fProgressBar"));
    fProgressBar->move(108, 109);

    if (!fNoHint)
        return;
    for (QWidget* control : std::initializer_list<QWidget*> { btnPlay, btnStop, btnNext, btnPrevious,
             btnDelete, btnRecord, btnPauseRec, btnPausePlay, btnClose, lblTitle, lblAuthor, lblLength })
        control->setToolTip(QString());
}

void TFoSoundDialog2::createDefaultPlaylist()
{
    setPlayList(std::make_shared<DirectoryPlayList>(AppProps::getMurmexNotesDirectory()));
}

void TFoSoundDialog2::setClosedRegion()
{
    setMask(sound_dialog_shape::closedRegion());
}

ISoundTrackPtr TFoSoundDialog2::getSound()
{
    return fPlayList ? fPlayList->getSelectedItem() : nullptr;
}

void TFoSoundDialog2::setPlayList(const IPlaylistPtr& value)
{
    if (!SoundMgr::getLiveInstance() && value)
        SoundMgr::getInstance();
    if (!SoundMgr::getLiveInstance() || (fPlayList && fPlayList == value))
        return;
    if (fPlayList) {
        fPlayList->SelectedItemChangedHandler().removeListener(
            this, &TFoSoundDialog2::onPlaylistSelectionChanged);
        fPlayList->ContentChangedHandler().removeListener(this, &TFoSoundDialog2::onPlaylistContentChanged);
        fPlayList->doCloseQuery();
    }
    fPlayList = value;
    if (fPlayList) {
        fTitleRenderer = fPlayList->getTitleRenderer();
        lblModule->setText(tellora::translate(fPlayList->getModuleTitle().toUtf8().constData()));
        fPlayList->SelectedItemChangedHandler().addListener(
            this, &TFoSoundDialog2::onPlaylistSelectionChanged);
        fPlayList->ContentChangedHandler().addListener(this, &TFoSoundDialog2::onPlaylistContentChanged);
    } else {
        fTitleRenderer = DefaultTitleRenderer::getDefaultRenderer();
        lblModule->setText(QString());
    }
    if (!fDestroying)
        onPlaylistSelectionChanged(fPlayList.get());
}

void TFoSoundDialog2::onPlaylistSelectionChanged(IPlaylist* playlist)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr)
        return;
    mgr->setSound(playlist ? playlist->getSelectedItem() : nullptr);
    updateTitle();
}

void TFoSoundDialog2::onPlaylistContentChanged(IPlaylist*) { }

void TFoSoundDialog2::updateTitle()
{
    const ISoundTrackPtr sound = getSound();
    const ITitleRendererPtr renderer
        = fTitleRenderer ? fTitleRenderer : DefaultTitleRenderer::getDefaultRenderer();
    lblTitle->setText(renderer->asText(sound, fPlayList.get()));
    lblAuthor->setText(renderer->asAuthor(sound, fPlayList.get()));
    if (!fNoHint)
        lblTitle->setToolTip(renderer->asToolTip(sound, fPlayList.get()));
    updatePosition();
}

void TFoSoundDialog2::updatePosition()
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr)
        return;
    const ISoundTrackPtr sound = mgr->Sound();
    if (!sound) {
        fProgressBar->setDuration(0);
        fProgressBar->setPosition(0);
        lblLength->setText(QStringLiteral("00:00"));
        return;
    }
    const double position = mgr->getPosition();
    SoundMgrState* state = mgr->State();
    // A take in progress has no length yet: only the time recorded so far.
    const bool taking = state == SoundMgrInitializingRecord::instance()
        || state == SoundMgrRecording::instance() || state == SoundMgrStoppingrecord::instance();
    if (taking) {
        lblLength->setText(formatDuration(position));
        fProgressBar->setDuration(-1);
    } else {
        lblLength->setText(formatDuration(position) + QLatin1Char('/') + sound->getDurationAsString());
        fProgressBar->setDuration(sound->getDuration());
    }
    fProgressBar->setPosition(position);
}

void TFoSoundDialog2::setAutoPlayManager(AutoPlayer* value)
{
    if (value && fAutoPLayMgr && value != fAutoPLayMgr)
        throw Exception(QStringLiteral("Error assigning auto play manager"));
    fAutoPLayMgr = value;
}

QRect TFoSoundDialog2::getSideBarBounds()
{
    // Users read the four fields as left, top, width and height.
    QRect bounds;
    bounds.setLeft(80);
    bounds.setTop(414);
    bounds.setRight(352 - 80);
    bounds.setBottom(height() - 50 - 414);
    return bounds;
}

void TFoSoundDialog2::translate() { }

void TFoSoundDialog2::executeAction(int, bool) { }

void TFoSoundDialog2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QImage& head = fSkin->imgShort();
    if (!head.isNull()) {
        painter.drawImage(0, 0, head);
        return;
    }
    // Without a skin picture the head is drawn in the skin's colours.
    const QColor face = colorToQColor(fSkin->DisplayBackground());
    QRadialGradient shade(QPointF(150, 130), 260);
    shade.setColorAt(0, face.lighter(125));
    shade.setColorAt(1, face.darker(130));
    painter.setPen(QPen(face.darker(170), 2));
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(1, 1, 360, 359));
    painter.drawEllipse(QRectF(77, 187, 212, 215));
    painter.setPen(Qt::NoPen);
    painter.setBrush(face.lighter(140));
    painter.drawRoundedRect(QRectF(92, 100, 178, 72), 8, 8);
}

void TFoSoundDialog2::onTrayPageAdjust(bool trayOpen, int newWidth, int newHeight)
{
    if (trayOpen && !isTrayOpen()) {
        const QSize size(newWidth == 0 ? 920 : newWidth, newHeight == 0 ? 700 : newHeight);
        QRect place(geometry().topLeft(), size);
        if (QScreen* nearest = screen())
            place = sound_dialog_shape::fitToWorkArea(place, nearest->availableGeometry());
        setMinimumSize(sound_dialog_shape::kTrayMinimumSize.boundedTo(size));
        setGeometry(place);
        setMask(sound_dialog_shape::openRegion(width(), height()));
    } else if (!trayOpen && isTrayOpen()) {
        setMinimumSize(0, 0);
        resize(width(), sound_dialog_shape::kHeadSize.height());
        setClosedRegion();
    }
}

void TFoSoundDialog2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isTrayOpen())
        setMask(sound_dialog_shape::openRegion(width(), height()));
}

void TFoSoundDialog2::mousePressEvent(QMouseEvent* event)
{
    // The head has no title bar: dragging it moves the window through the window system.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

} // namespace tellora
