#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QString>
#include <QUrl>

class QObject;
class QWidget;

namespace tellora {

class ZavSkin;

// Putting a skin onto the recorder window and onto the controls of its tray pages and panels.
namespace skin_application {

// The skin's colours on the recorder window (nothing for a window of another kind), then its
// alert page, once per skin for the life of the process.
TELLORA_ADDIN_PAGES_EXPORT void applyTo(const ZavSkin& skin, QWidget* form);
// One control recoloured by its kind: texts and buttons in the tray's foreground, edits and
// combo boxes in the white fields' foreground, two-colour pictures recoloured, frames given the
// tray's background with their own controls in turn; any other control stays as it is.
TELLORA_ADDIN_PAGES_EXPORT void applyToComponent(const ZavSkin& skin, QObject* comp);
// The page a skin's "alert" property names on the catalogue site: only letters, digits and
// "&-./=?_" of the text are kept. Empty for no alert or one of 255 characters or more.
TELLORA_ADDIN_PAGES_EXPORT QUrl alertAddress(const QString& alert);

} // namespace skin_application
} // namespace tellora
