#pragma once

#include "shell/ShellExport.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

#include "common/IDirectoryInfo.h"
#include "common/IFileInfo.h"
#include "common/SystemUtils.h"
#include "shell/SkinProperties.h"
#include "shell/controls/GlyphBuilder.h"

class QObject;
class QWidget;

namespace tellora {

class ZipReader;

// One skin: the pictures, colours and text properties of a skin archive, and the glyph builder
// that makes button glyphs from its button picture.
//
// A skin archive is a zip file named after the skin's GUID in braces ("{EEC857E8-...}.zip").
// Archives come from the web, so they are outside input: entries are read into memory by their
// exact name only, no entry may be larger than kMaxEntrySize (stored or inflated) and no
// picture larger than kMaxPicturePixels, and nothing is ever written under an entry's own name.
class TELLORA_SHELL_EXPORT ZavSkin {
public:
    static constexpr qint64 kMaxEntrySize = 16 * 1024 * 1024;
    // A skin's pictures are parts of a small window: 2048 x 2048 is far beyond any of them and
    // keeps a whole skin's decoded pictures within a few hundred MiB.
    static constexpr qint64 kMaxPicturePixels = 2048 * 2048;
    // The skin every installation has.
    static const QUuid& defaultSkinId();

    // Backgrounds in the system's button-face colour, foregrounds and module titles in its
    // window-text colour, until a load.
    explicit ZavSkin(const QUuid& skinId);
    ~ZavSkin();
    ZavSkin(const ZavSkin&) = delete;
    ZavSkin& operator=(const ZavSkin&) = delete;

    // Reads every picture, the properties and the button picture of the archive. A missing
    // required entry, an oversized one or a picture that does not decode throws, and the skin
    // keeps what it had before; only the headphones picture may be missing.
    void loadFromZip(const ZipReader& zip);

    // The value of a property, empty when it is not set or nothing is loaded.
    QString getProperty(const QString& propName) const;
    // Title and author decoded from UTF-8; a value that is not valid UTF-8 gives an empty text.
    QString getTitle() const;
    QString getAuthor() const;
    // The first character of the version when it is a digit, else 1.
    int getMajorVersion() const;
    // The archive carried the top part of the long picture.
    bool isShort() const { return !iImgLongTop.isNull(); }

    // pic becomes the headphones picture, or a null image when the skin has none.
    void applyHeadPhones(QImage& pic) const;
    // Rebuilds the glyph of every speed button on page through the glyph builder.
    void applyToTrayPage(QWidget* page) const;
    // Putting a skin onto a window or one control is the add-in's: its library installs the two
    // hooks when it is loaded. Without them applying a skin changes nothing.
    using ApplyHook = void (*)(const ZavSkin& skin, QObject* target);
    static void setApplyHooks(ApplyHook toForm, ApplyHook toComponent);
    void applyTo(QWidget* form) const;
    void applyToComponent(QObject* comp) const;
    IFileInfoPtr getThumbnailFile() const { return nullptr; }
    IFileInfoPtr getPreviewFile() const { return nullptr; }
    IFileInfoPtr requestPreviewFile() const { return nullptr; }

    // Always throws Exception "ZavSkin.loadFromForm not availabe in this branch of the software".
    [[noreturn]] static std::unique_ptr<ZavSkin> loadFromForm(const QUuid& skinId, QWidget* form);

    // The gallery page's HTML fragment for the skin archive aFile, with its icon in iconDir
    // (written there once from the archive's "Preview.png"). Empty on any failure: a name that
    // is no GUID, a missing entry, a file error.
    static QString buildHtmlSummary(const IFileInfoPtr& aFile, const IDirectoryInfoPtr& iconDir);

    const QUuid& SkinId() const { return fSkinId; }
    QString Title() const { return getTitle(); }
    const GlyphBuilder& ButtonBuilder() const { return fButtonBuilder; }
    TColor DisplayBackground() const { return fDisplayBackground; }
    TColor DisplayForeground() const { return fDisplayForeground; }
    TColor TrayBackground() const { return fTrayBackground; }
    TColor TrayForeground() const { return fTrayForeground; }
    TColor WhiteForeground() const { return fWhiteForeground; }
    TColor ModuleTitleColor() const { return fModuleTitleColor; }
    TColor TrayModuleTitleColor() const { return fTrayModuleTitleColor; }
    TColor IconForeground() const { return fIconForeground; }

    // The pictures, null until loaded.
    const QImage& imgShort() const { return iImgShort; }
    const QImage& imgTrayButtonDown() const { return iImgTrayButtonDown; }
    const QImage& imgTrayButtonUp() const { return iImgTrayButtonUp; }
    const QImage& imgHeadPhones() const { return iImgHeadPhones; }
    const QImage& imgLongTop() const { return iImgLongTop; }
    const QImage& imgLongUpper() const { return iImgLongUpper; }
    const QImage& imgLongMedium() const { return iImgLongMedium; }
    const QImage& imgLongLower() const { return iImgLongLower; }
    const QImage& imgBtnPlay() const { return iImgBtnPlay; }
    const QImage& imgBtnPausePlay() const { return iImgbtnPausePlay; }
    const QImage& imgBtnRecord() const { return iImgbtnRecord; }
    const QImage& imgBtnPauseRec() const { return iImgbtnPauseRec; }
    const QImage& imgBtnDelete() const { return iImgbtnDelete; }
    const QImage& imgBtnNext() const { return iImgbtnNext; }
    const QImage& imgBtnPrevious() const { return iImgbtnPrevious; }
    const QImage& imgBtnStop() const { return iImgbtnStop; }
    const QImage& imgBtnClose() const { return iImgbtnClose; }

private:
    // Reads "skin.properties" alone and computes the colours from it.
    void loadProperties(const ZipReader& zip);
    void computeColors();

    QUuid fSkinId;
    std::optional<SkinProperties> fSettings;
    GlyphBuilder fButtonBuilder;
    TColor fTrayBackground;
    TColor fTrayForeground;
    TColor fDisplayBackground;
    TColor fDisplayForeground;
    TColor fWhiteForeground;
    TColor fIconForeground;
    TColor fModuleTitleColor;
    TColor fTrayModuleTitleColor;
    QImage iImgShort;
    QImage iImgTrayButtonDown;
    QImage iImgTrayButtonUp;
    QImage iImgHeadPhones;
    QImage iImgLongTop;
    QImage iImgLongUpper;
    QImage iImgLongMedium;
    QImage iImgLongLower;
    QImage iImgBtnPlay;
    QImage iImgbtnPausePlay;
    QImage iImgbtnRecord;
    QImage iImgbtnPauseRec;
    QImage iImgbtnDelete;
    QImage iImgbtnNext;
    QImage iImgbtnPrevious;
    QImage iImgbtnStop;
    QImage iImgbtnClose;
};

} // namespace tellora
