#include "addin-pages/TFoSoundDialog2.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/PanelGlyphs.h"
#include "addin-pages/SoundDialogActions.h"
#include "addin-pages/SoundDialogShape.h"
#include "addin-pages/SoundDialogTransport.h"
#include "addin-pages/TrayManager.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/ZavSpeedMenu.h"
#include "addin-pages/controls/OzCurvedSlider.h"
#include "addin-pages/controls/OzSkinnedImage.h"
#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileStamp.h"
#include "common/RecorderWindowHooks.h"
#include "common/SystemUtils.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "common/WindowMessageEvent.h"
#include "shell/ShellLook.h"
#include "shell/Startup.h"
#include "shell/StartupResources.h"
#include "shell/TakeEnding.h"
#include "shell/TransportPictures.h"
#include "shell/ZavSkin.h"
#include "shell/controls/ButtonFocus.h"
#include "shell/controls/OzAudioProgressBar.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "shell/controls/VuMeter.h"
#include "sounds/AutoPlayer.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/DefaultTitleRenderer.h"
#include "sounds/ISoundStore.h"
#include "sounds/ISoundTrack.h"
#include "sounds/ITitleRenderer.h"
#include "sounds/SoundDuration.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "wizards/TFoZavBrowser.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <iterator>

namespace tellora {

namespace {

TFoSoundDialog2* gLiveInstance = nullptr;

// The colour the two-colour pictures are drawn in; the skin recolours them.
const QString kPositionKey = QStringLiteral("Windows");
// The tray's options page for the audio set-up (the action the window posts to itself).
constexpr int kAudioSetupAction = 15;
// The places of the head's texts at the ordinary size.
constexpr QRect kLengthPlace(186, 123, 74, 17);
constexpr QRect kAuthorPlace(101, 153, 160, 15);
// What the text scaling keeps on a control whose font chose its own size: that size at the
// ordinary scale, whether in pixels, and the size it gave the control last.
const char* const kBaseSize = "telloraBaseFontSize";
const char* const kBaseInPixels = "telloraBaseFontInPixels";
const char* const kScaledSize = "telloraScaledFontSize";

bool sizedInPixels(const QFont& font)
{
    return font.pointSizeF() <= 0;
}

// The font's size in the unit it was given in.
qreal givenSize(const QFont& font)
{
    return sizedInPixels(font) ? qreal(font.pixelSize()) : font.pointSizeF();
}

bool sameSize(const QFont& a, const QFont& b)
{
    return sizedInPixels(a) == sizedInPixels(b) && qFuzzyCompare(givenSize(a), givenSize(b));
}

// A transport button drawn over the head's picture: its glyph keeps its own transparency, so no
// square of the button face shows around the round glyph. The strip holds the normal and the
// disabled glyph; a pressed button moves its glyph by a pixel.
class HeadButton : public TOzSpeedButton {
public:
    HeadButton(QWidget* parent, const QImage& strip)
        : TOzSpeedButton(parent)
        , fStrip(strip)
    {
        setGlyph(strip);
        setNumGlyphs(2);
        setAttribute(Qt::WA_TranslucentBackground);
        // The head has no other control a keyboard user could reach.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int side = fStrip.height();
        const int index = isEnabled() ? 0 : 1;
        const int shift = Down() ? 1 : 0;
        painter.drawImage(QPoint(shift, shift), fStrip, QRect(index * side, 0, side, side));
        if (hasFocus())
            paintFocusRing(painter, rect());
    }

private:
    QImage fStrip;
};

// A picture from the library's resources that runs an action when clicked, or when Space, Return
// or Enter is pressed on it: the tray's tab, close and maximise boxes.
class PictureButton : public TOzSpeedButton {
public:
    PictureButton(QWidget* parent, const char* name, const QString& resource, std::function<void()> onClick)
        : TOzSpeedButton(parent)
        , fPicture(resource)
    {
        setObjectName(QLatin1String(name));
        setAttribute(Qt::WA_TranslucentBackground);
        resize(fPicture.size());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        connect(this, &TOzSpeedButton::OnClick, this, std::move(onClick));
    }

