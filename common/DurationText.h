#pragma once

#include "common/CommonExport.h"

#include <QString>
#include <cstdint>

namespace tellora {

// The durations of the office add-in's photo panel, typed and shown as [[h:]mm:]ss[.fff].

// Ticks of 100 ns of a text such as "1:02:03,5", "75" or "02:03.25"; -1 for an empty text or one
// whose hours, minutes, seconds or fraction are not non-negative numbers. The fraction's up to
// three digits are milliseconds padded at the right (".5" is 500 ms, ".05" 50 ms).
TELLORA_COMMON_EXPORT std::int64_t parseDurationText(const QString& text);

// "1:02:03" with hours, "01:03" with minutes, "5" with seconds only; a fraction follows when
// there are milliseconds, as three digits with one trailing zero dropped (".50", ".05", ".005",
// ".123"), so that what is shown reads back as the same duration. "0" for a negative value.
TELLORA_COMMON_EXPORT QString formatDurationTicks(std::int64_t ticks);

} // namespace tellora
