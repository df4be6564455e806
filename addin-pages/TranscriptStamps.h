#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QString>

namespace tellora {

// Time stamps in a transcript: "{", whole seconds, optionally "." and one digit of tenths, and
// "sec}", as in {0sec} or {2.5sec}. The text between two stamps is what was said up to the second
// stamp's time; players show it as subtitles.
namespace transcript_stamps {

// The stamp written after a phrase that ended endTime milliseconds into the sound, with the blank
// that follows it: tenths only when they are not 0 ("{2.5sec} ", "{4sec} "); hundredths dropped.
TELLORA_ADDIN_PAGES_EXPORT QString stampAfter(int endTime);

// The time in milliseconds of the nearest stamp before the caret (a position between characters,
// 0 before the first), or -1 when there is none or its seconds are no number. Only stamps that end
// in "sec}" count: a brace pair such as {5000} is passed over.
TELLORA_ADDIN_PAGES_EXPORT int timeAtPosition(const QString& text, int caret);

} // namespace transcript_stamps
} // namespace tellora
