#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/SystemUtils.h"

#include <QString>
#include <optional>

class QLabel;
class QWidget;

namespace tellora {

class IZavForm;
class ZavSkin;

// How the tray's pages and panels dress their controls in the host's skin.
namespace page_look {

// The skin the host shows; the default skin for a host that is not the recorder window.
TELLORA_ADDIN_PAGES_EXPORT const ZavSkin& hostSkin(IZavForm& dialog);
// Text in foreground; with a background the widget fills itself with it.
TELLORA_ADDIN_PAGES_EXPORT void setColours(
    QWidget* widget, TColor foreground, std::optional<TColor> background = std::nullopt);
TELLORA_ADDIN_PAGES_EXPORT void setFont(QWidget* widget, int pointSize, bool bold = false);
// A transparent label of the given name and place, in the point size given.
TELLORA_ADDIN_PAGES_EXPORT QLabel* label(
    QWidget* parent, const char* name, const QString& text, int pointSize = 8, bool bold = false);
// The hint shows only while hints are on (NoHints false).
TELLORA_ADDIN_PAGES_EXPORT void setHint(QWidget* widget, const QString& hint);

} // namespace page_look
} // namespace tellora