    const QImage& picture() const { return fPicture; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, fPicture);
        if (hasFocus())
            paintFocusRing(painter, rect());
    }

private:
    QImage fPicture;
};

QString trayPicture(const char* name)
{
    return QStringLiteral(":/addin-pages/%1.png").arg(QLatin1String(name));
}

// The ring that blinks around the record button while a take pauses, with its disabled twin.
QImage recordRingPicture(int size)
{
    QImage strip(2 * size, size, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = { QColor(0xe0, 0x20, 0x20), QColor(0xa0, 0xa0, 0xa0) };
    for (int i = 0; i < 2; ++i) {
        painter.setPen(QPen(colours[i], 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(i * size + 2, 2, size - 4, size - 4));
    }
    return strip;
}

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
    fSkin = &ZavSkinProvider::getInstance().getDefaultSkin();
    createSkinnedControls();
    fSkin->applyTo(this);
    fActions = new SoundDialogActions(*this);
    connectActionsToTray();
    setAcceptDrops(true);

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
    if (SoundMgr* mgr = SoundMgr::getLiveInstance()) {
        mgr->StateChangedHandler().addListener(this, &TFoSoundDialog2::onSoundStateChanged);
        mgr->SoundModificationHandler().addListener(this, &TFoSoundDialog2::soundModified);
        QPointer<TFoSoundDialog2> self(this);
        mgr->setOnVolumeLevel([self](QObject*, double level) {
            if (self)
                self->updateLevel(level);
        });
        onSoundStateChanged(mgr->State());
    }
    // The window lives until it is closed: the holder gets a reference that frees nothing.
    setCurrentZavForm(std::shared_ptr<IZavForm>(std::shared_ptr<IZavForm>(), this));
    gLiveInstance = this;
    // A start that asks for the audio set-up opens the options page once the window is up.
    if (StartupResources::needsAudioSetup()) {
        StartupResources::setNeedsAudioSetup(false);
        executeAction(kAudioSetupAction, true);
    }
}

TFoSoundDialog2::~TFoSoundDialog2()
{
    fDestroying = true;
    if (SoundMgr* mgr = SoundMgr::getLiveInstance()) {
        mgr->StateChangedHandler().removeListener(this, &TFoSoundDialog2::onSoundStateChanged);
        mgr->SoundModificationHandler().removeListener(this, &TFoSoundDialog2::soundModified);
        mgr->setOnVolumeLevel(nullptr);
    }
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
    // A busy sound manager ends its take first; the window then closes by itself.
    live->close();
    return true;
}

void TFoSoundDialog2::closeEvent(QCloseEvent* event)
{
    if (TakeEnding::closeWhenIdle(this)) {
        event->ignore();
        return;
    }
    AppProps::saveXyPosition(this, kPositionKey);
    if (gLiveInstance == this)
        gLiveInstance = nullptr;
    QWidget::closeEvent(event);
}

TOzSpeedButton* TFoSoundDialog2::transportButton(const char* name, const QImage& glyph, QRect place)
{
    auto* button = new HeadButton(this, glyph);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setFlat(true);
    button->setTransparent(true);
    button->setAllowAllUp(true);
    connect(button, &TOzSpeedButton::OnClick, this, [this, button] { btn_Click(button); });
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
    // Previous sits on the left and Next on the right, each arrow pointing away from the middle,
    // as a list is read.
    btnPrevious = transportButton("btnPrevious", pointingLeft(transportPicture(TransportGlyph::Play, small)),
        { 98, 189, small, small });
    btnNext = transportButton(
        "btnNext", transportPicture(TransportGlyph::Play, small), { 225, 189, small, small });
    btnDelete = transportButton(
        "btnDelete", transportPicture(TransportGlyph::Cross, small), { 66, 169, small, small });
    btnClose = transportButton(
        "btnClose", transportPicture(TransportGlyph::Cross, small), { 163, 34, small, small });
    imgRecordRing = transportButton("imgRecordRing", recordRingPicture(38), { 272, 125, 38, 38 });
    btnPlay->setGroupIndex(99);
    for (TOzSpeedButton* grouped : { btnRecord, btnPauseRec, btnPausePlay })
        grouped->setGroupIndex(2);
    btnPausePlay->hide();
    btnPauseRec->hide();
    imgRecordRing->hide();

    lblModule = label("lblModule", { 109, 8, 143, 17 }, 11, false);
    lblModule->setAlignment(Qt::AlignCenter);
    lblTitle = label("lblTitle", { 101, 136, 160, 22 }, 13, true);
    lblAuthor = label("lblAuthor", kAuthorPlace, 11, false);
    lblLength = label("lblLength", kLengthPlace, 11, false);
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
    connect(fProgressBar, &OzAudioProgressBar::OnChange, this,
        [this](OzAudioProgressBar*, double position) { onProgressChange(position); });

    txEditing = titleEdit("txEditing", lblTitle);
    txAuthor = titleEdit("txAuthor", lblAuthor);

    sliderVolume = new OzCurvedSlider(this);
    sliderVolume->setObjectName(QStringLiteral("sliderVolume"));
    sliderVolume->setGeometry(152, 214, 57, 15);
    sliderVolume->setMax(60);
    sliderVolume->setMin(0);
    sliderVolume->setPosition(50);
    sliderVolume->setThumbSize(11);
    sliderVolume->setThumbColor(Qt::gray);
    sliderVolume->setPosition(
        sound_dialog_transport::sliderPositionForVolume(SoundMgr::getInstance().getVolume()));
    connect(sliderVolume, &OzCurvedSlider::OnChange, this, &TFoSoundDialog2::sliderVolumeChange);

    createTrayControls();
    createHeadButtons();
    // Tab goes from the head's buttons to the tray's tab and boxes, then to the page's controls.
    QWidget* previous = btnTranscript;
    for (QWidget* box :
        { imgTrayButton, imgTrayButtonUp, imgTrayClose, imgTrayMaximize, imgTrayUnmaximize }) {
        setTabOrder(previous, box);
        previous = box;
    }
    translate();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TFoSoundDialog2::timer1Timer);
}

void TFoSoundDialog2::createHeadButtons()
{
    const struct {
        OzBiColorTransButton** field;
        const char* name;
        QPoint place;
        const char* glyph;
        int tag;
    } buttons[] = {
        { &btnEmail, "btnEmail", { 160, 91 }, "EMAIL", 6 },
        { &btnCustom, "btnCustom", { 186, 91 }, "OPTIONS", 7 },
        { &btnHelp, "btnHelp", { 212, 91 }, "BTN_HELP", 0 },
        { &btnTranscript, "btnTranscript", { 161, 179 }, "TRANSCRIPT", 0 },
    };
    for (const auto& entry : buttons) {
        auto* button = new OzBiColorTransButton(this, kTrayIconColour);
        button->setObjectName(QLatin1String(entry.name));
        button->setGeometry(QRect(entry.place, QSize(24, 19)));
        button->setGlyph(QImage(trayPicture(entry.glyph)));
        button->setProperty("Tag", entry.tag);
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &OzBiColorTransButton::OnClick, this, [this, button] { btn_Click(button); });
        *entry.field = button;
    }
    btnTranscript->hide();

    fTextMarkerLeft = new OzSkinnedImage(this, colorToQColor(kTrayIconColour));
    fTextMarkerLeft->setObjectName(QStringLiteral("fTextMarkerLeft"));
    fTextMarkerLeft->setGeometry(95, 140, 3, 24);
    fTextMarkerLeft->setMaskPicture(QImage(trayPicture("TEXTMARKER")), Qt::white);

