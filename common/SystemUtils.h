#pragma once

#include "common/CommonExport.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>

namespace tellora {

// A colour as the skins and settings store it: red in the lowest byte, green in the next, blue in
// the third. A high byte of 0xFF marks a system colour, its low byte the system colour number
// (5 window, 8 window text, 13 highlight, 14 highlighted text, 15 button face, 18 button text).
using TColor = std::uint32_t;

// 32 hex digits, 36 characters with dashes, or the 38-character braced form. Any other length
// throws EConvertError "Guid conversion failed for: <text>", and so do bad digits.
TELLORA_COMMON_EXPORT QUuid guidFromText(const QString& text);
// 32 upper-case hex digits, without braces and dashes.
TELLORA_COMMON_EXPORT QString guidToCompactText(const QUuid& guid);
TELLORA_COMMON_EXPORT bool isNullGuid(const QUuid& guid);

// A date written yyyy-MM-dd (month and day may have one digit); throws EConvertError for anything
// else, an impossible date (2023-02-30) included.
TELLORA_COMMON_EXPORT QDate parseDateYmd(const QString& text);

// "RRGGBB" (a leading non-hex character such as "#" is dropped, fewer digits are padded with
// leading zeros) as a TColor; empty or non-hex text gives 0, black.
TELLORA_COMMON_EXPORT TColor hexTextToColor(const QString& text);
// The colour with system colours taken from the application's palette (black when there is none).
TELLORA_COMMON_EXPORT QColor colorToQColor(TColor color);
// (red * 30 + green * 59 + blue * 11) / 100, 0 to 255.
TELLORA_COMMON_EXPORT int colorBrightness(TColor color);

// "6.0.0", the version this build carries; every program and library of the suite has it.
TELLORA_COMMON_EXPORT QString buildVersionText();
// The version of one of the suite's own program files (a file in bin/ or lib/ of the install
// folder): major.minor.release, with " (Build: n)" when withBuild. Empty for any other file and
// for a missing one, as for a Windows file without a version resource.
TELLORA_COMMON_EXPORT QString fileVersionText(const QString& path, bool withBuild);

// Whether the system reports a network connection. Where the desktop offers no network
// information (no backend, no application object) it is assumed there is one, so pages are still
// tried rather than refused on a guess.
TELLORA_COMMON_EXPORT bool isInternetConnected();
// Replaces the system's answer of isInternetConnected (tests go offline or online with it); null
// puts the system's answer back.
TELLORA_COMMON_EXPORT void setInternetConnectedCheck(std::function<bool()> check);

} // namespace tellora
