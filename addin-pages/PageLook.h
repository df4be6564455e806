#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/SystemUtils.h"

#include <QString>
#include <optional>

class QLabel;
class QSize;
class QWidget;

namespace tellora {

class GlyphBuilder;
class IZavForm;
class TOzSpeedButton;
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

// A label of one line as large as its text needs, never smaller than least (its place at the
// ordinary size): its left edge stays, or its right edge for a right-aligned label.
TELLORA_ADDIN_PAGES_EXPORT void fitLabel(QLabel* label, const QSize& least);
// The width a skinned button made with centerWidth between its caps needs for its caption: that
// width while the caption fits in it, else the caption's with a margin on each side.
TELLORA_ADDIN_PAGES_EXPORT int fittedButtonWidth(
    const TOzSpeedButton& button, const GlyphBuilder& builder, int centerWidth);
// The button at width, its glyph drawn anew for it.
TELLORA_ADDIN_PAGES_EXPORT void setButtonWidth(
    TOzSpeedButton* button, const GlyphBuilder& builder, int width);
// The button at its fitted width.
TELLORA_ADDIN_PAGES_EXPORT void fitButton(
    TOzSpeedButton* button, const GlyphBuilder& builder, int centerWidth);

} // namespace page_look
} // namespace tellora