    // "Menu" drawn as a framed text; its glyph is drawn again when the language changes.
    lblMenu = new OzBiColorTransButton(this, kTrayIconColour);
    lblMenu->setObjectName(QStringLiteral("lblMenu"));
    lblMenu->setGeometry(123, 91, 35, 19);
    connect(lblMenu, &OzBiColorTransButton::OnClick, this,
        [this] { fActions->runReported([this] { fActions->runAction(12); }); });
}

void TFoSoundDialog2::updateSkinnedIcons(TColor foreColor)
{
    for (OzBiColorTransButton* button : { btnEmail, btnCustom, btnHelp, btnTranscript, lblMenu })
        button->changeForegroundColor(foreColor);
    fTextMarkerLeft->changeForegroundColor(colorToQColor(foreColor));
}

void TFoSoundDialog2::scaleTexts(int skinPointSize)
{
    // A skin may ask for larger texts (the large-fonts skin) as a point size of the form's text,
    // which is 8 points otherwise.
    constexpr int kFormPointSize = 8;
    fTextScale = skinPointSize > 0 ? qreal(skinPointSize) / kFormPointSize : 1.0;
    scaleNewTexts();
    if (fTrayMgr)
        fTrayMgr->fitTexts();
}

void TFoSoundDialog2::scaleNewTexts()
{
    // A control whose font chose its own size grows in proportion from that size, in points or
    // pixels as it was given; one that took its size from its parent (a bold caption made from
    // its parent's font) follows its parent from then on, as every other control follows the
    // form. Nothing but this pass changes the form's size, so a control made since the last pass
    // is sorted out against the size it was made at, before the form takes the new one.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!child->testAttribute(Qt::WA_SetFont))
            continue;
        const QFont font = child->font();
        const QVariant last = child->property(kScaledSize);
        if (last.isValid() && qFuzzyCompare(last.toReal(), givenSize(font)))
            continue; // sorted out before, and no one chose its size since
        const QWidget* parent = child->parentWidget();
        if (!child->isWindow() && parent && sameSize(font, parent->font())) {
            QFont following = font;
            following.setResolveMask(font.resolveMask() & ~QFont::SizeResolved);
            child->setFont(following);
            child->setProperty(kBaseSize, QVariant());
            child->setProperty(kScaledSize, QVariant());
        } else {
            child->setProperty(kBaseSize, givenSize(font));
            child->setProperty(kBaseInPixels, sizedInPixels(font));
        }
    }
    const auto scaled = [this](QFont font, qreal base, bool pixels) {
        if (pixels)
            font.setPixelSize(qRound(base * fTextScale));
        else
            font.setPointSizeF(base * fTextScale);
        return font;
    };
    const QFont formFont = ShellLook::formFont();
    setFont(scaled(formFont, formFont.pixelSize(), true));
    for (QWidget* child : children) {
        const QVariant base = child->property(kBaseSize);
        if (!base.isValid())
            continue;
        child->setFont(scaled(child->font(), base.toReal(), child->property(kBaseInPixels).toBool()));
        child->setProperty(kScaledSize, givenSize(child->font()));
    }
    fitHeadTexts();
}

void TFoSoundDialog2::fitHeadTexts()
{
    // The speaker's line grows downwards, its edit with it; the title's place has room for its
    // larger text.
    lblAuthor->resize(lblAuthor->width(), std::max(kAuthorPlace.height(), lblAuthor->fontMetrics().height()));
    txAuthor->setGeometry(lblAuthor->geometry());
    fitLengthLabel();
}

void TFoSoundDialog2::fitLengthLabel()
{
    // Right-aligned: a longer text, or a larger one, grows to the left.
    const QFontMetrics metrics = lblLength->fontMetrics();
    const int width = std::max(kLengthPlace.width(), metrics.horizontalAdvance(lblLength->text()));
    const int height = std::max(kLengthPlace.height(), metrics.height());
    lblLength->setGeometry(kLengthPlace.right() + 1 - width, kLengthPlace.top(), width, height);
}

void TFoSoundDialog2::applySkinColours(const ZavSkin& skin)
{
    updateSkinnedIcons(skin.TrayForeground());
    scaleTexts(skin.getProperty(QStringLiteral("font.size")).toInt());
    const QColor displayBackground = colorToQColor(skin.DisplayBackground());
    const QColor displayForeground = colorToQColor(skin.DisplayForeground());
    for (QLineEdit* edit : { txAuthor, txEditing }) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, displayBackground);
        edit->setPalette(palette);
    }
    for (QLabel* text : { lblAuthor, lblTitle, lblLength }) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, displayForeground);
        text->setPalette(palette);
    }
    QPalette own = palette();
    own.setColor(QPalette::Window, colorToQColor(skin.TrayBackground()));
    setPalette(own);
    QPalette module = lblModule->palette();
    module.setColor(QPalette::WindowText,
        colorToQColor(isTrayOpen() ? skin.TrayModuleTitleColor() : skin.ModuleTitleColor()));
    lblModule->setPalette(module);
    fVuMeter->setBarColor(displayForeground);
    fProgressBar->setColors(skin.DisplayForeground(), skin.DisplayBackground());
    sliderVolume->setThumbColor(
        skin.SkinId() == ZavSkin::defaultSkinId() ? QColor(0x80, 0x80, 0x80) : displayForeground);
    update();
}

