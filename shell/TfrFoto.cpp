/*
 * Shows the photos of the selected sound as one large picture above a strip of thumbnails, and
 * lets the user add, turn, move and remove them. The photos are kept in a SoundImageAttachment:
 * the sound's own, or the playlist's image cache when no sound is selected. Row i of the strip has
 * to stand for image i of that attachment, so changes are made to both. Files, screen snips and
 * greeting cards all end in addImageFiles, and showSelectedImage then brings picture and strip up
 * to date. Turning a photo and fetching a card finish later, in callbacks that find their photo by
 * path.
 */
#include "shell/TfrFoto.h"

#include "common/AppProps.h"
#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/LosslessJpegRotation.h"
#include "common/ServiceAddresses.h"
#include "common/SoundFiles.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "common/WindowMessageEvent.h"
#include "platform/net/WebAddress.h"
#include "shell/FotoImageView.h"
#include "shell/FotoThumbStrip.h"
#include "shell/GreetingCardBrowser.h"
#include "shell/RecordingStateDisplay.h"
#include "shell/ShellLook.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/TfoAudioSnip.h"
#include "shell/TfoImagePreview.h"
#include "shell/TfoMainSquare.h"
#include "shell/WebLoader.h"
#include "shell/WebPicture.h"
#include "shell/controls/OzSplitterEx.h"
#include "shell/controls/WindowPlacement.h"
#include "sounds/IDirectoryPlayList.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundImageAttachment.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <memory>

namespace tellora {

namespace {

constexpr int kStripHeight = 108;
constexpr int kSplitterWidth = 4;

bool isPictureName(const QString& path)
{
    return isImageFile(FileInfo::create(path));
}

} // namespace

// The picture with the red cross that removes it.
class TfrFoto::ImageView : public FotoImageView {
public:
    using FotoImageView::FotoImageView;

protected:
    void drawOverlay(QPainter& painter) override
    {
        // The cross is drawn into pictureRect, the same rectangle onImageMouseUp tests a click
        // against. The two have to stay in step.
        if (hasPicture())
            drawRedCross(painter, pictureRect());
    }
};

// Keeps the corner of the window and moves it only as far as the wanted size requires. In a work
// area 1920 wide starting at 0, a window at 1000 that wants 1200 would end at 2200, so it moves to
// 720. One that wants 2500 is cut to 1920 and starts at 0. Height and top follow the same rule.
QRect hostBoundsFor(const QRect& current, QSize wanted, const QRect& workArea)
{
    int left = current.left(), top = current.top();
    int w = wanted.width(), h = wanted.height();
    // QRect's right() is left plus width minus 1, hence the 1 added here and for bottom().
    if (left + w > workArea.right() + 1) {
        if (w > workArea.width()) {
            w = workArea.width();
            left = workArea.left();
        } else {
            left = workArea.right() + 1 - w;
        }
    }
    if (top + h > workArea.bottom() + 1) {
        if (h > workArea.height()) {
            h = workArea.height();
            top = workArea.top();
        } else {
            top = workArea.bottom() + 1 - h;
        }
    }
    return QRect(left, top, w, h);
}

// fIgnoreMouseUpUntil starts at the present moment, so clicks on the picture count from the
// beginning.
TfrFoto::TfrFoto(IZavForm* aOwner, QWidget* parent)
    : QFrame(parent)
    , fZavForm(aOwner)
    , fIgnoreMouseUpUntil(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("TfrFoto"));
    resize(1103, 710);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ShellLook::kWindowBackground);
    setPalette(pal);

    fSplitter = new OzSplitterEx(Qt::Vertical, this);
    fSplitter->setObjectName(QStringLiteral("OzSplitterEx1"));
    fSplitter->setHandleWidth(kSplitterWidth);
    fSplitter->setChildrenCollapsible(false);
    fSplitter->setColor(ShellLook::kWindowBackground);
    fImageView = new ImageView(fSplitter);
    fImageView->setObjectName(QStringLiteral("imageView"));
    fImageView->setBackground(ShellLook::kWindowBackground);
    fThumbs = new FotoThumbStrip(fSplitter);
    fThumbs->setObjectName(QStringLiteral("thumbs"));
    fThumbs->setBackground(ShellLook::kWindowBackground);
    fThumbs->setThumbSize(QSize(80, 80));
    fThumbs->setSelectionFrame(3, Qt::red);
    fThumbs->setThumbBorderColor(Qt::black);
    fThumbs->setLoadAhead(2);
    fThumbs->setMinimumHeight(40);
    fSplitter->addWidget(fImageView);
    fSplitter->addWidget(fThumbs);
    fSplitter->setStretchFactor(0, 1);
    fSplitter->setStretchFactor(1, 0);
    fSplitter->setGeometry(rect());
    // At the initial height of 710 the picture gets 710 - 108 - 4 = 598 and the strip 108.
    fSplitter->setSizes({ height() - kStripHeight - kSplitterWidth, kStripHeight });
    // The strip appears with the second photo; showSelectedImage decides that.
    fThumbs->hide();

    connect(fThumbs, &FotoThumbStrip::thumbSelected, this, [this](int) { showSelectedImage(); });
    connect(fThumbs, &FotoThumbStrip::thumbMoved, this, &TfrFoto::onThumbMoved);
    connect(fImageView, &FotoImageView::released, this, &TfrFoto::onImageMouseUp);

    fStateDisplay
        = new RecordingStateDisplay(fImageView, QPoint(width() / 2 - 50, height() - 100), false, nullptr);
    // The lamps, the text and the meter have no layout. The filter places them whenever the
    // picture area changes its size.
    fImageView->installEventFilter(this);
}

