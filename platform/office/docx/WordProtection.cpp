/*
 * Reads the document's editing protection and turns it into a yes or no for each kind of story.
 * readProtection gets the mode from the settings part, allowsEditsOf judges a story type by the
 * mode held in fProtection, and refuseIfProtected turns a no into an exception. Methods that hold
 * only a node get their story type from storyTypeOf. A change must ask before it alters anything,
 * because the exception undoes nothing.
 */
#include "platform/office/docx/WordStory.h"

#include "platform/office/docx/WordParts.h"

#include <cstring>

namespace platform::office {

using namespace wordxml;

namespace {

const char* const kSettingsType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";

} // namespace

// Finds the settings part by relationship type, not by a fixed name, and the first internal match
// decides. Protection that is written but not enforced counts as None, as does an edit mode not
// listed here.
WordProtection WordDocument::readProtection() const
{
    pugi::xml_document* rels = fPackage.xmlPart(relsNameOf(fPackage.mainPartName()));
    if (!rels)
        return WordProtection::None;
    for (const pugi::xml_node rel : rels->child("Relationships").children("Relationship")) {
        if (std::strcmp(rel.attribute("Type").value(), kSettingsType) != 0 || isExternal(rel))
            continue;
        pugi::xml_document* settings
            = fPackage.xmlPart(resolveTarget(fPackage.mainPartName(), rel.attribute("Target").value()));
        const pugi::xml_node protection
            = settings ? settings->child("w:settings").child("w:documentProtection") : pugi::xml_node();
        if (!protection || !isOn(protection.attribute("w:enforcement")))
            return WordProtection::None;
        const std::string_view edit = protection.attribute("w:edit").value();
        return edit == "readOnly"      ? WordProtection::ReadOnly
            : edit == "comments"       ? WordProtection::Comments
            : edit == "trackedChanges" ? WordProtection::TrackedChanges
            : edit == "forms"          ? WordProtection::Forms
                                       : WordProtection::None;
    }
    return WordProtection::None;
}

bool WordDocument::allowsEditsOf(StoryType story) const
{
    switch (fProtection) {
    case WordProtection::None:
        return true;
    // Tracked changes are handled like comments: body text and footnotes are refused.
    case WordProtection::Comments:
    case WordProtection::TrackedChanges:
        return story == StoryType::Comments;
    case WordProtection::ReadOnly:
    case WordProtection::Forms:
        return false;
    }
    // Reached only by a value outside the cases above, which is refused.
    return false;
}

void WordDocument::refuseIfProtected(StoryType story) const
{
    if (!allowsEditsOf(story))
        throw DocxProtectedError(
            fPackage.path().toStdString() + ": the document is protected against this change by its author");
}

// partNameOf can return only the main, comments or footnotes name, or nothing, so what remains at
// the end is a footnote. An unknown part counts as Main, which can be edited only under None.
StoryType WordDocument::storyTypeOf(pugi::xml_node node) const
{
    const std::string part = partNameOf(node);
    if (part.empty() || part == fPackage.mainPartName())
        return StoryType::Main;
    return part == storyPartName({ StoryType::Comments, 0 }) ? StoryType::Comments : StoryType::Footnotes;
}

} // namespace platform::office
