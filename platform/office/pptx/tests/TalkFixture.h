#pragma once

#include <QString>
#include <pugixml.hpp>
#include <string>

#include "platform/office/docx/tests/LetterFixture.h"
#include "platform/office/docx/tests/PackageReading.h"
#include "platform/office/pptx/Presentation.h"
#include "testing/ExternalProgram.h"

// Talk.pptx, a talk LibreOffice wrote from Talk.fodp beside it: three slides with title
// placeholders ("Welcome to the talk", "The numbers", "Questions & answers"), a text body on the
// first, a picture on the second, speaker notes on the first two.
namespace office_testing {

inline QString copyOfTalk(const std::string& hint = "talk")
{
    return copyOfFixture("Talk.pptx", hint);
}

// Two recordings linked on slide 2, as the presentation store puts them: 20 x 20 points at Top 30
// and 60, Left 10 and -25.
inline void linkTwoRecordings(platform::office::Presentation& talk, const QString& folder)
{
    using platform::office::kEmuPerPoint;
    talk.addMediaObject(2, folder + QStringLiteral("/Talk.zav.wma"), 10 * kEmuPerPoint, 30 * kEmuPerPoint,
        20 * kEmuPerPoint, 20 * kEmuPerPoint);
    talk.addMediaObject(2, folder + QStringLiteral("/Talk.zav(1).wma"), -25 * kEmuPerPoint, 60 * kEmuPerPoint,
        20 * kEmuPerPoint, 20 * kEmuPerPoint);
}

} // namespace office_testing