TfrFoto::~TfrFoto()
{
    // From here on onStateChanged leaves the recording display alone.
    fDestroying = true;
}

FotoImageView* TfrFoto::imageView() const
{
    return fImageView;
}

bool TfrFoto::event(QEvent* e)
{
    // No layout holds the splitter, so it is fitted to the frame by hand.
    if (e->type() == QEvent::Resize)
        fSplitter->setGeometry(rect());
    return QFrame::event(e);
}

bool TfrFoto::eventFilter(QObject* watched, QEvent* e)
{
    // The recording display keeps its place at the bottom, in the middle of the picture area.
    if (watched == fImageView && e->type() == QEvent::Resize && fStateDisplay) {
        // In an area of 800 by 600 both lamps go to (350, 500), the text to (395, 501) and the
        // meter to (350, 445). The offsets 50 and 100 repeat those given to the display in the
        // constructor.
        const int x = fImageView->width() / 2 - 50;
        const int y = fImageView->height() - 100;
        for (QWidget* lamp : { static_cast<QWidget*>(fStateDisplay->LedRed()),
                 static_cast<QWidget*>(fStateDisplay->LedGray()) })
            if (lamp)
                lamp->move(x, y);
        if (QWidget* text = fStateDisplay->stateText())
            text->move(x + 45, y + 1);
        if (QWidget* meter = fStateDisplay->meter())
            meter->move(x, y - 55);
    }
    return QFrame::eventFilter(watched, e);
}

void TfrFoto::beep()
{
    UserDialogs::instance()->beep();
}

void TfrFoto::postPhotosChanged()
{
    // Sent when the first photo arrives and when the last one goes, not for the changes between.
    // Without a host window nothing is sent.
    if (QWidget* host = fZavForm ? fZavForm->getForm() : nullptr)
        postWindowMessage(host, WM_PHOTOS_CHANGED, 0, 0);
}

IDirectoryPlayList* TfrFoto::directoryPlayList() const
{
    if (!fZavForm)
        return nullptr;
    // The pointer is borrowed from the form's playlist: use it within the call and do not store
    // it. It is null for a playlist without a folder.
    return dynamic_cast<IDirectoryPlayList*>(fZavForm->getPlayList().get());
}

SoundImageAttachment* TfrFoto::currentAttachment(const ISoundTrackPtr& sound, bool forShowing) const
{
    // A sound answers for itself: with no attachment, or one of another kind, the result is null
    // and the cache is not used in its place.
    if (sound)
        return dynamic_cast<SoundImageAttachment*>(sound->getAttachment());
    IDirectoryPlayList* dir = directoryPlayList();
    // A disabled cache is hidden from showing only. Callers that edit or refresh pass false and
    // still reach it.
    if (!dir || (forShowing && !dir->getImageCacheEnabled()))
        return nullptr;
    return dir->getImageCache();
}

