#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/IFileInfo.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <memory>

class QObject;
class QWidget;

namespace tellora {

class ZavSkin;

// Putting a skin onto the recorder window and onto the controls of its tray pages and panels.
namespace skin_application {

// The skin's colours on the recorder window (nothing for a window of another kind); a skin made
// before version 2 is fetched anew from the skin server while online (the built-in skin comes
// only with the installation); then its alert page, once per skin for the life of the process.
TELLORA_ADDIN_PAGES_EXPORT void applyTo(const ZavSkin& skin, QWidget* form);
// One control recoloured by its kind: texts and buttons in the tray's foreground, edits and
// combo boxes in the white fields' foreground, two-colour pictures recoloured, frames given the
// tray's background with their own controls in turn; any other control stays as it is.
TELLORA_ADDIN_PAGES_EXPORT void applyToComponent(const ZavSkin& skin, QObject* comp);
// The size the recorder window's skin gives its texts on the controls made since it was last
// given (nothing for a window of another kind).
TELLORA_ADDIN_PAGES_EXPORT void applyTextSize(QWidget* form);
// The skin a host form shows: the recorder window's own, the provider's default skin for any
// other form.
TELLORA_ADDIN_PAGES_EXPORT const ZavSkin& skinOfHost(QWidget* form);
// A skin of the recorder window's own pictures (TFoSoundDialog2::ownPictures), its nine button
// faces as JPEG pictures, as an archive carries them: no properties and black colours. None for no
// window; a window of another kind throws Exception.
TELLORA_ADDIN_PAGES_EXPORT std::unique_ptr<ZavSkin> loadFromForm(const QUuid& skinId, QWidget* form);
// The skin's thumbnail, "thumbs/{GUID}.png", and preview, "preview/{GUID}.png", in the skin
// provider's skin folder, whether they exist or not.
TELLORA_ADDIN_PAGES_EXPORT IFileInfoPtr thumbnailFile(const ZavSkin& skin);
TELLORA_ADDIN_PAGES_EXPORT IFileInfoPtr previewFile(const ZavSkin& skin);
// The preview file, fetched from the skin server ("preview/{guid}.png") when it is not there yet,
// with the limits of web pictures (web_picture: only from the skin server, only a picture that
// reads); the file exists once that download has ended well (nothing waits for it). None while
// offline. A preview being fetched is not asked for a second time.
TELLORA_ADDIN_PAGES_EXPORT IFileInfoPtr requestPreviewFile(const ZavSkin& skin);
// The page a skin's "alert" property names on the catalogue site: only letters, digits and
// "&-./=?_" of the text are kept. Empty for no alert or one of 255 characters or more.
TELLORA_ADDIN_PAGES_EXPORT QUrl alertAddress(const QString& alert);

} // namespace skin_application
} // namespace tellora
