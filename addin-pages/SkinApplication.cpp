/*
 * Colours the recorder window and single controls from a skin, opens a skin's alert page, and
 * finds or fetches a skin's picture files. A static initializer registers most of these functions
 * with ZavSkin as hooks when the library loads, so calls made through ZavSkin end here.
 * Window-level functions act only on a TFoSoundDialog2 and take other forms as a special case,
 * while controls are handled one at a time with recursion into plain panels. ZavSkinProvider
 * supplies the default skin, the picture paths and the reload from the web.
 */
#include "addin-pages/SkinApplication.h"

#include "addin-pages/TFoSoundDialog2.h"
#include "addin-pages/ZavSkinProvider.h"
#include "addin-pages/controls/OzSkinnedImage.h"
#include "common/Exception.h"
#include "common/ProgramStarts.h"
#include "common/ServiceAddresses.h"
#include "common/SystemUtils.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/WebLoader.h"
#include "shell/WebPicture.h"
#include "shell/ZavSkin.h"
#include "shell/controls/OzBiColorTransButton.h"
#include "shell/controls/TOzSpeedButton.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>

namespace tellora::skin_application {

namespace {

// Sets three roles because Qt draws labels with WindowText, buttons with ButtonText and edit
// fields with Text, so one helper serves every kind of control.
void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// Window serves panels and Base serves text fields. Without autoFillBackground a plain child
// widget would leave its parent's background showing.
void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void showSkinAlert(const ZavSkin& skin)
{
    const QUrl address = alertAddress(skin.getProperty(QStringLiteral("alert")));
    // The address is tested first, so a skin without a usable alert is not put to firstAlertOf.
    if (address.isEmpty() || !ZavSkinProvider::getInstance().firstAlertOf(skin))
        return;
    openUrl(address);
}

// The picture as a JPEG file holds it.
QImage throughJpeg(const QImage& picture)
{
    // Encoding and decoding again gives the pixels the lossy format leaves, not the originals. A
    // null picture cannot be saved and so ends in the exception.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", 92))
        throw Exception(QStringLiteral("Cannot convert a button picture to JPEG"));
    return QImage::fromData(bytes, "JPEG");
}

// The library puts its skin application behind the shell's skin when it is loaded.
[[maybe_unused]] const bool gHooksInstalled = [] {
    // A target that is no widget becomes null in the cast, and applyTo then returns without doing
    // anything.
    ZavSkin::setApplyHooks(
        [](const ZavSkin& skin, QObject* target) { applyTo(skin, qobject_cast<QWidget*>(target)); },
        [](const ZavSkin& skin, QObject* target) { applyToComponent(skin, target); });
    ZavSkin::setFormSkinHooks(&loadFromForm, &thumbnailFile, &previewFile);
    return true;
}();

} // namespace

QUrl alertAddress(const QString& alert)
{
    // The longest alert accepted has 254 characters, counted before unwanted ones are dropped.
    if (alert.isEmpty() || alert.size() >= 255)
        return {};
    QString kept;
    for (const QChar c : alert) {
        // isLetterOrNumber alone would also accept letters of other alphabets, hence the limit of
        // 128. For example "news?id=7#a" is kept as "news?id=7a".
        const bool asciiLetterOrDigit = c.unicode() < 128 && c.isLetterOrNumber();
        if (asciiLetterOrDigit || QStringLiteral("&-./=?_").contains(c))
            kept += c;
    }
    return ServiceAddresses::productPage(QStringLiteral("services/alerts/") + kept);
}

void applyTo(const ZavSkin& skin, QWidget* form)
{
    auto* window = qobject_cast<TFoSoundDialog2*>(form);
    if (!window)
        return;
    window->applySkinColours(skin);
    // The cheap tests come first, so the connection is checked only for an old skin that is not
    // the built-in one.
    if (skin.getMajorVersion() < 2 && skin.SkinId() != ZavSkin::defaultSkinId() && isInternetConnected())
        ZavSkinProvider::getInstance().loadFromWeb(skin.SkinId());
    showSkinAlert(skin);
}

void applyTextSize(QWidget* form)
{
    if (auto* window = qobject_cast<TFoSoundDialog2*>(form))
        window->scaleNewTexts();
}

const ZavSkin& skinOfHost(QWidget* form)
{
    if (auto* window = qobject_cast<TFoSoundDialog2*>(form))
        return window->skin();
    return ZavSkinProvider::getInstance().getDefaultSkin();
}

// A null form must return before the cast fails, because the exception text reads the form's class
// name. Only the button faces go through JPEG; the other pictures are passed on as they are.
std::unique_ptr<ZavSkin> loadFromForm(const QUuid& skinId, QWidget* form)
{
    if (!form)
        return nullptr;
    auto* window = qobject_cast<TFoSoundDialog2*>(form);
    if (!window)
        throw Exception(QStringLiteral("Invalid class typecast: %1 is not the recorder window")
                            .arg(QLatin1String(form->metaObject()->className())));
    ZavSkin::Pictures pictures = window->ownPictures();
    for (QImage& face : pictures.buttons)
        face = throughJpeg(face);
    return ZavSkin::fromPictures(skinId, pictures);
}

IFileInfoPtr thumbnailFile(const ZavSkin& skin)
{
    return ZavSkinProvider::getInstance().pictureFile(QStringLiteral("thumbs"), skin.SkinId());
}

IFileInfoPtr previewFile(const ZavSkin& skin)
{
    return ZavSkinProvider::getInstance().pictureFile(QStringLiteral("preview"), skin.SkinId());
}

IFileInfoPtr requestPreviewFile(const ZavSkin& skin)
{
    if (!isInternetConnected())
        return nullptr;
    const IFileInfoPtr file = previewFile(skin);
    if (file->Exists())
        return file;
    // Paths of running downloads, shared by all calls. A second request for the same path gets the
    // file object back at once, though the file may not exist yet.
    static QSet<QString> fetching;
    if (fetching.contains(file->FullName()))
        return file;
    QDir().mkpath(QFileInfo(file->FullName()).absolutePath());
    // The server's file name is the GUID with braces in lower case, whatever the case of the local
    // name.
    const QString name = skin.SkinId().toString(QUuid::WithBraces).toLower();
    const QUrl address
        = ServiceAddresses::skinServerPage(QStringLiteral("preview/") + name + QStringLiteral(".png"));
    auto* loader = new WebLoader(address.toString(QUrl::FullyEncoded), file->FullName());
    web_picture::limitDownload(*loader->Loader(), ServiceAddresses::skinServer());
    // Entered before the loader starts, so its end cannot come first and leave the path in the set
    // for good.
    fetching.insert(file->FullName());
    // The path is captured by value because the callback runs after this function has returned.
    // Once it is removed, a later call may try again if the file is still missing.
    loader->setOnTerminate([path = file->FullName()](QObject*) { fetching.remove(path); });
    // The loader frees itself after it ends, so it must be fully set up before start and not
    // touched afterwards.
    loader->setFreeOnTerminate(true);
    loader->start();
    return file;
}

// The first matching branch wins, so a new control class that derives from one listed here must be
// tested before its base. Plain panels are matched by exact class, which keeps subclasses of
// QFrame or QWidget with their own meta-object out of that last branch.
void applyToComponent(const ZavSkin& skin, QObject* comp)
{
    auto* widget = qobject_cast<QWidget*>(comp);
    if (!widget)
        return;
    const QColor trayForeground = colorToQColor(skin.TrayForeground());
    const QColor trayBackground = colorToQColor(skin.TrayBackground());
    const QColor whiteForeground = colorToQColor(skin.WhiteForeground());
    if (qobject_cast<QLabel*>(widget)) {
        setTextColour(widget, trayForeground);
    } else if (auto* speedButton = qobject_cast<TOzSpeedButton*>(widget)) {
        skin.ButtonBuilder().updateButtonGlyph(speedButton);
        setTextColour(widget, trayForeground);
    } else if (auto* twoColour = qobject_cast<OzBiColorTransButton*>(widget)) {
        twoColour->changeForegroundColor(skin.TrayForeground());
    } else if (qobject_cast<QPushButton*>(widget)) {
        setTextColour(widget, trayForeground);
    } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget)) {
        setTextColour(widget, whiteForeground);
    } else if (auto* picture = qobject_cast<OzSkinnedImage*>(widget)) {
        picture->changeForegroundColor(trayForeground);
    } else if (qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
        setTextColour(widget, trayForeground);
        setBackground(widget, trayBackground);
    } else if (widget->metaObject() == &QFrame::staticMetaObject
        || widget->metaObject() == &QWidget::staticMetaObject) {
        // A plain panel: its background, then what it holds.
        setBackground(widget, trayBackground);
        // The children include layouts and other objects that are no widgets; the cast at the top
        // of the function passes over them.
        for (QObject* child : widget->children())
            applyToComponent(skin, child);
    }
}

} // namespace tellora::skin_application
