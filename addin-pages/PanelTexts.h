#pragma once

#include "common/Translation.h"

#include <QString>

namespace tellora {

// A user text of the photo panels, translated, with its written line breaks (a backslash,
// a backslash and "n") turned into real ones.
inline QString panelText(const char* englishText)
{
    QString text = translate(englishText);
    text.replace(QStringLiteral("\\\\n"), QStringLiteral("\n"));
    return text;
}

} // namespace tellora
