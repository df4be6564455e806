#pragma once

#include "platform/office/om/OfficeInterfaces.h"

#include <QString>
#include <vector>

namespace tellora::addin {

// The summary slide of a presentation export: a new first slide on the title-and-content layout,
// on a background of its own (RGB 240, 232, 224), with a white title "Tellora Audio Comments" in
// 32-point blue Times New Roman and a white body in 18-point black Times New Roman without bullets
// that lists the slides with audio comments and ends with where Tellora can be downloaded (the
// product web site, in 12 points). It goes into the open presentation only; the file has it once
// the user saves.
class SlideWriter {
public:
    // Inserts the summary slide for the slides, given by SlideID, that carry audio comments. False,
    // and nothing inserted, without a presentation or for an empty list. Throws Exception naming
    // the member of the presentation program that failed.
    static bool createIndexPage(IPowerPresentation* presentation, const std::vector<LONG>& audioSlideIds);
    // The current numbers of those slides that still exist, joined by ", ".
    static QString slideNumbersText(IPowerPresentation* presentation, const std::vector<LONG>& slideIds);
};

} // namespace tellora::addin
