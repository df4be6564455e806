/*
 * Loads a skin archive into pictures, properties and colours, and hands them to the user
 * interface. loadFromZip fills a temporary skin and copies it over only when every step has
 * succeeded. The properties come before the optional top picture and the button margin, which
 * depend on them, and computeColors derives missing colours from those already set.
 * buildHtmlSummary takes a shorter path: it reads only the properties and, when the icon file is
 * absent, the preview picture. Applying a skin to a form or component goes through two function
 * pointers shared by all skins, while tray buttons get their glyphs directly from the skin's glyph
 * builder.
 */
#include "shell/ZavSkin.h"

#include "common/EInOutError.h"
#include "common/Exception.h"
#include "common/Translation.h"
#include "common/ZipReader.h"
#include "platform/files/WholeFileCommit.h"
#include "shell/controls/TOzSpeedButton.h"
#include "sounds/TCoVoiceRecorder.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <QWidget>

namespace tellora {

namespace {

// System colours as the skins store them: a high byte of 0xFF and the colour's number.
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBlack = 0x00000000;
// Lowest brightness at which computeColors counts the tray foreground as bright.
constexpr int kBrightForeground = 140;

const QString kPropertiesEntry = QStringLiteral("skin.properties");
const QString kLongTopEntry = QStringLiteral("imgLongTop.jpg");
const QString kHeadPhonesEntry = QStringLiteral("imgHeadPhones.png");
const QString kButtonEntry = QStringLiteral("SkinnedButton.png");
const QString kPreviewEntry = QStringLiteral("Preview.png");
const QString kCrLf = QStringLiteral("\r\n");

// Decodes one picture entry in the given format only, refusing a picture whose header
// announces more pixels than a skin needs before anything is decoded.
QImage readPicture(const ZipReader& zip, const QString& entry, const char* format)
{
    const QByteArray data = zip.read(entry, ZavSkin::kMaxEntrySize);
    // The reader works on this buffer through a pointer, so the buffer has to be declared first
    // and outlive it.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // With detection off, the content must really be in the named format; a PNG stored under a
    // .jpg entry is refused instead of being decoded by another plugin.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // The product is taken in 64 bits, because 65536 x 65536 would overflow an int. A picture of
    // 2048 x 2048 (4194304 pixels) still passes, one of 2049 x 2048 does not. A header without a
    // readable size is refused too.
    if (!size.isValid() || qint64(size.width()) * size.height() > ZavSkin::kMaxPicturePixels)
        throw EInOutError(
            translate("The picture %1 of the skin %2 is unreadable or too large").arg(entry, zip.fileName()));
    QImage image = reader.read();
    if (image.isNull())
        throw EInOutError(translate("The picture %1 of the skin %2 is unreadable: %3")
                              .arg(entry, zip.fileName(), reader.errorString()));
    return image;
}

QString strictUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of keeping it
    // for a following call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens when the result is converted to QString, so hasError() may be asked
    // only after this line.
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// An empty value counts as a missing one and gives the fallback.
TColor colorOr(const SkinProperties& settings, const char* name, TColor fallback)
{
    const QString text = settings.value(QString::fromLatin1(name));
    return text.isEmpty() ? fallback : hexTextToColor(text);
}

// The base name of a skin archive, when it is a GUID.
std::optional<QUuid> skinIdOfFile(const IFileInfo& file)
{
    const QString name = file.Name();
    // Only the last extension is cut off; a name without a dot is tried as a whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    try {
        return guidFromText(dot < 0 ? name : name.left(dot));
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Writes the archive's preview picture as iconFile through a temporary file and a rename.
void extractPreview(const ZipReader& zip, const QString& iconFile)
{
    // The picture is decoded before the file is opened, so an unreadable one leaves nothing on
    // disk. What is written is a fresh PNG encoding of the pixels, not the bytes of the archive.
    const QImage preview = readPicture(zip, kPreviewEntry, "PNG");
    QSaveFile out(iconFile);
    // Without the fallback, open() fails when no temporary file can be made, instead of writing
    // straight into the target.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || !preview.save(&out, "PNG") || !platform::files::commitWhole(out))
        throw EInOutError(translate("Cannot write the skin icon %1").arg(iconFile));
}

} // namespace

const QUuid& ZavSkin::defaultSkinId()
{
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const QUuid id(QStringLiteral("{EEC857E8-DCD4-4170-9910-BA5AD0204F8E}"));
    return id;
}

ZavSkin::ZavSkin(const QUuid& skinId)
    : fSkinId(skinId)
    , fTrayBackground(clBtnFace)
    , fTrayForeground(clWindowText)
    , fDisplayBackground(clBtnFace)
    , fDisplayForeground(clWindowText)
    , fWhiteForeground(clBlack)
    , fIconForeground(clWindowText)
    , fModuleTitleColor(clWindowText)
    , fTrayModuleTitleColor(clBlack)
{
}

ZavSkin::~ZavSkin() = default;

namespace {
// Both stay null until setApplyHooks runs, and then serve every skin.
ZavSkin::ApplyHook gApplyToForm = nullptr;
ZavSkin::ApplyHook gApplyToComponent = nullptr;
} // namespace

// Replaces both hooks together; a null argument switches that kind of applying off again.
void ZavSkin::setApplyHooks(ApplyHook toForm, ApplyHook toComponent)
{
    gApplyToForm = toForm;
    gApplyToComponent = toComponent;
}

void ZavSkin::applyTo(QWidget* form) const
{
    if (gApplyToForm && form)
        gApplyToForm(*this, form);
}

void ZavSkin::applyToComponent(QObject* comp) const
{
    if (gApplyToComponent && comp)
        gApplyToComponent(*this, comp);
}

void ZavSkin::loadFromZip(const ZipReader& zip)
{
    // Ties an entry name to its format and to the member it fills, so that one table drives both
    // the reading and the copying below. A new required picture needs only a new row here and its
    // member.
    struct PictureEntry {
        const char* name;
        const char* format;
        QImage ZavSkin::*field;
    };
    static const PictureEntry required[] = {
        { "imgShort.jpg", "JPEG", &ZavSkin::iImgShort },
        { "imgLongUpper.jpg", "JPEG", &ZavSkin::iImgLongUpper },
        { "imgLongMedium.png", "PNG", &ZavSkin::iImgLongMedium },
        { "imgLongLower.jpg", "JPEG", &ZavSkin::iImgLongLower },
        { "TrayButtonUp.jpg", "JPEG", &ZavSkin::iImgTrayButtonUp },
        { "TrayButtonDown.jpg", "JPEG", &ZavSkin::iImgTrayButtonDown },
        { "btnPlay.jpg", "JPEG", &ZavSkin::iImgBtnPlay },
        { "btnPausePlay.jpg", "JPEG", &ZavSkin::iImgbtnPausePlay },
        { "btnRecord.jpg", "JPEG", &ZavSkin::iImgbtnRecord },
        { "btnPauseRec.jpg", "JPEG", &ZavSkin::iImgbtnPauseRec },
        { "btnDelete.jpg", "JPEG", &ZavSkin::iImgbtnDelete },
        { "btnNext.jpg", "JPEG", &ZavSkin::iImgbtnNext },
        { "btnPrevious.jpg", "JPEG", &ZavSkin::iImgbtnPrevious },
        { "btnStop.jpg", "JPEG", &ZavSkin::iImgbtnStop },
        { "btnClose.jpg", "JPEG", &ZavSkin::iImgbtnClose },
    };

    // Everything is read into a fresh skin first, so a failure leaves this one as it was.
    ZavSkin loaded(fSkinId);
    // The first entry that is missing or does not decode throws out of the loop, and the temporary
    // skin is dropped.
    for (const PictureEntry& entry : required)
        loaded.*entry.field = readPicture(zip, QString::fromLatin1(entry.name), entry.format);
    // Has to run before the getProperty calls below, which would otherwise return empty texts.
    loaded.loadProperties(zip);
    // "TRUE" counts as well as "true". Once the property is set, the picture is required and its
    // absence fails the load; otherwise the picture stays null and isShort() is false.
    if (loaded.getProperty(QStringLiteral("is_short_image")).compare(u"true", Qt::CaseInsensitive) == 0)
        loaded.iImgLongTop = readPicture(zip, kLongTopEntry, "JPEG");
    try {
        loaded.iImgHeadPhones = readPicture(zip, kHeadPhonesEntry, "PNG");
    } catch (const Exception&) {
        // A headphones picture that is present but unreadable is treated like a missing one.
        loaded.iImgHeadPhones = QImage();
    }
    bool isNumber = false;
    // A missing or non-numeric margin leaves isNumber false and becomes 0; " 12 " is trimmed and
    // gives 12.
    int leftMargin = loaded.getProperty(QStringLiteral("buttonskin.leftmargin")).trimmed().toInt(&isNumber);
    if (!isNumber)
        leftMargin = 0;
    const QImage button = readPicture(zip, kButtonEntry, "PNG");
    // The width is known only after decoding, so the margin is checked here, before setGlyph cuts
    // the picture with it.
    if (!GlyphBuilder::marginFits(button.width(), leftMargin))
        throw EInOutError(translate("The button picture of the skin %1 is %2 pixels wide and cannot be cut "
                                    "with a left margin of %3 pixels")
                              .arg(zip.fileName())
                              .arg(button.width())
                              .arg(leftMargin));
    loaded.fButtonBuilder.setGlyph(button, leftMargin);

    // From here on the finished skin is only taken over. A member that loading fills must be
    // listed here or in the table, or its new value is lost with the temporary skin.
    fSettings = std::move(loaded.fSettings);
    fButtonBuilder = loaded.fButtonBuilder;
    fTrayBackground = loaded.fTrayBackground;
    fTrayForeground = loaded.fTrayForeground;
    fDisplayBackground = loaded.fDisplayBackground;
    fDisplayForeground = loaded.fDisplayForeground;
    fWhiteForeground = loaded.fWhiteForeground;
    fIconForeground = loaded.fIconForeground;
    fModuleTitleColor = loaded.fModuleTitleColor;
    fTrayModuleTitleColor = loaded.fTrayModuleTitleColor;
    for (const PictureEntry& entry : required)
        this->*entry.field = loaded.*entry.field;
    // These two are copied even when null, so that loading an archive without them clears the
    // pictures of an earlier load.
    iImgLongTop = loaded.iImgLongTop;
    iImgHeadPhones = loaded.iImgHeadPhones;
}

// Shared by the full load and the HTML summary, which needs no pictures other than the preview.
void ZavSkin::loadProperties(const ZipReader& zip)
{
    fSettings = SkinProperties::parse(zip.read(kPropertiesEntry, kMaxEntrySize));
    computeColors();
}

void ZavSkin::computeColors()
{
    // Without properties the constructor's colours stay.
    if (!fSettings)
        return;
    const SkinProperties& settings = *fSettings;
    // The display colours come first because the tray and icon colours fall back to them: a skin
    // that sets only the display foreground uses it for the tray and the icons too.
    fDisplayBackground = colorOr(settings, "color.display.background", clWhite);
    fDisplayForeground = colorOr(settings, "color.display.foreground", clBlack);
    fTrayBackground = colorOr(settings, "color.tray.background", fDisplayBackground);
    fTrayForeground = colorOr(settings, "color.tray.foreground", fDisplayForeground);
    fIconForeground = colorOr(settings, "color.icon.foreground", fDisplayForeground);

    // Without its own entry the module title takes the brighter of the two display colours, and
    // the background when they are equal. An entry that is present but empty gives white, not this
    // choice.
    if (settings.hasName(QStringLiteral("color.module.foreground")))
        fModuleTitleColor = colorOr(settings, "color.module.foreground", clWhite);
    else if (colorBrightness(fDisplayForeground) > colorBrightness(fDisplayBackground))
        fModuleTitleColor = fDisplayForeground;
    else
        fModuleTitleColor = fDisplayBackground;

    // Black replaces a bright tray foreground: at brightness 140 the result is black, at 139 the
    // tray foreground itself is kept.
    if (settings.hasName(QStringLiteral("color.white.foreground")))
        fWhiteForeground = colorOr(settings, "color.white.foreground", clBlack);
    else if (colorBrightness(fTrayForeground) >= kBrightForeground)
        fWhiteForeground = clBlack;
    else
        fWhiteForeground = fTrayForeground;

    // The brightest of module title, display foreground and display background; on equal
    // brightness the display foreground before the module title, the others before the
    // background.
    TColor trayTitle = fModuleTitleColor;
    // The different comparisons settle ties. With a module title of brightness 120, a display
    // foreground of 120 replaces it; a background of 120 then changes nothing, while one of 121
    // wins.
    if (colorBrightness(fDisplayForeground) >= colorBrightness(trayTitle))
        trayTitle = fDisplayForeground;
    if (colorBrightness(fDisplayBackground) > colorBrightness(trayTitle))
        trayTitle = fDisplayBackground;
    fTrayModuleTitleColor = trayTitle;
}

QString ZavSkin::getProperty(const QString& propName) const
{
    return fSettings ? fSettings->value(propName) : QString();
}

QString ZavSkin::getTitle() const
{
    // Takes the raw bytes, so that the UTF-8 check is made here and bad bytes give an empty title.
    return fSettings ? strictUtf8(fSettings->rawValue(QStringLiteral("title"))) : QString();
}

QString ZavSkin::getAuthor() const
{
    return fSettings ? strictUtf8(fSettings->rawValue(QStringLiteral("author"))) : QString();
}

int ZavSkin::getMajorVersion() const
{
    const QString version = getProperty(QStringLiteral("version"));
    // Only the ASCII digits pass, and only the first character counts: "3.5" gives 3, "12.0" gives
    // 1, and "v2" or an empty version gives 1.
    if (version.isEmpty() || version[0] < u'0' || version[0] > u'9')
        return 1;
    return version[0].unicode() - u'0';
}

void ZavSkin::applyHeadPhones(QImage& pic) const
{
    pic = iImgHeadPhones;
}

void ZavSkin::applyToTrayPage(QWidget* page) const
{
    if (!page)
        return;
    // The search is recursive, so buttons inside nested containers are reached; page itself is not
    // among the results.
    for (TOzSpeedButton* button : page->findChildren<TOzSpeedButton*>())
        fButtonBuilder.updateButtonGlyph(button);
}

std::unique_ptr<ZavSkin> ZavSkin::loadFromForm(const QUuid& skinId, QWidget* form)
{
    throw Exception(QStringLiteral("ZavSkin.loadFromForm not availabe in this branch of the software"));
}

QString ZavSkin::buildHtmlSummary(const IFileInfoPtr& aFile, const IDirectoryInfoPtr& iconDir)
{
    if (!aFile || !iconDir)
        return {};
    // The name is checked before the archive is opened, and from here on it is known to be a GUID
    // that can go into the markup and the script calls.
    const std::optional<QUuid> skinId = skinIdOfFile(*aFile);
    if (!skinId)
        return {};
    // For a name without a dot, left(-1) returns the whole name, which agrees with skinIdOfFile.
    // The text keeps the spelling of the file name, so links, script calls and the icon file use
    // the same one.
    const QString id = aFile->Name().left(aFile->Name().lastIndexOf(u'.'));
    try {
        ZipReader zip(aFile->FullName());
        ZavSkin skin(*skinId);
        // Enough for the title and author; the pictures of this short-lived skin stay null.
        skin.loadProperties(zip);

        // Built from the local path, so blanks and other special characters of the folder are
        // escaped; the identifier is a GUID and needs none.
        const QString iconUrl = QUrl::fromLocalFile(iconDir->FullName() + u'/').toString(QUrl::FullyEncoded)
            + id + QStringLiteral(".png");
        QStringList lines;
        lines << QStringLiteral("<div class=\"domino\" onclick=\"parent.location='%1%2&view=client'\">")
                     .arg(TCoVoiceRecorder::skinPagePrefix(), id);
        lines << QStringLiteral(
            "<div class=\"skinthumb\"><img src=\"%1\" alt=\"Skin icon\" title=\"\" /></div>")
                     .arg(iconUrl.toHtmlEscaped());
        lines << QStringLiteral("<div class=\"info\">");
        // Title and author are text from the archive and are escaped before they enter the page.
        // Passing both to one arg() call keeps a "%2" inside the title from being taken for the
        // second placeholder.
        lines << QStringLiteral("<p>%1</p><p>%2</p></div>")
                     .arg(skin.getTitle().toHtmlEscaped(), skin.getAuthor().toHtmlEscaped());
        // The default skin gets no delete button.
        if (*skinId != defaultSkinId())
            lines
                << QStringLiteral("<div class=\"deletebutton\" onclick=\"deleteSkin('%1')\"></div>").arg(id);
        lines << QStringLiteral("<div class=\"selectbutton\" onclick=\"selectSkin('%1')\"></div>").arg(id);
        lines << QStringLiteral("</div>");

        const QString iconFile = iconDir->FullName() + u'/' + id + QStringLiteral(".png");
        // An icon already there is kept, even if the archive has changed since; it must be removed
        // for a new one to be written. A failure here discards the finished lines as well.
        if (!QFileInfo::exists(iconFile))
            extractPreview(zip, iconFile);
        return lines.join(kCrLf);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace tellora