void TFoSoundDialog2::createTrayControls()
{
    // Until the tray has its pages, the tab opens and closes the tray's frame by itself.
    imgTrayButton = new PictureButton(this, "imgTrayButton", trayPicture("TRAYBUTTON"), [this] {
        commitTitleEdit();
        openTray();
    });
    imgTrayButtonUp = new PictureButton(
        this, "imgTrayButtonUp", trayPicture("TRAYBUTTONUP"), [this] { getTrayManager().hideTray(); });
    imgTrayClose = new PictureButton(this, "imgTrayClose", trayPicture("TRAY_CLOSE"), [this] {
        if (isTrayOpen())
            getTrayManager().hideTray();
    });
    imgTrayMaximize = new PictureButton(this, "imgTrayMaximize", trayPicture("TRAY_MAXIMIZE"), [this] {
        if (isTrayOpen())
            showMaximized();
    });
    imgTrayUnmaximize = new PictureButton(this, "imgTrayUnmaximize", trayPicture("TRAY_UNMAXIMIZE"), [this] {
        if (isTrayOpen())
            showNormal();
    });
    imgTrayButton->move(sound_dialog_shape::kTrayButtonPlace.topLeft());
    placeTrayControls();
}

void TFoSoundDialog2::placeTrayControls()
{
    if (!imgTrayButton)
        return;
    const bool open = isTrayOpen();
    imgTrayButton->setVisible(!open);
    imgTrayButtonUp->move(sound_dialog_shape::kTrayButtonPlace.left(),
        height() - sound_dialog_shape::kHeadSize.height() + sound_dialog_shape::kTrayButtonPlace.top());
    imgTrayButtonUp->setVisible(open);
    imgTrayClose->move(sound_dialog_shape::trayClosePlace(size()).topLeft());
    imgTrayMaximize->move(sound_dialog_shape::trayMaximizePlace(size()).topLeft());
    imgTrayUnmaximize->move(sound_dialog_shape::trayMaximizePlace(size()).topLeft());
    imgTrayClose->setVisible(open);
    imgTrayMaximize->setVisible(open && !isMaximized());
    imgTrayUnmaximize->setVisible(open && isMaximized());
}

void TFoSoundDialog2::createDefaultPlaylist()
{
    setPlayList(Startup::voiceFolderPlayList());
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
    // A sound with a skin of its own shows it while it is at hand; until then the window keeps
    // the skin it shows.
    ZavSkinProvider& skins = ZavSkinProvider::getInstance();
    const ISoundTrackPtr sound = mgr->Sound();
    setSkin(!sound || sound->getSkinId().isNull() ? &skins.getDefaultSkin()
                                                  : skins.requestSkin(sound->getSkinId()));
    updateTitle();
    onSoundStateChanged(mgr->State());
    if (fTrayMgr)
        fTrayMgr->OnSelectedItemChanged(playlist);
    if (sound)
        showTranscriptPage(sound);
}

void TFoSoundDialog2::onPlaylistContentChanged(IPlaylist* playlist)
{
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        onSoundStateChanged(mgr->State());
    if (fTrayMgr)
        fTrayMgr->OnContentChanged(playlist);
}

QObject* TFoSoundDialog2::getTrayManagerUntyped()
{
    return &getTrayManager();
}

TrayManager& TFoSoundDialog2::getTrayManager()
{
    if (!fTrayMgr)
        fTrayMgr = new TrayManager(
            *this, [this](bool open, int w, int h) { onTrayPageAdjust(open, w, h); },
            sound_dialog_shape::kTrayMinimumSize);
    return *fTrayMgr;
}

void TFoSoundDialog2::openTray()
{
    TrayManager& tray = getTrayManager();
    if (tray.showTray(QString()))
        return;
    // On an empty tray the add-in's empty request opens nothing; the tab then opens the page the
    // window wants most, so that it never stays a dead button.
    if (AbstractPageFactory* best = AbstractPageFactory::findBestPageFactory(*this))
        tray.showTray(best->className());
    else
        onTrayPageAdjust(true, 0, 0);
}

// The actions reach the tray's pages through the tray manager. The options and skin pages are
// not built yet: their requests open the tray without a page.
void TFoSoundDialog2::connectActionsToTray()
{
    SoundDialogActions::TrayAccess tray;
    tray.showTray = [this](const QString& factoryName) {
        AbstractPage* page = getTrayManager().showTray(factoryName);
        if (!page && factoryName == QLatin1String("SkinPageFactory"))
            onTrayPageAdjust(true, 0, 0);
        // A page the user asked for takes the keys, Tab going on from its first control; a title
        // or speaker being typed on the head keeps them.
        if (page && isActiveWindow() && lblTitle->isVisible() && lblAuthor->isVisible())
            page->takeKeyboardFocus();
    };
    tray.hideTray = [this] { getTrayManager().hideTray(); };
    tray.executeAction = [this](int action) { getTrayManager().executeAction(action); };
    tray.showAudioSetupPage = [this] { getTrayManager().showAudioSetupPage(); };
    tray.activePageIsModal = [this] { return fTrayMgr && fTrayMgr->isModal(); };
    tray.recordingPageActive = [this] {
        return fTrayMgr && fTrayMgr->getActivePage()
            && fTrayMgr->getActivePage() == fTrayMgr->getRecordingPage();
    };
    fActions->setTrayAccess(std::move(tray));
}

void TFoSoundDialog2::trayStateChanged(SoundMgrState* newState)
{
    // The sound manager called in: what the pages raise is reported here, the window goes on.
    try {
        if (fTrayMgr)
            fTrayMgr->onStateChanged(newState);
        else if (newState == SoundMgrInitializingRecord::instance())
            getTrayManager().showRecordingPage();
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(ex);
    }
}

bool TFoSoundDialog2::trayRefusesTransport()
{
    if (!fTrayMgr || !fTrayMgr->isModal())
        return false;
    // The click's own down state goes back to what the sound manager shows.
    UserDialogs::instance()->beep();
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        onSoundStateChanged(mgr->State());
    return true;
}