void TfrFoto::refresh(const ISoundTrackPtr& sound)
{
    SoundImageAttachment* attachment = currentAttachment(sound, false);
    // Done for a sound only; without one the attachment is the cache itself.
    if (sound)
        if (IDirectoryPlayList* dir = directoryPlayList())
            dir->updateImageCache(attachment);
    QStringList files;
    for (int i = 0; attachment && i < attachment->getImageCount(); ++i)
        files << attachment->getImage(i)->FullName();
    fThumbs->setFiles(files);
    // The first photo shows until the user picks another.
    if (!files.isEmpty()) {
        // With signals blocked the new row does not call showSelectedImage; the call at the end
        // does it once.
        const QSignalBlocker quiet(fThumbs);
        fThumbs->setCurrentRow(0);
    }
    showSelectedImage();
}

void TfrFoto::showSelectedImage()
{
    SoundImageAttachment* attachment = currentAttachment(fZavForm ? fZavForm->getSound() : nullptr, true);
    const int count = attachment ? attachment->getImageCount() : 0;
    QString picture;
    // A single photo shows whatever row the strip has selected. With more, the row must lie within
    // the attachment's range, or the picture is cleared.
    if (count == 1) {
        picture = attachment->getImage(0)->FullName();
    } else if (count > 1) {
        const int selected = fThumbs->currentRow();
        if (selected >= 0 && selected < count)
            picture = attachment->getImage(selected)->FullName();
    }
    fThumbs->setVisible(count >= 2);
    if (picture.isEmpty()) {
        fImageView->clear();
        return;
    }
    // A picture already on show is not loaded again. A file whose content changed under the same
    // name therefore needs reload, as in afterTurn.
    if (picture != fImageView->fileName() || !fImageView->hasPicture())
        fImageView->loadAsync(picture);
}

void TfrFoto::executeAction(int actionId, bool async)
{
    if (async) {
        // The action returns to the window as a message and is dropped when there is no window.
        if (QWidget* host = fZavForm ? fZavForm->getForm() : nullptr)
            postWindowMessage(host, WM_EXECUTE_ACTION, actionId, 0);
        return;
    }
    reportingFailures([&] { runAction(actionId); });
}

void TfrFoto::reportingFailures(const std::function<void()>& work)
{
    // Actions run from the event loop: a failure is told to the user, it never ends the program.
    try {
        work();
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(Exception::messageOf(ex));
    }
}

void TfrFoto::runAction(int actionId)
{
    switch (actionId) {
    case ACTION_REMOVE_IMAGE:
        removeSelectedImage();
        break;
    case ACTION_ROTATE_RIGHT:
        rotate(true);
        break;
    case ACTION_ROTATE_LEFT:
        rotate(false);
        break;
    case ACTION_ADD_PHOTOS:
        addFromFiles();
        break;
    case ACTION_SCREENSHOT:
        addScreenSnip();
        break;
    case ACTION_ECARD:
        addGreetingCard();
        break;
    default:
        break;
    }
}

void TfrFoto::onStateChanged(SoundMgrState* newState)
{
    if (!fDestroying && fStateDisplay)
        fStateDisplay->onStateChanged(newState);
}

void TfrFoto::updateLevel(QObject* sender, double level)
{
    if (fStateDisplay)
        fStateDisplay->updateLevel(sender, level);
}

