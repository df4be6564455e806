#pragma once

#include "platform/office/om/OfficeInterfaces.h"

#include <QString>

namespace tellora::addin {

// What the add-in does with a document its author protected: it puts nothing in that the
// protection does not allow, and the user hears so.
class ProtectedDocument {
public:
    // Whether the word processor's document takes a voice comment: its protection leaves comments
    // open (none, comments only, tracked changes).
    static bool takesComments(IWordDocument* document);
    // The words for a take that a protected document or sheet did not take (the take is kept), and
    // for a title a protected document's voice comment did not take.
    static QString documentRefusedTakeText();
    static QString documentRefusedTitleText();
    static QString sheetRefusedTakeText();
};

} // namespace tellora::addin