void TFoSoundDialog2::showTranscriptPage(const ISoundTrackPtr& sound)
{
    if (!sound || !sound->hasTranscript())
        return;
    TrayManager& tray = getTrayManager();
    if (isTrayOpen()) {
        AbstractPage* active = tray.getActivePage();
        if (!active || active->pageClassName() != QLatin1String("DirectoryFileListPage"))
            return;
    }
    tray.hideTray();
    tray.showTray(QStringLiteral("TranscriptionPageFactory"));
}

void TFoSoundDialog2::updateTitle()
{
    if (fDestroying)
        return;
    lblTitle->show();
    lblAuthor->show();
    txEditing->hide();
    txAuthor->hide();
    const ISoundTrackPtr sound = getSound();
    const ITitleRendererPtr renderer
        = fTitleRenderer ? fTitleRenderer : DefaultTitleRenderer::getDefaultRenderer();
    lblTitle->setText(renderer->asText(sound, fPlayList.get()));
    lblAuthor->setText(renderer->asAuthor(sound, fPlayList.get()));
    if (!fNoHint)
        lblTitle->setToolTip(renderer->asToolTip(sound, fPlayList.get()));
    btnTranscript->setVisible(sound && sound->hasTranscript());
    updatePosition();
    // The tray's pages show the title, or the file name that follows it, in controls of their own.
    if (fTrayMgr)
        for (AbstractPage* page : { fTrayMgr->getActivePage(), fTrayMgr->getAlternatePage() })
            if (page)
                page->soundTitleShown();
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
        fitLengthLabel();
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
    fitLengthLabel();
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

void TFoSoundDialog2::translate()
{
    const QString alt = QStringLiteral(" ") + tellora::translate("ALT") + QStringLiteral("+");
    const struct {
        QWidget* control;
        QString hint;
    } hints[] = {
        { txEditing, tellora::translate("Title") },
        { lblTitle, tellora::translate("Title") },
        { txAuthor, tellora::translate("Author") },
        { lblAuthor, tellora::translate("Author") },
        { lblLength, tellora::translate("Length") },
        { sliderVolume, tellora::translate("Volume") },
        { btnPlay, tellora::translate("Play") + alt + QStringLiteral("P") },
        { btnPausePlay, tellora::translate("Pause") + alt + QStringLiteral("P") },
        { btnRecord, tellora::translate("Record a comment") + alt + QStringLiteral("R") },
        { btnPauseRec, tellora::translate("Pause recording") + alt + QStringLiteral("R") },
        { btnDelete, tellora::translate("Delete the audio comment") },
        { btnStop, tellora::translate("Stop") + alt + QStringLiteral("S") },
        { btnPrevious, tellora::translate("Previous") },
        { btnNext, tellora::translate("Next") },
        { btnClose, tellora::translate("Close") + alt + QStringLiteral("F4") },
        { btnTranscript, tellora::translate("Speech to text") },
        { btnEmail, tellora::translate("Send via Email") + QStringLiteral(" F5") },
        { btnCustom, tellora::translate("Options") + QStringLiteral(" F6") },
        { lblMenu, tellora::translate("Click to display the main menu") + alt + QStringLiteral("M") },
        { btnHelp, tellora::translate("Help") + QStringLiteral(" F1") },
        { imgTrayButton, tellora::translate("Open tray") },
        { imgTrayButtonUp, tellora::translate("Close tray") },
        { imgTrayClose, tellora::translate("Close tray") },
        { imgTrayMaximize, tellora::translate("Maximize") },
        { imgTrayUnmaximize, tellora::translate("Restore down") },
    };
    // In the office programs the add-in shows no hints at all.
    for (const auto& entry : hints)
        entry.control->setToolTip(fNoHint ? QString() : entry.hint);
    lblModule->setText(tellora::translate(fPlayList ? fPlayList->getModuleTitle().toUtf8().constData() : ""));
    // The glyph takes the colour the button has now.
    const TColor menuColour = lblMenu->ForegroundColor();
    lblMenu->setForegroundColor(kTrayIconColour);
    lblMenu->createMenuGlyph(tellora::translate("Menu"));
    lblMenu->changeForegroundColor(menuColour);
    if (auto* menu = findChild<ZavSpeedMenu*>())
        menu->translate();
}

void TFoSoundDialog2::popupSpeedMenu(QPoint pos)
{
    auto* menu = findChild<ZavSpeedMenu*>();
    if (!menu)
        menu = new ZavSpeedMenu(this, [this](int action, bool async) { executeAction(action, async); });
    menu->setColors(fSkin->DisplayForeground(), fSkin->DisplayBackground());
    menu->popup(mapToGlobal(pos));
}

void TFoSoundDialog2::contextMenuEvent(QContextMenuEvent* event)
{
    bool handled = false;
    if (isTrayOpen()) {
        fActions->runReported([&] { getTrayManager().onContextPopup(this, event->pos(), handled); });
    }
    if (!handled)
        popupSpeedMenu(event->pos());
    event->accept();
}

void TFoSoundDialog2::showHelp()
{
    TFoZavBrowser::showHelpConditional(
        this, fPlayList ? fPlayList->getHelpPage() : QStringLiteral("index.html"), false);
}

void TFoSoundDialog2::executeAction(int action, bool async)
{
    if (async) {
        postWindowMessage(this, WM_EXECUTE_ACTION, action, 0);
        return;
    }
    fActions->runAction(action);
}

ZavSkin* TFoSoundDialog2::requestSkinForSound(const QUuid& id)
{
    ZavSkinProvider& provider = ZavSkinProvider::getInstance();
    ZavSkin* skin = provider.requestSkin(id, this);
    if (skin)
        return skin;
    switch (provider.fetchState(id)) {
    case ZavSkinProvider::Fetch::Running:
    case ZavSkinProvider::Fetch::Waiting:
        fActions->skinBeingFetched(id, getSound());
        break;
    case ZavSkinProvider::Fetch::Failed:
        // Asked for again after it failed: said again, as it is not fetched again.
        SoundDialogActions::reportSkinNotFetched(id);
        break;
    case ZavSkinProvider::Fetch::None:
        break;
    }
    return nullptr;
}

void TFoSoundDialog2::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the tray as its cross does, unless the control that has the focus used it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isTrayOpen()) {
        fActions->runReported([this] { getTrayManager().hideTray(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFoSoundDialog2::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Back from another window (the help a first take opens), the keys go to the transport
        // when the control that had them is gone.
        const bool handled = QWidget::event(event);
        keepFocusOnTransport(focusWidget());
        return handled;
    }
    if (event->type() == QEvent::Type(WM_EXECUTE_ACTION)) {
        const auto action = static_cast<int>(static_cast<WindowMessageEvent*>(event)->WParam());
        fActions->runReported([&] { fActions->runAction(action); });
        return true;
    }
    if (event->type() == QEvent::Type(WM_SKIN_DOWNLOAD_COMPLETE)) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        const bool arrived = message->WParam() != 0;
        fActions->runReported([&] { fActions->onSkinDownloadComplete(arrived, message->LParam()); });
        return true;
    }
    if (event->type() == QEvent::Type(WM_LAUNCH_FILE)) {
        fActions->runReported([&] { fActions->launchHandedOverFile(); });
        return true;
    }
    return QWidget::event(event);
}

void TFoSoundDialog2::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFoSoundDialog2::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    event->acceptProposedAction();
    fActions->runReported([&] { fActions->acceptFiles(files); });
}

