#pragma once

#include "common/CommonExport.h"

#include <QString>

namespace tellora {

// Every user-visible text of the program is an English literal passed through here at the point
// of use, so that one translation catalogue (context "Tellora") covers the whole program.
TELLORA_COMMON_EXPORT QString translate(const char* englishText);

// The user-interface language as a locale code with the country ("de_DE", "en_US"). Until a
// program sets one it is the system's locale, with the C and POSIX locales taken as "en_US".
TELLORA_COMMON_EXPORT QString currentLanguage();
// Switches the language for the texts translated from now on: the catalogue
// locale/tellora_<ll>.qm of the install folder is loaded (once there is an application object);
// a language without one shows the English texts. Empty text is ignored.
TELLORA_COMMON_EXPORT void setLanguage(const QString& localeCode);

} // namespace tellora
