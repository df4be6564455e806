#pragma once

#include "common/CommonExport.h"

namespace tellora {

// NoHints: the add-in's recorder window, its pages and panels show tool-tip hints on a control
// only while this is false. False when the process starts; the add-in switches it on.
TELLORA_COMMON_EXPORT bool NoHints();
TELLORA_COMMON_EXPORT void setNoHints(bool value);

// The page factories of the add-in's recorder window come from a library of their own that the
// add-in's module does not know: that library installs, when it is loaded, the routine that makes
// and registers them, and the module runs it when it starts. Without an installed routine,
// createPageFactories does nothing.
using PageFactoryInstaller = void (*)();
TELLORA_COMMON_EXPORT void setPageFactoryInstaller(PageFactoryInstaller installer);
TELLORA_COMMON_EXPORT void createPageFactories();

} // namespace tellora
