/*
 * Works out how the parts of a package refer to one another, and adds or drops those references.
 * dropUnnamedRelationships removes relationships a part no longer uses, and asks relatedElsewhere
 * whether the entry each one pointed to can go too. touch and partNameOf go the other way, from an
 * XML node to the part holding it, by comparing document roots. Entry names are written without a
 * leading slash.
 */
#include "platform/office/docx/WordParts.h"

#include "platform/office/docx/WordDocument.h"

#include <QString>
#include <cstring>

namespace platform::office {

namespace wordxml {

std::string folderOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Turns "word/document.xml" into "word/_rels/document.xml.rels"; a name without a folder gets
// "_rels/" at the top of the package.
std::string relsNameOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    return folder + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

pugi::xml_node overrideOf(const pugi::xml_document& types, const std::string& part)
{
    // PartName is written with a leading slash, which entry names lack, so "word/comments.xml" is
    // sought as "/word/comments.xml". Without a match the caller gets a null node.
    const QString name = QString::fromStdString("/" + part);
    for (const pugi::xml_node written : types.child("Types").children("Override"))
        if (QString::fromUtf8(written.attribute("PartName").value()).compare(name, Qt::CaseInsensitive) == 0)
            return written;
    return {};
}

bool isExternal(pugi::xml_node rel)
{
    // A missing TargetMode reads as an empty string and so counts as internal, the format's
    // default.
    return std::strcmp(rel.attribute("TargetMode").value(), "External") == 0;
}

} // namespace wordxml

using namespace wordxml;

// Takes the lowest free number: with rId1 and rId3 in use the new id is rId2. The Relationships
// root must exist already, and the caller marks the part changed, as addPicture does.
std::string WordDocument::addRelationship(
    pugi::xml_document& rels, const char* type, const std::string& target)
{
    pugi::xml_node root = rels.child("Relationships");
    std::string id;
    for (int n = 1; id.empty() || root.find_child_by_attribute("Relationship", "Id", id.c_str()); ++n)
        id = "rId" + std::to_string(n);
    pugi::xml_node rel = root.append_child("Relationship");
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = type;
    rel.append_attribute("Target") = target.c_str();
    return id;
}

// Looks at the part as it now stands, so whatever used the ids must be taken out of the XML before
// the call. An id that is still named, or has no relationship (a repeat in rids, say), is skipped.
void WordDocument::dropUnnamedRelationships(const std::string& partName, const std::vector<std::string>& rids)
{
    const std::string relsName = relsNameOf(partName);
    pugi::xml_document* part = partName.empty() ? nullptr : fPackage.xmlPart(partName);
    pugi::xml_document* rels = part ? fPackage.xmlPart(relsName) : nullptr;
    if (!rels)
        return;
    bool changed = false;
    for (const std::string& rid : rids) {
        const pugi::xml_node rel
            = rels->child("Relationships").find_child_by_attribute("Relationship", "Id", rid.c_str());
        // Named still by any attribute of a namespace (a picture kept, VML's r:id): it stays.
        const auto named = [&](pugi::xml_attribute attribute) {
            // Only names with a prefix count, such as r:embed; a plain id attribute with the same
            // text does not keep the relationship.
            return std::strchr(attribute.name(), ':') && rid == attribute.value();
        };
        bool stillNamed = false;
        // Depth-first walk without recursion: down to the first child, otherwise up until some
        // ancestor has a next sibling. Climbing past the document node gives a null node, which
        // ends the loop.
        for (pugi::xml_node node = part->first_child(); node && !stillNamed;) {
            for (const pugi::xml_attribute attribute : node.attributes())
                stillNamed = stillNamed || named(attribute);
            if (node.first_child())
                node = node.first_child();
            else {
                while (node && !node.next_sibling())
                    node = node.parent();
                if (node)
                    node = node.next_sibling();
            }
        }
        if (!rel || stillNamed)
            continue;
        const bool external = isExternal(rel);
        // The target is read before removeNode, which ends rel. The removal in turn comes before
        // relatedElsewhere, which would otherwise find this very relationship and keep the entry.
        const std::string target = resolveTarget(partName, rel.attribute("Target").value());
        removeNode(rel);
        changed = true;
        if (!external && !relatedElsewhere(target))
            fPackage.removeEntry(target);
    }
    if (!changed)
        return;
    // A relationship part with nothing left in it is removed whole rather than saved empty.
    if (rels->child("Relationships").child("Relationship"))
        fPackage.markChanged(relsName);
    else
        fPackage.removeEntry(relsName);
}

bool WordDocument::relatedElsewhere(const std::string& entry)
{
    // The package's own structure never goes with a comment, whatever a relationship names.
    if (entry == fPackage.mainPartName() || entry == "[Content_Types].xml" || relationshipsSource(entry))
        return true;
    // Any part may share the entry (writers store an identical picture once, for a header and a
    // comment alike), so every relationship part of the package is asked.
    for (const std::string& name : fPackage.entryNames()) {
        const std::optional<std::string> source = relationshipsSource(name);
        if (!source)
            continue;
        pugi::xml_document* rels = nullptr;
        try {
            rels = fPackage.xmlPart(name);
        } catch (const DocxError&) {
            return true; // what an unreadable part names is not known: the entry stays
        }
        if (!rels)
            continue;
        for (const pugi::xml_node rel : rels->child("Relationships").children("Relationship"))
            if (!isExternal(rel) && resolveTarget(*source, rel.attribute("Target").value()) == entry)
                return true;
    }
    return false;
}

// Marks the part holding node changed, so that saving writes it.
void WordDocument::touch(pugi::xml_node node)
{
    fSaved = false;
    const pugi::xml_node root = node.root();
    if (root == fPackage.mainPart().root())
        return;
    if (const std::string name = partNameOf(node); !name.empty())
        fPackage.markChanged(name);
}

// Knows the main, comments and footnotes parts; a node under any other root gets an empty name.
std::string WordDocument::partNameOf(pugi::xml_node node) const
{
    const pugi::xml_node root = node.root();
    if (root == fPackage.mainPart().root())
        return fPackage.mainPartName();
    for (const StoryType type : { StoryType::Comments, StoryType::Footnotes }) {
        const std::string name = storyPartName({ type, 0 });
        pugi::xml_document* part = name.empty() ? nullptr : fPackage.xmlPart(name);
        if (part && part->root() == root)
            return name;
    }
    return {};
}

} // namespace platform::office
