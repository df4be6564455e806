/*
 * Decides from a document's protection type whether a voice comment may go in, and supplies the
 * translated words for a refusal. The check shows nothing itself. Its caller acts on the answer
 * and picks the text for a take, a title or a sheet.
 */
#include "addin/ProtectedDocument.h"

#include <QCoreApplication>

namespace tellora::addin {

namespace {

QString translate(const char* text)
{
    return QCoreApplication::translate("ProtectedDocument", text);
}

} // namespace

bool ProtectedDocument::takesComments(IWordDocument* document)
{
    LONG type = wdNoProtection;
    if (!document || FAILED(document->get_ProtectionType(&type)))
        return true; // a program that does not say lets the document answer the comment itself
    // Any other type, such as form fields only or read only, gives false.
    return type == wdNoProtection || type == wdAllowOnlyComments || type == wdAllowOnlyRevisions;
}

QString ProtectedDocument::documentRefusedTakeText()
{
    return translate(
        "This document is protected: its author allows no comments in it, so Tellora did not put "
        "the recording into it.");
}

QString ProtectedDocument::documentRefusedTitleText()
{
    return translate("This document is protected: its author allows no changes to its comments, so the "
                     "recording in it keeps its earlier title.");
}

QString ProtectedDocument::sheetRefusedTakeText()
{
    return translate("This sheet is protected: its author locked its notes, so Tellora did not put the "
                     "recording into it.");
}

} // namespace tellora::addin
