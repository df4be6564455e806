/*
 * Shows the photos attached to the host's selected sound and lets the user add, remove, reorder
 * and time them. The sound's attachment holds the photos and the thumbnail strip mirrors it index
 * for index, so code that changes one changes the other. Changes end in viewUpdate, which reads
 * playlist, attachment and current thumbnail afresh and decides what is visible, where it stands
 * and which photo is loaded. New photos from file dialog, screenshot or greeting card all pass
 * through addFiles. Playlists with an image folder are told of each change through tell.
 */
#include "addin-pages/FotoPanel2.h"

#include "addin-pages/FormAnchor.h"
#include "addin-pages/FotoTeaser.h"
#include "addin-pages/PageLook.h"
#include "addin-pages/PanelGlyphs.h"
#include "addin-pages/PanelTexts.h"
#include "addin-pages/SkinApplication.h"
#include "common/AppProps.h"
#include "common/DurationText.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/RecorderWindowHooks.h"
#include "common/ServiceAddresses.h"
#include "common/SystemInfo.h"
#include "common/UserDialogs.h"
#include "photos/FlashWorker.h"
#include "photos/IFotoPlayList.h"
#include "shell/FotoImageView.h"
#include "shell/FotoThumbStrip.h"
#include "shell/GreetingCardBrowser.h"
#include "shell/ReportFailures.h"
#include "shell/ShellLook.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/TfoAudioSnip.h"
#include "shell/TfrFoto.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/IZavForm.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/SoundTrackList.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