void TFoSoundDialog2::setSkin(ZavSkin* value)
{
    if (!value)
        return;
    ZavSkin* oldSkin = fSkin;
    if (value != oldSkin) {
        fSkin = value;
        fSkin->applyTo(this);
        applySkinColours(*fSkin);
    }
    if (fTrayMgr)
        fTrayMgr->skinChanged(oldSkin, *value);
}

void TFoSoundDialog2::setRecordingDisabled(bool value)
{
    fRecordingDisabled = value;
    if (SoundMgr* mgr = SoundMgr::getLiveInstance())
        onSoundStateChanged(mgr->State());
}

void TFoSoundDialog2::soundModified(const ISoundTrackPtr& sound, int eventType)
{
    if (fDestroying || eventType != smRecorderError || !fPlayList || !sound)
        return;
    const ISoundTrackPtr selected = fPlayList->getSelectedItem();
    if (selected != sound)
        return;
    // The manager called in: a failure here is told, the window goes on.
    try {
        fPlayList->actionFailed(atRecord);
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(ex);
    }
}

void TFoSoundDialog2::onSoundStateChanged(SoundMgrState* newState)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr || fDestroying)
        return;
    using namespace sound_dialog_transport;
    Inputs in;
    in.phase = phaseOf(newState);
    in.selected = newState ? newState->getSelected() : 0;
    in.enabled = newState ? newState->getEnabled() : 0;
    in.recordingDisabled = fRecordingDisabled;
    in.hasSound = getSound() != nullptr;
    if (fPlayList) {
        in.recordAllowed = fPlayList->getRecordEnabled();
        in.deleteAllowed = fPlayList->getDeleteEnabled();
        in.nextAllowed = fPlayList->getNextEnabled();
        in.previousAllowed = fPlayList->getPreviousEnabled();
    }
    const Display d = transportDisplay(in);

    if (in.selected & (sbRecord | sbPlay | sbPause))
        fProgressBar->setRecordOver(newState->isRecordOver());
    QWidget* const focusedBefore = focusWidget();
    const auto apply = [](TOzSpeedButton* button, const ButtonLook& look) {
        button->setVisible(look.shown);
        button->setDown(look.down);
        button->setEnabled(look.enabled);
    };
    apply(btnRecord, d.record);
    apply(btnPauseRec, d.pauseRec);
    apply(btnPlay, d.play);
    apply(btnPausePlay, d.pausePlay);
    apply(btnStop, d.stop);
    apply(btnDelete, d.deleteButton);
    apply(btnNext, d.next);
    apply(btnPrevious, d.previous);
    keepFocusOnTransport(focusedBefore);
    if (d.hideRecordRing)
        imgRecordRing->hide();
    fVuMeter->setVisible(d.meterShown);
    fProgressBar->setVisible(d.seekShown);
    fProgressBar->setEnabled(d.seekEnabled);
    if (fAutoPLayMgr)
        fAutoPLayMgr->onStateChanged(newState);

    // The position timer: a final refresh when it stops in Idle; while a take pauses it blinks.
    if (d.timerInterval == 0) {
        if (Timer1->isActive() && in.phase == Phase::Idle)
            updatePosition();
        Timer1->stop();
    } else {
        Timer1->setInterval(d.timerInterval);
        if (!Timer1->isActive())
            Timer1->start();
        if (in.phase == Phase::PausingRecord)
            imgRecordRing->show();
    }
    trayStateChanged(newState);
}