void TfrFoto::addImageFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    // A first file that is no picture refuses the whole list. Later ones are left out singly in
    // addImages.
    if (!isPictureName(files.first())) {
        beep();
        return;
    }
    ISoundTrackPtr sound = fZavForm ? fZavForm->getSound() : nullptr;
    TfoMainSquare* host = hostWindow();
    if (!sound && host)
        sound = host->soundForPhotos(); // a document without a recording takes photos too
    IDirectoryPlayList* dir = directoryPlayList();
    if (sound) {
        SoundAttachment* existing = sound->getAttachment();
        auto* images = dynamic_cast<SoundImageAttachment*>(existing);
        // An attachment of another kind is neither replaced nor mixed with photos.
        if (existing && !images)
            throw Exception(QStringLiteral("Can not add image to attachment"));
        std::vector<IFileInfoPtr> added;
        if (images) {
            added = addImages(images, files);
        } else {
            auto created = std::make_unique<SoundImageAttachment>();
            added = addImages(created.get(), files);
            // The sound receives the new attachment only if a photo got in. When all files were
            // refused, created is freed here and the sound stays without one.
            if (!added.empty())
                sound->setAttachment(std::move(created));
        }
        if (dir && dir->getImageCacheEnabled())
            dir->updateImageCache(sound->getAttachment());
        if (host)
            host->afterImageFilesAdded(added);
    } else if (dir && dir->getImageCacheEnabled()) {
        // With no sound selected the photos gather in the playlist's cache, and the window's hook
        // is not called for them.
        addImages(dir->getImageCache(), files);
    }
    showSelectedImage();
    fStateDisplay->bringToFront();
}

TfoMainSquare* TfrFoto::hostWindow() const
{
    // Null when the form is some other kind of window; callers then skip the photo hooks.
    return fZavForm ? dynamic_cast<TfoMainSquare*>(fZavForm->getForm()) : nullptr;
}

std::vector<IFileInfoPtr> TfrFoto::addImages(SoundImageAttachment* attachment, const QStringList& files)
{
    std::vector<IFileInfoPtr> added;
    if (!attachment)
        return added;
    // Read before the loop, because the appended thumbnails change the count.
    const bool wasEmpty = fThumbs->count() == 0;
    int firstAdded = -1;
    for (const QString& path : files) {
        // Every file is checked, not only the first: a document among photos is left out.
        if (!isPictureName(path)) {
            beep();
            continue;
        }
        const IFileInfoPtr file = FileInfo::create(path);
        if (!file->Exists()) {
            ErrorHandler::instance().error(QStringLiteral("Error accessing image ") + path);
            continue;
        }
        // Attachment and strip take the file in the same round, which keeps row i and image i the
        // same photo.
        attachment->addImage(file);
        added.push_back(file);
        fThumbs->appendFile(file->FullName());
        // The row of the first photo accepted, not of the first path. With three thumbnails
        // present, a refused path followed by two photos gives 4 - 1 = 3.
        if (firstAdded < 0)
            firstAdded = fThumbs->count() - 1;
    }
    // Nothing was accepted: the selected row stays and the window is not told.
    if (firstAdded < 0)
        return added;
    {
        // The first of the new photos shows.
        const QSignalBlocker quiet(fThumbs);
        // Quiet, since addImageFiles calls showSelectedImage once afterwards.
        fThumbs->setCurrentRow(firstAdded);
    }
    if (wasEmpty)
        postPhotosChanged();
    return added;
}

QStringList choosePhotoFiles(const QString& title, const QString& filter)
{
    QString initial = AppProps::getAttachFotoDir();
    // The remembered folder may have been deleted since; the user's pictures folder takes its
    // place.
    if (initial.isEmpty() || !QFileInfo(initial).isDir())
        initial = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QStringList files = UserDialogs::instance()->askOpenFileNames(title, filter, initial, true);
    if (files.isEmpty())
        return {};
    // Only the first name is tested here. An empty result tells the caller to add nothing, just as
    // after a cancelled dialog.
    if (!QFileInfo(files.first()).isFile()) {
        UserDialogs::instance()->beep();
        return {};
    }
    // A folder the settings cannot remember was told once by the settings; the photos are added.
    AppProps::setAttachFotoDir(QFileInfo(files.first()).absolutePath());
    return files;
}

void TfrFoto::addFromFiles()
{
    // A date far ahead switches clicks on the picture off for as long as the dialog stays open.
    // Both ways out set it back to two seconds from now; without the one in the catch block a
    // failure would leave the picture deaf to clicks.
    fIgnoreMouseUpUntil = QDateTime(QDate(3000, 1, 1), QTime(0, 0));
    QStringList files;
    try {
        files = choosePhotoFiles(
            translate("Add photos"), translate("Pictures") + QStringLiteral(" (*.jpg *.jpeg *.png)"));
    } catch (...) {
        fIgnoreMouseUpUntil = QDateTime::currentDateTime().addSecs(2);
        throw;
    }
    fIgnoreMouseUpUntil = QDateTime::currentDateTime().addSecs(2);
    if (!files.isEmpty())
        addImageFiles(files);
}

