#pragma once

#include "common/CommonExport.h"

namespace tellora {

// The shared code (foundation, sounds, shell, wizards) is built once and runs in two settings:
// the suite's own programs and the office add-in inside an office program. The few places where
// the add-in behaves differently ask this process-wide variant, which the add-in sets first thing
// when it starts; every program of the suite leaves it at MainProgram.
enum class SharedCodeVariant { MainProgram, AddIn };

TELLORA_COMMON_EXPORT SharedCodeVariant sharedCodeVariant();
TELLORA_COMMON_EXPORT void setSharedCodeVariant(SharedCodeVariant variant);
inline bool isAddInVariant()
{
    return sharedCodeVariant() == SharedCodeVariant::AddIn;
}

} // namespace tellora