void TFoSoundDialog2::keepFocusOnTransport(QWidget* lost)
{
    const auto usable
        = [](const QWidget* control) { return control && control->isVisible() && control->isEnabled(); };
    QWidget* const transport[] = { btnPlay, btnPausePlay, btnRecord, btnPauseRec, btnStop };
    const bool wasOnTransport
        = std::find(std::begin(transport), std::end(transport), lost) != std::end(transport);
    QWidget* const focused = focusWidget();
    if (usable(focused) && focused != btnClose && !(wasOnTransport && focused != lost))
        return;
    QWidget* const twin = lost == btnRecord ? btnPauseRec
        : lost == btnPauseRec               ? btnRecord
        : lost == btnPlay                   ? btnPausePlay
        : lost == btnPausePlay              ? btnPlay
                                            : nullptr;
    QWidget* const candidates[]
        = { twin, wasOnTransport ? lost : nullptr, btnPauseRec, btnRecord, btnStop, btnPlay, btnPausePlay };
    for (QWidget* candidate : candidates) {
        if (usable(candidate)) {
            candidate->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TFoSoundDialog2::timer1Timer()
{
    if (fDestroying) {
        Timer1->stop();
        return;
    }
    if (Timer1->interval() == 50)
        updatePosition();
    else
        blinkRecordButton();
}

void TFoSoundDialog2::blinkRecordButton()
{
    updatePosition();
    const sound_dialog_transport::BlinkLook look = sound_dialog_transport::blinkAfter(btnRecord->isVisible());
    // The pair swaps places: the keyboard stays at their place.
    QWidget* const focusedBefore = focusWidget();
    btnRecord->setVisible(look.recordShown);
    btnPauseRec->setVisible(look.pauseRecShown);
    imgRecordRing->setVisible(look.ringShown);
    keepFocusOnTransport(focusedBefore);
}

void TFoSoundDialog2::sliderVolumeChange()
{
    SoundMgr::getInstance().setVolume(
        sound_dialog_transport::volumeForSliderPosition(sliderVolume->Position()));
}

void TFoSoundDialog2::updateLevel(double level)
{
    fVuMeter->onLevelData(level, false);
    if (fTrayMgr)
        fTrayMgr->notifyMicLevel(level);
}

void TFoSoundDialog2::onProgressChange(double position)
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (mgr && mgr->State() && (mgr->State()->getEnabled() & sbSeek))
        mgr->setPosition(position);
}

void TFoSoundDialog2::btn_Click(QObject* sender)
{
    // Clicks come from the event loop: a failure is told to the user and the window goes on.
    try {
        commitTitleEdit();
        SoundMgr* mgr = SoundMgr::getLiveInstance();
        if (sender == btnClose) {
            if (mgr && !SoundMgr::isIdleNow())
                mgr->stop();
            if (!fPlayList || fPlayList->doCloseQuery())
                close();
            return;
        }
        if (sender == btnHelp) {
            showHelp();
            return;
        }
        if (trayRefusesTransport())
            return;
        if (sender == btnCustom) {
            executeAction(btnCustom->property("Tag").toInt(), false);
            return;
        }
        if (!mgr)
            return;
        if (sender == btnPlay) {
            if (btnPlay->Down()) {
                if (fPlayList)
                    fPlayList->play();
                else
                    mgr->play();
                updateTitle();
            } else {
                mgr->pause();
            }
        } else if (sender == btnStop) {
            if (fAutoPLayMgr)
                fAutoPLayMgr->release();
            mgr->userStop();
            updateTitle();
        } else if (sender == btnRecord) {
            if (btnRecord->Down()) {
                if (SoundMgr::isIdleNow()) {
                    if (fPlayList)
                        fPlayList->doRecord(false);
                    else
                        mgr->doRecord();
                    updateTitle();
                }
            } else {
                mgr->pause();
            }
        } else {
            if (sender == btnDelete) {
                mgr->unblockFile();
                QCoreApplication::processEvents();
                if (fPlayList)
                    fPlayList->deleteSelected();
                else
                    mgr->deleteSound();
            } else if (sender == btnNext) {
                if (fPlayList)
                    fPlayList->next();
            } else if (sender == btnPrevious) {
                if (fPlayList)
                    fPlayList->previous();
            } else if (sender == btnPauseRec || sender == btnPausePlay || sender == imgRecordRing) {
                QCoreApplication::processEvents();
                mgr->pause();
            } else if (sender == btnEmail) {
                executeAction(btnEmail->property("Tag").toInt(), false);
            } else if (sender == btnTranscript) {
                executeAction(14, false);
            }
            updateTitle();
        }
        // A click that changed nothing must not leave its button in the state it drew itself.
        if (SoundMgr* live = SoundMgr::getLiveInstance())
            onSoundStateChanged(live->State());
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(ex);
    }
}

QLineEdit* TFoSoundDialog2::titleEdit(const char* name, QLabel* shownFor)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(shownFor->geometry());
    edit->setFont(shownFor->font());
    edit->setFrame(false);
    edit->hide();
    edit->installEventFilter(this);
    shownFor->installEventFilter(this);
    return edit;
}

bool TFoSoundDialog2::canEditTitle() const
{
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    if (!mgr || !mgr->Sound() || fRecordingDisabled || !mgr->State() || !mgr->State()->isIdle())
        return false;
    return !fPlayList || (fPlayList->getRecordEnabled() && fPlayList->getTitleEditEnabled());
}

bool TFoSoundDialog2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblTitle || watched == lblAuthor) {
        auto* clicked = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Enter && canEditTitle()) {
            QFont italic = clicked->font();
            italic.setItalic(true);
            clicked->setFont(italic);
        } else if (event->type() == QEvent::Leave) {
            QFont upright = clicked->font();
            upright.setItalic(false);
            clicked->setFont(upright);
        } else if (event->type() == QEvent::MouseButtonRelease && canEditTitle()) {
            openTitleEdit(clicked);
            return true;
        }
    } else if ((watched == txEditing || watched == txAuthor) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            try {
                commitTitleEdit();
            } catch (const std::exception& ex) {
                ErrorHandler::instance().error(ex);
            }
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancelTitleEdit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFoSoundDialog2::openTitleEdit(QLabel* clicked)
{
    QLineEdit* edit = clicked == lblTitle ? txEditing : txAuthor;
    clicked->hide();
    edit->setText(clicked->text());
    edit->show();
    edit->setFocus();
    edit->selectAll();
}

void TFoSoundDialog2::cancelTitleEdit()
{
    txEditing->hide();
    txAuthor->hide();
    lblTitle->show();
    lblAuthor->show();
}

void TFoSoundDialog2::commitTitleEdit()
{
    if (lblTitle->isVisible() && lblAuthor->isVisible())
        return;
    // Whatever happens below, the labels come back and the edits go.
    struct ShowLabels {
        TFoSoundDialog2* window;
        ~ShowLabels() { window->cancelTitleEdit(); }
    } showLabels { this };
    SoundMgr* mgr = SoundMgr::getLiveInstance();
    const ISoundTrackPtr sound = mgr ? mgr->Sound() : nullptr;
    if (!sound) {
        QApplication::beep();
        return;
    }
    const bool titleChanged = txEditing->isVisible() && txEditing->text() != lblTitle->text();
    const bool authorChanged
        = !titleChanged && txAuthor->isVisible() && txAuthor->text() != lblAuthor->text();
    if (!titleChanged && !authorChanged)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    mgr->unblockFile();
    const IFileInfoPtr file = sound->getClassification();
    const bool stored = file && file->Exists();
    if (stored) {
        // The store would take a file it may not write for one that is in use.
        QFile probe(file->FullName());
        if (!probe.open(QIODevice::ReadWrite)) {
            ErrorHandler::instance().error(
                tellora::translate("The title could not be saved: the file cannot be written.")
                + QStringLiteral(" ") + file->FullName() + QStringLiteral(" (") + probe.errorString()
                + QStringLiteral(")"));
            updateTitle();
            return;
        }
    }
    const QString oldTitle = sound->getTitle();
    const QString oldAuthor = sound->getAuthor();
    const FileStamp before = file ? FileStamp::of(file->FullName()) : FileStamp {};
    if (titleChanged)
        sound->setTitle(txEditing->text());
    else
        sound->setAuthor(txAuthor->text());
    if (const ISoundStorePtr store = sound->getStore())
        store->saveHeader(sound, false);
    // The store reports its own failures; the head then goes on showing what the file holds, so
    // that the same text can be entered again.
    const IFileInfoPtr now = sound->getClassification();
    if (stored && now && now->equals(file) && FileStamp::of(now->FullName()) == before) {
        sound->setTitle(oldTitle);
        sound->setAuthor(oldAuthor);
    }
    updateTitle();
}

void TFoSoundDialog2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isTrayOpen()) {
        painter.fillRect(sound_dialog_shape::trayInside(size()), colorToQColor(fSkin->TrayBackground()));
        for (const sound_dialog_shape::TrayPiece& piece : sound_dialog_shape::trayPieces(size()))
            painter.drawImage(QRectF(piece.place), QImage(trayPicture(piece.name)));
    }
    paintHeadPicture(painter);
}