void TfrFoto::addScreenSnip()
{
    // One snip at a time: while fSnip is set, a further request does nothing.
    if (fSnip)
        return;
    fSnip = new TfoAudioSnip(this);
    TfoAudioSnip* snip = fSnip;
    snip->setOnImageSelected([this, snip](QObject*) { onSnipSelected(snip); });
    snip->captureScreen();
}

void TfrFoto::onSnipSelected(TfoAudioSnip* snip)
{
    IFileInfoPtr file;
    reportingFailures([&] {
        file = SystemInfo::getTemporaryFile(
            QStringLiteral("Tellora\\Wav"), QStringLiteral("screenshot"), QStringLiteral(".jpg"));
    });
    // The failure has already been told by reportingFailures. The snip still has to be closed, or
    // it would stay on the screen.
    if (!file) {
        snip->hide();
        snip->deleteLater();
        return;
    }
    // Picture and size are both taken from the snip before it is hidden and given up.
    const bool saved = snip->saveAsJpeg(file->FullName(), 85);
    const QPoint size = snip->getPictureSize();
    snip->hide();
    // deleteLater and not delete, because this code runs inside the snip's own callback.
    snip->deleteLater();
    if (!saved) {
        // Removes whatever a failed save may have left under the temporary name.
        QFile::remove(file->FullName());
        beep();
        return;
    }
    // Makes room for the frame around the shot: one of 800 by 600 asks for a window of 1270 by
    // 925, which sizeHost limits to the work area.
    sizeHost(size.x() + 470, size.y() + 325);
    reportingFailures([&] { addImageFiles({ file->FullName() }); });
}

void sizeHostWithinWorkArea(QWidget* host, QSize wanted)
{
    if (!host || host->size() == wanted)
        return;
    // The screen under the window's top left corner counts. If that corner lies on no screen, the
    // one Qt assigns to the window is used.
    QScreen* screen = QGuiApplication::screenAt(host->geometry().topLeft());
    if (!screen)
        screen = host->screen();
    const QRect work = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), wanted);
    // The title bar and borders the window manager draws around the host count: its frame stays
    // inside the work area.
    const QMargins frame = expectedFrame(host);
    const QSize borders(frame.left() + frame.right(), frame.top() + frame.bottom());
    // With borders of 8 at the left, right and bottom and a title bar of 31, a wish for 1270 by
    // 925 is placed as 1286 by 964. The margins come off again at the end, because setGeometry
    // takes the area without the frame.
    host->setGeometry(
        hostBoundsFor(host->geometry().marginsAdded(frame), wanted + borders, work).marginsRemoved(frame));
}

void TfrFoto::sizeHost(int w, int h)
{
    sizeHostWithinWorkArea(fZavForm ? fZavForm->getForm() : nullptr, QSize(w, h));
}

void TfrFoto::addGreetingCard()
{
    const std::shared_ptr<GreetingCardBrowser> browser = GreetingCardBrowser::instance();
    if (!browser) {
        ErrorHandler::instance().warn(GreetingCardBrowser::missingText());
        return;
    }
    // The page can report a card after this frame has gone; the QPointer is null then and the card
    // is ignored.
    QPointer<TfrFoto> self(this);
    browser->showGreetingCardPage(fZavForm ? fZavForm->getForm() : window(),
        ServiceAddresses::productPage(QStringLiteral("/greetingcards/")).toString(),
        [self](QWidget* page, const QString& cardUrl) {
            if (self)
                self->reportingFailures([&] { self->onGreetingCardCommand(page, cardUrl); });
        });
}

namespace {

// Why the card at url was not added, in the words every card that did not come is told with.
void tellCardNotFetched(const QString& url, const QString& why)
{
    ErrorHandler::instance().warn(
        translate("The greeting card could not be fetched from ") + url + QStringLiteral(": ") + why);
}

} // namespace