namespace tellora {

namespace {

// viewUpdate leaves 130 free below the photo, which is this height and a gap of 10; change both
// together.
constexpr int kThumbsHeight = 120;
// The centre width of the buttons that add photos.
constexpr int kPhotoButtonWidth = 110;
// Settings section for the host's saved size: resizeEvent writes it and enlargeHostOnce reads it,
// so both must use the same key.
const QString kWindowsKey = QStringLiteral("Windows");

// The shown photo carries the red cross that removes it while photos can be removed.
class PanelImageView : public FotoImageView {
public:
    explicit PanelImageView(QWidget* parent, const bool& canDelete)
        : FotoImageView(parent)
        , fCanDelete(canDelete)
    {
    }

protected:
    void drawOverlay(QPainter& painter) override
    {
        if (fCanDelete && hasPicture())
            drawRedCross(painter, pictureRect());
    }

private:
    // Refers to the panel's own flag instead of copying it, so a change made by viewUpdate takes
    // effect at the next paint. The panel's flag must therefore outlive this view's painting.
    const bool& fCanDelete;
};

// Goes by the name alone, in any letter case: "A.JPG" passes, "a.gif" does not. Whether the file
// can be read is tested later, in appendFiles.
bool isPictureName(const QString& name)
{
    for (const char* extension : { ".png", ".jpg", ".jpeg" })
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    return false;
}

// A control the panel sets itself carries tag 1 meanwhile, and its handlers leave it alone.
class SettingItself {
public:
    explicit SettingItself(QObject* control)
        : fControl(control)
    {
        fControl->setProperty("tag", 1);
    }
    // Sets 0, not the value found before, so two of these must not overlap on one control: the
    // inner one would lift the mark too early.
    ~SettingItself() { fControl->setProperty("tag", 0); }
    SettingItself(const SettingItself&) = delete;
    SettingItself& operator=(const SettingItself&) = delete;

private:
    QObject* fControl;
};

// A control that was never marked has no such property; the invalid QVariant converts to 0 and the
// answer is false.
bool setByPanel(const QObject* control)
{
    return control->property("tag").toInt() == 1;
}

// Without AppProps the code counts as running in an add-in, so onStateChanged then takes the
// add-in branch.
bool inAddIn()
{
    const AppProps* props = AppProps::getInstance();
    return !props || props->ModuleName() != QLatin1String("base-exe");
}

// Ticks are 100 ns, 10,000,000 to a second: a position of 1.5 s gives 15,000,000. Without a live
// sound manager the result is 0.
std::int64_t currentPositionTicks()
{
    const SoundMgr* mgr = SoundMgr::getLiveInstance();
    const double seconds = mgr ? const_cast<SoundMgr*>(mgr)->getPosition() : 0.0;
    return static_cast<std::int64_t>(seconds * 10'000'000.0);
}

int photoCount(const ISoundTrackPtr& sound)
{
    const SoundAttachment* attachment = sound ? sound->getAttachment() : nullptr;
    return attachment ? attachment->getImageCount() : 0;
}

} // namespace

// Width and height are compared separately, so the host never shrinks: present 1200 x 600 and
// stored 1000 x 800 give 1200 x 800. A photo show keeps its present size.
QSize FotoPanel2::enlargedHostSize(QSize present, QSize stored, bool photoShow)
{
    if (photoShow)
        return present;
    return { std::max(stored.width(), present.width()), std::max(stored.height(), present.height()) };
}

// The order matters: skinChanged uses imageView and thumbs without a null check, so buildControls
// comes first, and viewUpdate needs all the controls in place.
FotoPanel2::FotoPanel2(IZavForm* dlg, QWidget* parent, QRect bounds, bool alwaysShowThumbs)
    : QFrame(parent)
    , fDlg(dlg)
    , fAlwaysShowThumbs(alwaysShowThumbs)
{
    setObjectName(QStringLiteral("FotoPanel2"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setGeometry(bounds);
    hide();
    const ZavSkin& skin = skin_application::skinOfHost(fDlg->getForm());
    buildControls(skin);
    skinChanged(skin);
    // Comes after setGeometry, because the anchor keeps the distances it finds at this moment.
    anchorToParentEdges(this);
    viewUpdate();
}

FotoPanel2::~FotoPanel2()
{
    // From here on resizeEvent neither lays out the controls nor saves the host's size.
    fDestroying = true;
}

void FotoPanel2::buildControls(const ZavSkin& skin)
{
    lblINfo = new QLabel(this);
    lblINfo->setObjectName(QStringLiteral("lblINfo"));
    lblINfo->setGeometry(0, 5, width(), 70);
    lblINfo->setWordWrap(true);
    lblINfo->setAttribute(Qt::WA_TranslucentBackground);

    // Inside Word all four photo buttons are built disabled.
    const bool word
        = AppProps::getInstance() && AppProps::getInstance()->ModuleName() == QLatin1String("mso-word");
    struct Button {
        TOzSpeedButton** field;
        const char* name;
        const char* caption;
        std::function<void()> run;
    };
    const Button buttons[] = {
        { &btnImage, "btnImage", "Add pictures", [this] { addPictures(); } },
        { &btnScreenshot, "btnScreenshot", "Insert screenshot", [this] { takeScreenshot(); } },
        { &btnGreetingCard, "btnGreetingCard", "Insert greeting card", [this] { addGreetingCard(); } },
        { &btnPreviewMovie, "btnPreviewMovie", "Preview as movie", [this] { previewMovie(); } },
    };
    int left = 8;
    // bottom() is the last row inside a rectangle: a label at y 5 and 70 high ends at 74, so + 1 +
    // 5 gives 80, a gap of 5. The same + 1 stands wherever right() or bottom() is used for
    // placing.
    const int top = lblINfo->geometry().bottom() + 1 + 5;
    for (const Button& b : buttons) {
        TOzSpeedButton* button = skin.ButtonBuilder().createButton(this, kPhotoButtonWidth, true);
        button->setObjectName(QLatin1String(b.name));
        QFont f = ShellLook::formFont();
        f.setPointSize(8);
        button->setFont(f);
        button->setCaption(panelText(b.caption) + QChar(0x2026));
        // The later buttons start 20 lower just for now; placeButtonRow brings them level with the
        // first.
        button->move(left, b.field == &btnImage ? top : top + 20);
        button->setEnabled(!word);
        // Copies the function into the connection, since the table of buttons is gone once this
        // method returns.
        connect(button, &TOzSpeedButton::OnClick, this, [run = b.run] { reportFailures(run); });
        left = button->geometry().right() + 1 + 8;
        *b.field = button;
    }
    // onStateChanged decides when it can be clicked, viewUpdate when it is seen.
    btnPreviewMovie->setEnabled(false);
    btnPreviewMovie->hide();

    btnStopwatch = new OzBiColorTransButton(this, 0);
    btnStopwatch->setObjectName(QStringLiteral("btnStopwatch"));
    btnStopwatch->setFocusPolicy(Qt::TabFocus);
    btnStopwatch->setGeometry(btnPreviewMovie->geometry().right() + 1 + 8, btnImage->y() + 5, 23, 18);
    btnStopwatch->setGlyph(panelGlyph(PanelGlyph::Stopwatch));
    btnStopwatch->setToolTip(NoHints() ? QString() : panelText("Timing") + QChar(0x2026));
    // Setting the flag is enough: viewUpdate then creates the timing panel and hides the
    // stopwatch.
    connect(btnStopwatch, &OzBiColorTransButton::OnClick, this, [this] {
        reportFailures([this] {
            fShowTimings = true;
            viewUpdate();
        });
    });

    imageView = new PanelImageView(this, fCanDeleteImages);
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setFit(FotoImageView::Fit::ShrinkOnly);
    // Repeats the conditions under which drawOverlay paints the cross, so a click counts just
    // where a cross is to be seen.
    connect(imageView, &FotoImageView::released, this, [this](QPoint pos, Qt::MouseButton button) {
        if (button == Qt::LeftButton && fCanDeleteImages && imageView->hasPicture()
            && FotoImageView::hitsRedCross(imageView->pictureRect(), pos))
            reportFailures([this] { removeShownPhoto(); });
    });

    thumbs = new FotoThumbStrip(this);
    thumbs->setObjectName(QStringLiteral("thumbs"));
    thumbs->setThumbSize(QSize(100, 100));
    thumbs->setLoadAhead(2);
    thumbs->setGeometry(0, height() - kThumbsHeight, width(), kThumbsHeight);
    connect(thumbs, &FotoThumbStrip::thumbSelected, this,
        [this](int index) { reportFailures([&] { onThumbSelected(index); }); });
    connect(thumbs, &FotoThumbStrip::thumbMoved, this,
        [this](int from, int to) { reportFailures([&] { onThumbMoved(from, to); }); });
    // Separate from thumbSelected, so that the callback also hears a click on the thumbnail that
    // is already current. The callback is optional.
    connect(thumbs, &QListWidget::itemClicked, this, [this] {
        if (fOnThumbClicked)
            fOnThumbClicked(this);
    });
}

// Sizes first, places last: viewUpdate lays out the row from the buttons' new widths and the
// teaser's new captions.
void FotoPanel2::fitTexts()
{
    const GlyphBuilder& builder = skin_application::skinOfHost(fDlg->getForm()).ButtonBuilder();
    for (TOzSpeedButton* button : { btnImage, btnScreenshot, btnGreetingCard, btnPreviewMovie })
        page_look::fitButton(button, builder, kPhotoButtonWidth);
    if (teaser)
        teaser->fitTexts();
    viewUpdate();
}

void FotoPanel2::skinChanged(const ZavSkin& skin)
{
    const QColor background = colorToQColor(skin.TrayBackground());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    imageView->setBackground(background);
    thumbs->setBackground(background);
    // children() gives direct children alone, so the controls inside the timing panel are not
    // reached here and get the skin through the panel below. The panel and the teaser are created
    // on demand and may still be null.
    for (QObject* control : children())
        if (qobject_cast<QLabel*>(control) || qobject_cast<OzBiColorTransButton*>(control)
            || qobject_cast<TOzSpeedButton*>(control))
            skin_application::applyToComponent(skin, control);
    if (panTiming)
        skin_application::applyToComponent(skin, panTiming);
    if (teaser)
        teaser->skinChanged(skin);
}

ISoundTrackPtr FotoPanel2::selectedSound() const
{
    const IPlaylistPtr playList = fDlg->getPlayList();
    return playList ? playList->getSelectedItem() : nullptr;
}

// Null for no sound, for a sound without attachment and for an attachment of another kind; callers
// treat the three alike.
SoundImageAttachment* FotoPanel2::attachmentOf(const ISoundTrackPtr& sound) const
{
    return sound ? dynamic_cast<SoundImageAttachment*>(sound->getAttachment()) : nullptr;
}

// Null when there is no playlist or it has no image folder. The plain pointer holds no share of
// the playlist, so use it at once and don't store it.
IImageFolderPlayList* FotoPanel2::imageFolderPlayList() const
{
    return dynamic_cast<IImageFolderPlayList*>(fDlg->getPlayList().get());
}

bool FotoPanel2::playListIsPhotoShow() const
{
    return dynamic_cast<IFotoPlayList*>(fDlg->getPlayList().get()) != nullptr;
}

// Call it after the attachment has changed, so that the playlist finds the new state. Other kinds
// of playlist are not told.
void FotoPanel2::tell(const ISoundTrackPtr& sound, TImageAttachmentChange change)
{
    if (IImageFolderPlayList* folderList = imageFolderPlayList())
        folderList->imagesChanged(sound, change);
}

// Created the first time a sound without photos is shown, and kept from then on. Its clicks come
// back through executeTeaserAction.
void FotoPanel2::ensureTeaser()
{
    if (teaser)
        return;
    teaser = new FotoTeaser(
        this, skin_application::skinOfHost(fDlg->getForm()), QRect(0, 0, 200, 200),
        [this](int action, bool async) { executeTeaserAction(action, async); }, fAlwaysShowThumbs);
}

// Built on first use, after the stopwatch was clicked. Until then panTiming and the controls in it
// are null, so code that touches them checks panTiming first.
void FotoPanel2::ensureTimingPanel()
{
    if (panTiming)
        return;
    panTiming = new QFrame(this);
    panTiming->setObjectName(QStringLiteral("panTiming"));
    panTiming->setGeometry(0, btnPreviewMovie->geometry().bottom() + 1 + 5, 95, 170);
    panTiming->setAutoFillBackground(true);
    panTiming->setPalette(palette());
    lblTiming = new QLabel(panelText("Timing \\\\n(seconds)"), panTiming);
    lblTiming->setObjectName(QStringLiteral("lblTiming"));
    lblTiming->setAlignment(Qt::AlignCenter);
    lblTiming->setGeometry(0, 10, 95, 30);
    rbTimingExplicit = new QRadioButton(panTiming);
    rbTimingExplicit->setObjectName(QStringLiteral("rbTimingExplicit"));
    rbTimingExplicit->setGeometry(0, lblTiming->geometry().bottom() + 1 + 5, 18, 20);
    edTiming = new QLineEdit(panTiming);
    edTiming->setObjectName(QStringLiteral("edTiming"));
    edTiming->setGeometry(18, rbTimingExplicit->y(), 95 - 18, 20);
    rbTimingAuto = new QRadioButton(panelText("Auto"), panTiming);
    rbTimingAuto->setObjectName(QStringLiteral("rbTimingAuto"));
    rbTimingAuto->setGeometry(0, edTiming->geometry().bottom() + 1 + 5, 60, 20);
    // Set before the signals are connected, so that no handler runs while the panel is being
    // built.
    rbTimingAuto->setChecked(true);
    lblEmail = new QLabel(panelText("Attach to email") + u':', panTiming);
    lblEmail->setObjectName(QStringLiteral("lblEmail"));
    lblEmail->setAlignment(Qt::AlignCenter);
    lblEmail->setGeometry(0, rbTimingAuto->geometry().bottom() + 1 + 5, 95, 15);
    comboPackType = new QComboBox(panTiming);
    comboPackType->setObjectName(QStringLiteral("comboPackType"));
    // The order of the entries is part of the contract: onPackTypeChosen casts the index straight
    // to ZavPackType.
    comboPackType->addItems({ panelText("Pictures"), panelText("Movie (Flash)") });
    comboPackType->setCurrentIndex(0);
    comboPackType->setGeometry(0, lblEmail->geometry().bottom() + 1 + 5, 95, 20);

    connect(rbTimingExplicit, &QRadioButton::clicked, this,
        [this] { reportFailures([this] { onExplicitTiming(rbTimingExplicit); }); });
    // textChanged also fires when the program sets the text, unlike clicked and activated, which
    // follow the user. Each setText on this field therefore needs a SettingItself around it.
    connect(edTiming, &QLineEdit::textChanged, this,
        [this] { reportFailures([this] { onExplicitTiming(edTiming); }); });
    connect(
        rbTimingAuto, &QRadioButton::clicked, this, [this] { reportFailures([this] { onAutoTiming(); }); });
    connect(comboPackType, &QComboBox::activated, this,
        [this](int index) { reportFailures([&] { onPackTypeChosen(index); }); });
    // skinChanged passed the panel by while it did not exist, so it takes the present skin now.
    skin_application::applyToComponent(skin_application::skinOfHost(fDlg->getForm()), panTiming);
}

// Lays out the whole panel from the present state, so it can be called after any change. First it
// picks the photo, then it shows or hides the controls, then places them, and at the end it fills
// the timing fields and loads the photo. Visibility has to be settled before placing, because
// placeButtonRow and buttonRowBottom ask which buttons are shown.
void FotoPanel2::viewUpdate()
{
    const IPlaylistPtr playList = fDlg->getPlayList();
    const ISoundTrackPtr sound = selectedSound();
    const bool photoShow = playListIsPhotoShow();
    SoundImageAttachment* attachment = attachmentOf(sound);
    const int count = attachment ? attachment->getImageCount() : 0;

    // The photo to show: the only one, the selected one, or a photo show's current photo.
    QString shown;
    if (playList && sound) {
        if (count == 1) {
            shown = attachment->getImage(0)->FullName();
        } else if (count > 1) {
            // With several photos and no current thumbnail, shown stays empty and the view is
            // cleared further down.
            const int index = thumbs->currentRow();
            if (index >= 0 && index < count)
                shown = attachment->getImage(index)->FullName();
        } else if (auto* show = dynamic_cast<IFotoPlayList*>(playList.get())) {
            if (const IFileInfoPtr current = show->getImage())
                shown = current->FullName();
        }
    }
    // A photo show, or no sound: only the photo is shown, and nothing can be added or removed.
    const bool counted = playList && sound && !photoShow;
    if (!counted) {
        for (QWidget* control : std::initializer_list<QWidget*> {
                 lblINfo, btnImage, btnScreenshot, btnGreetingCard, btnPreviewMovie, btnStopwatch })
            control->hide();
        if (teaser)
            teaser->showComponents(false);
        // With the buttons hidden, the photo gets the whole panel.
        imageView->setGeometry(0, 0, width(), height());
        imageView->setVisible(!shown.isEmpty());
        // Turns off both the painted cross and the click on it.
        fCanDeleteImages = false;
    } else {
        // The sound's own photos, or the teaser while it has none.
        fCanDeleteImages = true;
        for (QWidget* control :
            std::initializer_list<QWidget*> { btnImage, btnScreenshot, btnGreetingCard, lblINfo })
            control->show();
        if (count > 0) {
            if (teaser)
                teaser->showComponents(false);
            imageView->show();
            lblINfo->setText(panelText("Picture(s) attach to your audio comment"));
            // The text wraps, so its height depends on the panel's width; 16 is the least, also
            // when heightForWidth gives -1.
            lblINfo->setGeometry(0, 5, width(), std::max(16, lblINfo->heightForWidth(width())));
            btnImage->move(8, lblINfo->geometry().bottom() + 1 + 5);
            btnPreviewMovie->setVisible(fEnableVideo);
        } else {
            ensureTeaser();
            teaser->showComponents(true);
            // Runs before captionsBottom() is read below, so the buttons are placed by the
            // captions' present size.
            teaser->fitTexts();
            imageView->hide();
            // Although hidden, the label still serves for placing: its y of 5 puts the first
            // button at 155 or lower.
            lblINfo->setGeometry(0, 5, width(), 70);
            lblINfo->hide();
            // Below the teaser's captions, however large they are drawn.
            btnImage->move(8, std::max(lblINfo->y() + 150, teaser->captionsBottom() + 1 + 2));
            btnPreviewMovie->hide();
            lblINfo->setText(panelText("Select pictures to attach to your email or upload to Facebook. ")
                + u'\n'
                + panelText("Pictures will be reduced in size for email or placed \\\\nin a slideshow when "
                            "uploading to Facebook"));
        }
        // The stopwatch offers the timing controls while they are not open yet.
        btnStopwatch->setVisible(fEnableVideo && !fShowTimings && count > 1);
        // Follows the last change of visibility above, and comes before buttonRowBottom() is read
        // for the photo's top.
        placeButtonRow();
        if (teaser && count == 0)
            teaser->keepUsesBelow(buttonRowBottom() + 1 + 10);
        // From two photos on (or always, when asked), the thumbnails and the timing controls.
        const int top = buttonRowBottom() + 1 + 10;
        if (count > 1 || (count == 1 && fAlwaysShowThumbs)) {
            thumbs->setGeometry(0, height() - kThumbsHeight, width(), kThumbsHeight);
            thumbs->show();
            int left = 0;
            if (fShowTimings) {
                ensureTimingPanel();
                panTiming->move(0, btnPreviewMovie->geometry().bottom() + 1 + 5);
                // A panel 95 wide at x 0 has right() 94, so the photo starts at 103, 8 to the
                // right of it.
                left = panTiming->geometry().right() + 1 + 8;
            }
            // In a panel 600 high the strip starts at 480 and the photo ends 10 above it, at 470.
            imageView->setGeometry(left, top, width() - left, height() - 130 - top);
        } else {
            if (panTiming)
                panTiming->hide();
            thumbs->hide();
            imageView->setGeometry(0, top, width(), height() - top);
        }
    }
    // Comes after ensureTimingPanel, since it returns at once while there is no panel. It also
    // hides the panel when the sound has fewer than two photos.
    refreshTiming(sound);
    // A photo that is already in the view is not loaded again, as many calls change just the
    // layout.
    if (shown.isEmpty())
        imageView->clear();
    else if (imageView->fileName() != shown)
        imageView->loadAsync(shown);
    imageView->update();
}

void FotoPanel2::placeButtonRow()
{
    // Level with "Add pictures", each 8 right of the one before; a shown one that would pass the
    // panel's right edge starts a row of its own 5 below, at the first button's left, so that
    // every caption shows whole. The stopwatch stands 5 lower than the buttons of its row.
    const struct {
        QWidget* control;
        int drop;
    } row[] = { { btnScreenshot, 0 }, { btnGreetingCard, 0 }, { btnPreviewMovie, 0 }, { btnStopwatch, 5 } };
    int left = btnImage->geometry().right() + 1 + 8;
    int top = btnImage->y();
    int rowBottom = btnImage->geometry().bottom();
    for (const auto& next : row) {
        // isVisibleTo ignores that the panel itself may be hidden, as it is while being
        // constructed; isVisible would then report every button as hidden.
        const bool shown = next.control->isVisibleTo(this);
        // In a panel 400 wide with buttons of 110, lefts are 8, 126 and 244; the fourth would run
        // from 362 to 472 and wraps. The test against the first button's x keeps a button wider
        // than the panel from starting yet another row when it already stands at the left.
        if (shown && left > btnImage->x() && left + next.control->width() > width()) {
            left = btnImage->x();
            top = rowBottom + 1 + 5;
        }
        // Hidden controls are moved too and use up width, but they neither start a row nor make
        // one deeper.
        next.control->move(left, top + next.drop);
        left = next.control->geometry().right() + 1 + 8;
        if (shown)
            rowBottom = std::max(rowBottom, next.control->geometry().bottom());
    }
}

// Leaves the stopwatch out. The first button counts even while hidden, so there is a result in
// every case.
int FotoPanel2::buttonRowBottom() const
{
    int bottom = btnImage->geometry().bottom();
    for (const QWidget* button : { btnScreenshot, btnGreetingCard, btnPreviewMovie })
        if (button->isVisibleTo(this))
            bottom = std::max(bottom, button->geometry().bottom());
    return bottom;
}

void FotoPanel2::rebuildThumbs(const ISoundTrackPtr& sound)
{
    QStringList files;
    if (SoundImageAttachment* attachment = attachmentOf(sound))
        for (int i = 0; i < attachment->getImageCount(); ++i)
            files.append(attachment->getImage(i)->FullName());
    // Without this, filling the strip and setting the row would call onThumbSelected halfway
    // through. The caller has to bring the view up to date itself, as refresh does.
    const QSignalBlocker quiet(thumbs);
    thumbs->setFiles(files);
    thumbs->setCurrentRow(files.isEmpty() ? -1 : 0);
}

// The strip goes first because viewUpdate reads its current row. Note that viewUpdate goes by the
// playlist's selected sound, not by the one passed here.
void FotoPanel2::refresh(const ISoundTrackPtr& sound)
{
    rebuildThumbs(sound);
    viewUpdate();
}

// Rebuilds just when the strip and the attachment differ in number, order or file names. A
// needless rebuild would throw the user's selection back to the first photo.
void FotoPanel2::syncRefresh(const ISoundTrackPtr& sound)
{
    const SoundAttachment* attachment = sound ? sound->getAttachment() : nullptr;
    if (!attachment) {
        if (thumbs->count() > 0)
            refresh(sound);
        return;
    }
    bool differs = attachment->getImageCount() != thumbs->count();
    for (int i = 0; !differs && i < attachment->getImageCount(); ++i)
        differs = attachment->getImage(i)->FullName() != thumbs->fileAt(i);
    if (differs)
        refresh(sound);
}

// States are single shared objects and are compared by address. Idle and paused recording decide
// on the preview button and synchronise the strip; in any other state the preview is disabled and
// the rest stays as it is.
void FotoPanel2::onStateChanged(SoundMgrState* newState)
{
    SoundMgr& mgr = SoundMgr::getInstance();
    const ISoundTrackPtr current = mgr.Sound();
    const bool hasPhotos = current && photoCount(current) > 0;
    if (newState == SoundMgrIdle::instance()) {
        // In an add-in, an idle manager also means that no photos can be added: all four buttons
        // go off and the timing panel closes.
        if (inAddIn()) {
            if (panTiming)
                panTiming->hide();
            for (TOzSpeedButton* button : { btnImage, btnScreenshot, btnGreetingCard, btnPreviewMovie })
                button->setEnabled(false);
        } else {
            btnPreviewMovie->setEnabled(hasPhotos);
            refreshTiming(current);
        }
        syncRefresh(current);
    } else if (newState == SoundMgrPausingRecord::instance()) {
        const RecordingOptions* options = mgr.getRecordingOptions();
        // While a recording is paused, a preview needs WAV mode and at least one photo; missing
        // options count as no.
        btnPreviewMovie->setEnabled(options && options->RecMode() == rmWav && hasPhotos);
        refreshTiming(current);
        syncRefresh(current);
    } else {
        btnPreviewMovie->setEnabled(false);
    }
}

// Runs the same methods as the panel's own buttons. Asynchronous calls and unknown actions raise,
// so a new teaser action needs a case here.
void FotoPanel2::executeTeaserAction(int action, bool async)
{
    if (async)
        throw Exception(QStringLiteral("Invalid async parameter. e2334"));
    switch (action) {
    case FotoTeaser::ActionAddPictures:
        addPictures();
        break;
    case FotoTeaser::ActionScreenshot:
        takeScreenshot();
        break;
    case FotoTeaser::ActionGreetingCard:
        addGreetingCard();
        break;
    default:
        throw Exception(QStringLiteral("Action not supported in this context: ") + QString::number(action)
            + QStringLiteral(" (e394557)"));
    }
}

void FotoPanel2::beep()
{
    UserDialogs::instance()->beep();
}

void FotoPanel2::addPictures()
{
    const QStringList files = choosePhotoFiles(
        panelText("Add pictures"), QStringLiteral("*.jpg,*.png (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
    if (!files.isEmpty())
        addFiles(files);
}

// Adds each file to the attachment and to the strip in the same order, which keeps their indexes
// equal. A file that fails is reported by name and the others still go in, so the caller can't
// assume that anything was added.
void FotoPanel2::appendFiles(SoundImageAttachment* attachment, const QStringList& files)
{
    const IImageFolderPlayList* folderList = imageFolderPlayList();
    const IDirectoryInfoPtr folder
        = folderList ? const_cast<IImageFolderPlayList*>(folderList)->getImageFolder() : nullptr;
    for (const QString& name : files) {
        try {
            // A file that is no picture we can read would show as nothing and travel as nothing.
            QImageReader reader(name);
            // The catch below takes this up, so one bad file doesn't end the loop.
            if (!QFileInfo(name).isFile() || !reader.canRead())
                throw EInOutError(name);
            IFileInfoPtr file = FileInfo::create(name);
            // A playlist with an image folder gets its own copy, and the attachment refers to that
            // copy. If the folder already has an "a.jpg", uniqueFileName supplies another name, so
            // the existing photo is not overwritten.
            if (folder) {
                const IFileInfoPtr copy = FileInfo::create(folder, file->Name())->Exists()
                    ? folder->uniqueFileName(file->nameWithoutZavExtension(), file->Extension())
                    : FileInfo::create(folder, file->Name());
                File2::copy(file->FullName(), copy->FullName(), true);
                file = copy;
            }
            // Reached after the copy, so a copy that throws leaves neither an entry in the
            // attachment nor a thumbnail.
            attachment->addImage(file);
            thumbs->appendFile(file->FullName());
        } catch (const EInOutError&) {
            ErrorHandler::instance().error(
                QStringLiteral("Error accessing image ") + QFileInfo(name).fileName());
        }
    }
}

void FotoPanel2::addFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    // The first name speaks for the whole batch: if it is no picture, nothing is added. Wrong
    // files further on are caught one by one in appendFiles.
    if (!isPictureName(files.first())) {
        beep();
        return;
    }
    const IPlaylistPtr playList = fDlg->getPlayList();
    if (!playList)
        return;
    if (const ISoundTrackPtr sound = selectedSound()) {
        SoundAttachment* existing = sound->getAttachment();
        if (existing) {
            auto* images = dynamic_cast<SoundImageAttachment*>(existing);
            // An attachment of another kind is not replaced; the user gets an error instead.
            if (!images)
                throw Exception(QStringLiteral("Can not add image to attachment"));
            appendFiles(images, files);
            tell(sound, iacAdd);
        } else {
            auto created = std::make_unique<SoundImageAttachment>();
            appendFiles(created.get(), files);
            // Built aside and handed over when at least one file went in, so a sound never gets an
            // empty attachment here.
            if (!created->isEmpty()) {
                sound->setAttachment(std::move(created));
                tell(sound, iacAdd);
            }
        }
        // With several photos and no current row viewUpdate would show none. The signal is blocked
        // because viewUpdate below loads the photo anyway.
        if (thumbs->currentRow() < 0 && thumbs->count() > 0) {
            const QSignalBlocker quiet(thumbs);
            thumbs->setCurrentRow(0);
        }
    }
    // Before viewUpdate, so that the layout starts from the enlarged window.
    enlargeHostOnce();
    viewUpdate();
    // The state is the same, but the number of photos may have changed, and the preview button
    // depends on both.
    onStateChanged(SoundMgr::getInstance().State());
}

void FotoPanel2::enlargeHostOnce()
{
    if (!fAutoResize)
        return;
    // Cleared before the host is looked up, so there is one attempt per flag; later additions
    // leave the window as the user sized it.
    fAutoResize = false;
    QWidget* host = fDlg->getForm();
    if (!host)
        return;
    const QString name = QStringLiteral("FotoPanel2");
    const QSize stored(
        AppProps::getIntegerProperty(AppProps::subKey(kWindowsKey), name + QStringLiteral(".w"), 1000),
        AppProps::getIntegerProperty(AppProps::subKey(kWindowsKey), name + QStringLiteral(".h"), 800));
    sizeHostWithinWorkArea(host, enlargedHostSize(host->size(), stored, playListIsPhotoShow()));
}

// Does two separate things: moves the buttons and what stands below them to suit the new width,
// then saves the host's size for enlargeHostOnce.
void FotoPanel2::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The first button is hidden in a photo show and without a sound, and then there is no row to
    // wrap.
    if (!fDestroying && imageView && btnImage->isVisibleTo(this)) {
        // The buttons wrap to the new width; the photo and the timing controls keep below them.
        const int before = buttonRowBottom();
        // Over the teaser, the buttons stay below its captions as they follow the new width.
        if (teaser && teaser->isShown()) {
            teaser->fitTexts();
            btnImage->move(btnImage->x(), std::max(btnImage->y(), teaser->captionsBottom() + 1 + 2));
        }
        placeButtonRow();
        if (teaser && teaser->isShown())
            teaser->keepUsesBelow(buttonRowBottom() + 1 + 10);
        // If a button wraps and the row's bottom goes from 110 to 140, a photo at y 121 and 300
        // high moves to 151 and becomes 270 high: its lower edge stays where it was. A negative
        // shift gives the height back.
        if (const int shift = buttonRowBottom() - before) {
            const QRect view = imageView->geometry();
            imageView->setGeometry(
                view.x(), view.y() + shift, view.width(), std::max(0, view.height() - shift));
            if (panTiming)
                panTiming->move(panTiming->x(), panTiming->y() + shift);
        }
    }
    // The size is kept just while a photo is on view outside a photo show, so the window's size
    // without photos doesn't replace it.
    if (fDestroying || !imageView || !imageView->isVisible() || playListIsPhotoShow())
        return;
    const QWidget* host = fDlg->getForm();
    if (!host)
        return;
    const QString name = QStringLiteral("FotoPanel2");
    AppProps::setIntegerProperty(AppProps::subKey(kWindowsKey), name + QStringLiteral(".w"), host->width());
    AppProps::setIntegerProperty(AppProps::subKey(kWindowsKey), name + QStringLiteral(".h"), host->height());
}

void FotoPanel2::removeShownPhoto()
{
    const ISoundTrackPtr sound = selectedSound();
    SoundImageAttachment* attachment = attachmentOf(sound);
    if (!attachment)
        return;
    const int count = attachment->getImageCount();
    // A single photo is shown whether or not a thumbnail is current, so the row is not asked for
    // it.
    const int index = count == 1 ? 0 : thumbs->currentRow();
    if (index < 0 || index >= count)
        return;
    if (const IImageFolderPlayList* folderList = imageFolderPlayList()) {
        const IDirectoryInfoPtr folder = const_cast<IImageFolderPlayList*>(folderList)->getImageFolder();
        const IFileInfoPtr photo = attachment->getImage(index);
        // Deletes the file just when it lies in the playlist's own image folder, where appendFiles
        // puts its copies; a picture attached from elsewhere stays on disk. Must come before
        // deleteImage, which shifts the indexes.
        if (folder && photo->Directory()->equals(folder))
            photo->deleteFile();
    }
    if (count == 1) {
        // The last photo takes the attachment with it, so viewUpdate brings back the teaser.
        sound->setAttachment(nullptr);
        const QSignalBlocker quiet(thumbs);
        thumbs->setFiles({});
    } else {
        attachment->deleteImage(index);
        const QSignalBlocker quiet(thumbs);
        thumbs->removeFileAt(index);
        // The next photo moves up into the gap: of three, removing index 1 selects row 1, the
        // former third. Removing index 2 leaves two rows, so row 1 is chosen.
        thumbs->setCurrentRow(index < thumbs->count() ? index : index - 1);
    }
    viewUpdate();
    tell(sound, iacDelete);
}

// Repeats the strip's move in the attachment to keep the indexes equal. The timing is filled in
// again because the photo at index 0 has a fixed time.
void FotoPanel2::onThumbMoved(int from, int to)
{
    const ISoundTrackPtr sound = selectedSound();
    SoundImageAttachment* attachment = attachmentOf(sound);
    if (!attachment)
        return;
    attachment->moveImage(from, to);
    refreshTiming(sound);
    tell(sound, iacRearrange);
}

// Loads the photo without a full viewUpdate, as the layout doesn't depend on which thumbnail is
// current. An index out of range hides the timing panel if it is open.
void FotoPanel2::onThumbSelected(int index)
{
    const ISoundTrackPtr sound = selectedSound();
    SoundImageAttachment* attachment = attachmentOf(sound);
    if (attachment && index >= 0 && index < attachment->getImageCount()) {
        imageView->loadAsync(attachment->getImage(index)->FullName());
        refreshTiming(sound);
    } else {
        refreshTiming(nullptr);
    }
}

void FotoPanel2::refreshTiming(const ISoundTrackPtr& sound)
{
    if (!fShowTimings || !panTiming)
        return;
    SoundImageAttachment* attachment = attachmentOf(sound);
    if (!attachment || attachment->getImageCount() <= 1) {
        panTiming->hide();
        return;
    }
    const int index = thumbs->currentRow();
    // Marks all three controls until the method ends; otherwise the setText calls below would
    // reach onExplicitTiming and store a time the user never typed.
    const SettingItself settingAuto(rbTimingAuto), settingExplicit(rbTimingExplicit), settingEdit(edTiming);
    // The first photo starts with the sound, so its time is 0 and can't be edited.
    if (index == 0) {
        rbTimingAuto->setEnabled(false);
        rbTimingExplicit->setEnabled(false);
        edTiming->setReadOnly(true);
        edTiming->setText(QStringLiteral("0"));
    } else {
        rbTimingAuto->setEnabled(true);
        rbTimingExplicit->setEnabled(true);
        edTiming->setReadOnly(false);
        if (index > 0 && index < attachment->getImageCount()) {
            const std::int64_t position = attachment->getImageInfo(index)->Position();
            if (position == ImageInfo::kNoPosition) {
                rbTimingAuto->setChecked(true);
                // An automatic photo has no time of its own, so the field offers the present
                // position as a starting value. It is displayed, not stored.
                edTiming->setText(formatDurationTicks(currentPositionTicks()));
            } else {
                rbTimingExplicit->setChecked(true);
                edTiming->setText(formatDurationTicks(position));
            }
        }
    }
    panTiming->show();
}

// Serves both the radio button and the text field; sender tells which one must not be marked as
// set by the panel. Text that gives a negative time is ignored and the stored time stays.
void FotoPanel2::onExplicitTiming(QObject* sender)
{
    if (setByPanel(sender))
        return;
    const std::int64_t position = parseDurationText(edTiming->text());
    const int index = thumbs->currentRow();
    SoundImageAttachment* attachment = attachmentOf(selectedSound());
    if (position < 0 || index < 0 || !attachment || index >= attachment->getImageCount())
        return;
    if (attachment->isImagePositionValid(index, position)) {
        attachment->getImageInfo(index)->setPosition(position);
        if (sender == edTiming) {
            const SettingItself settingExplicit(rbTimingExplicit);
            rbTimingExplicit->setChecked(true);
        }
    } else {
        // A time that isImagePositionValid refuses turns the photo back to automatic. setChecked
        // emits no clicked, so the handler is called by hand.
        rbTimingAuto->setChecked(true);
        onAutoTiming();
    }
}

void FotoPanel2::onAutoTiming()
{
    if (setByPanel(rbTimingAuto))
        return;
    const std::int64_t typed = parseDurationText(edTiming->text());
    const int index = thumbs->currentRow();
    SoundImageAttachment* attachment = attachmentOf(selectedSound());
    if (typed < 0 || index < 0 || !attachment || index >= attachment->getImageCount())
        return;
    attachment->getImageInfo(index)->setPosition(ImageInfo::kNoPosition);
    // Without the mark, the new text would run onExplicitTiming and turn the automatic photo
    // straight back into one with a fixed time.
    const SettingItself settingEdit(edTiming);
    edTiming->setText(formatDurationTicks(currentPositionTicks()));
}

void FotoPanel2::onPackTypeChosen(int index)
{
    // Takes the host's getSound(), not the playlist's selected item as the other handlers do.
    const ISoundTrackPtr sound = fDlg->getSound();
    SoundAttachment* attachment = sound ? sound->getAttachment() : nullptr;
    if (attachment && index >= 0)
        attachment->setPackType(static_cast<ZavPackType>(index));
}

void FotoPanel2::takeScreenshot()
{
    auto* snip = new TfoAudioSnip(this);
    QPointer<TfoAudioSnip> guard(snip);
    snip->setOnImageSelected([this, guard](QObject*) {
        // The snip window may be gone when the callback runs; the QPointer is then null.
        if (!guard)
            return;
        TfoAudioSnip* chosen = guard.data();
        reportFailures([&] {
            const IFileInfoPtr file = SystemInfo::getTemporaryFile(
                QStringLiteral("Tellora\\Wav"), QStringLiteral("screenshot"), QStringLiteral(".jpg"));
            const bool saved = chosen->saveAsJpeg(file->FullName(), 85);
            // Read before the snip is dismissed, since the host is sized from it below.
            const QPoint size = chosen->getPictureSize();
            chosen->hide();
            // Not a plain delete, because this code runs inside a callback of that same window.
            chosen->deleteLater();
            if (!saved) {
                QFile::remove(file->FullName());
                beep();
                return;
            }
            // Leaves room around the picture for the rest of the window: 800 x 600 asks for 1270 x
            // 925. Comes before addFiles, so that enlargeHostOnce starts from this size.
            sizeHostWithinWorkArea(fDlg->getForm(), QSize(size.x() + 470, size.y() + 325));
            addFiles({ file->FullName() });
        });
    });
    snip->captureScreen();
}

void FotoPanel2::addGreetingCard()
{
    const std::shared_ptr<GreetingCardBrowser> browser = GreetingCardBrowser::instance();
    if (!browser) {
        ErrorHandler::instance().warn(GreetingCardBrowser::missingText());
        return;
    }
    // The card arrives in a later callback and the panel may have been closed by then; self is
    // null in that case and the card is dropped.
    QPointer<FotoPanel2> self(this);
    browser->showGreetingCardPage(fDlg->getForm(),
        ServiceAddresses::productPage(QStringLiteral("/tellora/index.php")).toString(),
        [self](QWidget* page, const QString& cardUrl) {
            if (page)
                page->hide();
            if (self)
                fetchGreetingCard(cardUrl, self,
                    [self](const QString& file) { reportFailures([&] { self->addFiles({ file }); }); });
        });
}

void FotoPanel2::previewMovie()
{
    const ISoundTrackPtr sound = selectedSound();
    if (!sound)
        return;
    const IFileInfoPtr target = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora\\FotoMail"), QStringLiteral("preview"), QStringLiteral(".swf"));
    // The worker takes a list of sounds, so the selected one is put into a list of its own. All
    // settings are made before start().
    auto sounds = std::make_shared<SoundTrackList>();
    sounds->Add(sound);
    auto* worker = new FlashWorker({}, {}, 800, 800, 20, target);
    worker->setSounds(sounds);
    worker->setOpenOnFinish(true);
    worker->start();
}

} // namespace tellora
