#pragma once

#include "sounds/SoundsExport.h"

#include <QString>

namespace tellora {

// The names a take may be stored under in a folder: the name it was given first, then the next
// ones of that name's family, so that a take never takes a name a file holds. The family of
// "message7.wma" is message8.wma, message9.wma, …; of "Call the plumber.wma" Call the
// plumber1.wma, …; a stem ending in ".zav" takes its number before it (Talk.zav.wma,
// Talk.1.zav.wma).
namespace TakeNames {

// The n-th name after `name` in its family (n = 0: name itself).
TELLORA_SOUNDS_EXPORT QString nthOfFamily(const QString& name, qint64 n);
// The first name of name's family that names nothing in folder now (not reserved: a name is only
// ever taken by giving a file that name without replacing).
TELLORA_SOUNDS_EXPORT QString firstFree(const QString& folder, const QString& name);
// A name of name's own outside its family, for a folder where the whole family is taken: its stem,
// the moment and a random mark, its extension ("message 20261217-031500-3fa9c1.wav"). Each call
// answers another.
TELLORA_SOUNDS_EXPORT QString uniqueOf(const QString& name);

} // namespace TakeNames

} // namespace tellora