void fetchGreetingCard(
    const QString& cardUrl, QObject* receiver, std::function<void(const QString& file)> onPicture)
{
    // The address comes from a web page: only a picture of the site is fetched.
    const QUrl url(cardUrl);
    const QUrl site = ServiceAddresses::productSite();
    // Both address tests come before a temporary file is asked for, so a refused address leaves
    // nothing to clean up.
    if (!platform::net::isWebAddress(url)) {
        tellCardNotFetched(
            cardUrl, translate("it is no web address; cards come only from %1").arg(site.toDisplayString()));
        return;
    }
    if (!platform::net::sameServer(url, site)) {
        tellCardNotFetched(cardUrl,
            translate("it is an address of another site; cards come only from %1")
                .arg(site.toDisplayString()));
        return;
    }
    const IFileInfoPtr file = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora\\Wav"), QStringLiteral("greetingcard"), QStringLiteral(".jpg"));
    auto* loader = new WebLoader(cardUrl, file->FullName());
    web_picture::limitDownload(*loader->Loader(), site);
    // The card's download shows how far it got and can be cancelled, as every download the user
    // starts.
    loader->setProgressUi();
    // Only a picture is handed on: an error page, an empty answer, a picture too large or one of
    // another server is not. The download's check has read it.
    auto arrived = std::make_shared<std::atomic<bool>>(false);
    loader->Loader()->setAfterDownload([arrived](QObject*) { *arrived = true; });
    // The loader frees itself at its end, so nobody here deletes it or keeps a pointer to it.
    loader->setFreeOnTerminate(true);
    // onPicture may use the receiver, so it is not called once the receiver has been destroyed.
    QPointer<QObject> alive(receiver);
    const QString path = file->FullName();
    loader->setOnTerminate([alive, path, arrived, onPicture = std::move(onPicture)](QObject* sender) {
        // Either the receiver has gone or no picture came: the file is removed in both cases. The
        // user is told only if the receiver still lives and the download was not cancelled.
        if (!alive || !*arrived) {
            QFile::remove(path);
            const auto* done = dynamic_cast<WebLoader*>(sender);
            const TFoDownloadProgress* progress = done ? done->progressWindow() : nullptr;
            // The user who cancelled knows; anyone else is told why nothing came.
            if (alive && done && !(progress && progress->Cancelled()))
                tellCardNotFetched(done->Loader()->URL(), done->Loader()->failureText());
            return;
        }
        onPicture(path);
    });
    // Started last, when the limits and both callbacks are in place.
    loader->start();
}

void TfrFoto::onGreetingCardCommand(QWidget* browser, const QString& cardUrl)
{
    // The click that chose the card may be released over the picture once the page is hidden.
    fIgnoreMouseUpUntil = QDateTime::currentDateTime().addSecs(2);
    if (browser)
        browser->hide();
    // The picture arrives after this method has returned, out of reach of its caller's
    // reportingFailures, so the callback brings its own.
    fetchGreetingCard(
        cardUrl, this, [this](const QString& file) { reportingFailures([&] { addImageFiles({ file }); }); });
}

void TfrFoto::removeSelectedImage()
{
    const ISoundTrackPtr sound = fZavForm ? fZavForm->getSound() : nullptr;
    SoundImageAttachment* attachment = currentAttachment(sound, false);
    if (!attachment)
        return;
    const int selected = fThumbs->currentRow();
    // Null when no valid row is selected; the window is then not asked.
    const IFileInfoPtr removed
        = selected >= 0 && selected < attachment->getImageCount() ? attachment->getImage(selected) : nullptr;
    // The length is read while the file is still attached, because the window's hook receives it.
    const qint64 removedLength = removed ? removed->Length() : 0;
    // The document the photos travel in lets the photo go first: one it keeps stays shown.
    TfoMainSquare* host = hostWindow();
    // Asked before anything changes, so a refusal needs no undoing. Photos in the cache belong to
    // no sound and go without asking.
    if (host && sound && removed && !host->afterFileUpdated(removed, removedLength, false))
        return;
    // The last photo of a sound takes the whole attachment with it, so no empty one stays behind.
    // After that, attachment must not be used; the code further down asks the sound again.
    if (attachment->getImageCount() == 1) {
        if (sound)
            sound->setAttachment(nullptr);
        else
            attachment->deleteImage(0);
        fThumbs->setFiles({});
    } else if (selected >= 0 && selected < attachment->getImageCount()) {
        attachment->deleteImage(selected);
        const QSignalBlocker quiet(fThumbs);
        fThumbs->removeFileAt(selected);
        // The photo that moves up into the gap is selected, or the new last one: removing row 2 of
        // three leaves two, and min(2, 1) gives row 1.
        fThumbs->setCurrentRow(std::min(selected, fThumbs->count() - 1));
    }
    if (sound)
        if (IDirectoryPlayList* dir = directoryPlayList())
            dir->updateImageCache(sound->getAttachment());
    if (fThumbs->count() == 0)
        postPhotosChanged();
    showSelectedImage();
}

