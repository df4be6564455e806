#pragma once

// What the tray's pages share of their look.

#include "common/SystemUtils.h"

#include <optional>

class QWidget;

namespace tellora {

class IZavForm;
class ZavSkin;

// The skin the host shows; the default skin for a host that is not the recorder window.
const ZavSkin& hostSkin(IZavForm& dialog);
// A control's texts in foreground and, when given, its background filled in background.
void setColours(QWidget* widget, TColor foreground, std::optional<TColor> background = std::nullopt);

} // namespace tellora