void TFoSoundDialog2::paintHeadPicture(QPainter& painter) const
{
    // The head is drawn in the skin's colours; a skin of its own also brings its picture.
    sound_dialog_shape::paintHead(painter, colorToQColor(fSkin->DisplayBackground()));
    if (fSkin->SkinId() != ZavSkin::defaultSkinId() && !fSkin->imgShort().isNull()) {
        // The picture is a rectangle; only the head's shape of it is the head, the rest would
        // cover the open tray's frame.
        painter.save();
        painter.setClipRegion(sound_dialog_shape::closedRegion(), Qt::IntersectClip);
        painter.drawImage(0, 0, fSkin->imgShort());
        painter.restore();
    }
}

ZavSkin::Pictures TFoSoundDialog2::ownPictures() const
{
    QImage head(sound_dialog_shape::kHeadSize, QImage::Format_RGB32);
    head.fill(Qt::white);
    {
        QPainter painter(&head);
        painter.setRenderHint(QPainter::Antialiasing);
        paintHeadPicture(painter);
    }
    ZavSkin::Pictures pictures;
    pictures.imgShort = head.copy(sound_dialog_shape::kShortPlace);
    pictures.imgLongUpper = head.copy(sound_dialog_shape::kLongUpperPlace);
    pictures.imgLongMedium = head.copy(sound_dialog_shape::kLongMediumPlace);
    pictures.imgLongLower = head.copy(sound_dialog_shape::kLongLowerPlace);
    pictures.imgTrayButtonUp = static_cast<const PictureButton*>(imgTrayButtonUp)->picture();
    pictures.imgTrayButtonDown = static_cast<const PictureButton*>(imgTrayButton)->picture();
    const TOzSpeedButton* const buttons[] = { btnPlay, btnPausePlay, btnRecord, btnPauseRec, btnDelete,
        btnNext, btnPrevious, btnStop, btnClose };
    static_assert(std::size(buttons) == std::tuple_size_v<decltype(pictures.buttons)>);
    for (size_t i = 0; i < std::size(buttons); ++i) {
        // The glyph's first picture, the enabled one, over the part of the head the button covers.
        const QRect place = buttons[i]->geometry();
        QImage face = head.copy(place);
        QPainter painter(&face);
        painter.drawImage(QPoint(0, 0), buttons[i]->Glyph(), QRect(0, 0, place.width(), place.height()));
        painter.end();
        pictures.buttons[i] = face;
    }
    return pictures;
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
    placeTrayControls();
    update();
}

void TFoSoundDialog2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTrayControls();
    if (isTrayOpen())
        setMask(sound_dialog_shape::openRegion(width(), height()));
}

void TFoSoundDialog2::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        fMovePressedAt = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
}

void TFoSoundDialog2::mouseMoveEvent(QMouseEvent* event)
{
    if (fMovePressedAt && event->buttons() & Qt::LeftButton && windowHandle()
        && (event->globalPosition().toPoint() - *fMovePressedAt).manhattanLength()
            >= QApplication::startDragDistance()) {
        fMovePressedAt.reset();
        windowHandle()->startSystemMove();
    }
    QWidget::mouseMoveEvent(event);
}

void TFoSoundDialog2::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        fMovePressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tellora