void TfrFoto::rotate(bool clockwise)
{
    // The strip holds a single photo too, although it is hidden then, so its row serves in that
    // case as well.
    const int selected = fThumbs->currentRow();
    if (selected < 0 || selected >= fThumbs->count()) {
        beep();
        return;
    }
    const QString path = fThumbs->fileAt(selected);
    // Only JPEG photos turn; other pictures stay as they are.
    if (!lossless_jpeg::isRotatableName(path))
        return;
    // Read before the turn rewrites the file; afterTurn passes it on as the length before.
    const qint64 originalLength = QFileInfo(path).size();
    // Off the window's thread: a large photo takes a while, and the window keeps answering.
    lossless_jpeg::rotateJpegFileAsync(
        this, path, clockwise, [this, path, originalLength](const QString& error) {
            if (!error.isEmpty()) {
                ErrorHandler::instance().error(
                    QStringLiteral("Error accessing image ") + path + QStringLiteral(": ") + error);
                return;
            }
            afterTurn(path, originalLength);
        });
}

void TfrFoto::afterTurn(const QString& path, qint64 originalLength)
{
    // The photos shown may have changed meanwhile: the turned one is found by its name.
    const QStringList shown = fThumbs->files();
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i] == path)
            fThumbs->reloadThumb(i);
    // The view is told to reload, since showSelectedImage skips a picture whose name is already on
    // show. That call serves the other case, where the turned photo is selected but not yet in the
    // view.
    if (fImageView->fileName() == path)
        fImageView->reload();
    else if (fThumbs->fileAt(fThumbs->currentRow()) == path)
        showSelectedImage();
    // The file changed on disk whatever is shown now: whoever keeps it attached hears of it.
    if (TfoMainSquare* host = hostWindow(); host && fZavForm && fZavForm->getSound())
        host->afterFileUpdated(FileInfo::create(path), originalLength, true);
}

void TfrFoto::onThumbMoved(int from, int to)
{
    const ISoundTrackPtr sound = fZavForm ? fZavForm->getSound() : nullptr;
    SoundImageAttachment* attachment = currentAttachment(sound, false);
    if (!attachment)
        return;
    // The attachment makes the same move as the strip. Otherwise a later click or removal would
    // hit another photo than the one shown in that row.
    attachment->moveImage(from, to);
    if (sound)
        if (IDirectoryPlayList* dir = directoryPlayList())
            dir->updateImageCache(attachment);
    showSelectedImage();
}

void TfrFoto::onImageMouseUp(QPoint pos, Qt::MouseButton button)
{
    // The click that closed a dialog may end over the picture: it neither removes nor opens anything.
    if (button != Qt::LeftButton || QDateTime::currentDateTime() <= fIgnoreMouseUpUntil)
        return;
    // The cross is tested before the preview, so a click on it does not also open the photo.
    if (fImageView->hasPicture() && FotoImageView::hitsRedCross(fImageView->pictureRect(), pos)) {
        removeSelectedImage();
        return;
    }
    const int selected = fThumbs->currentRow();
    if (selected < 0 || selected >= fThumbs->count())
        return;
    // The form is the preview's parent window; without a form the frame's own window takes its
    // place.
    QWidget* host = fZavForm ? fZavForm->getForm() : window();
    auto* preview = new TfoImagePreview(host, FileInfo::create(fThumbs->fileAt(selected)));
    // Each click opens a preview of its own: closed, it goes.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
}

} // namespace tellora
