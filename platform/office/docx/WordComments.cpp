#include "platform/office/docx/WordStory.h"

#include "platform/office/docx/WordParts.h"
#include "platform/office/docx/WordXml.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace platform::office {

using namespace wordxml;

namespace {

// What goes with a comment's reference mark: its run when that holds nothing else (as writers
// make it), else the mark alone, so that text written into the same run stays.
pugi::xml_node referenceGoing(pugi::xml_node reference)
{
    const pugi::xml_node run = enclosingRun(reference);
    if (!run || reference.parent() != run)
        return reference;
    for (const pugi::xml_node child : run.children())
        if (child.type() == pugi::node_element && child != reference && !named(child, "w:rPr"))
            return reference;
    return run;
}

} // namespace

pugi::xml_document& WordDocument::commentsPart(bool make)
{
    static pugi::xml_document none;
    const std::string existing = storyPartName({ StoryType::Comments, 0 });
    if (!existing.empty())
        if (pugi::xml_document* part = fPackage.xmlPart(existing))
            return *part;
    if (!make)
        return none;
    pugi::xml_document* types = fPackage.xmlPart("[Content_Types].xml");
    if (!types)
        throw DocxError(fPackage.path().toStdString() + ": the package has no content types");
    // The part with its relationship from the main part and its content type, each once: a
    // relationship that names a part the package lacks is the one the part gets.
    const std::string folder = folderOf(fPackage.mainPartName());
    std::string name = existing;
    if (name.empty()) {
        std::string target = "comments.xml";
        for (int n = 2; fPackage.hasEntry(folder + target); ++n)
            target = "comments" + std::to_string(n) + ".xml";
        name = folder + target;
        const std::string relsName = relsNameOf(fPackage.mainPartName());
        pugi::xml_document* rels = fPackage.xmlPart(relsName);
        if (!rels) {
            rels = &fPackage.newXmlPart(relsName);
            rels->append_child("Relationships").append_attribute("xmlns") = kRelationshipsNamespace;
        }
        addRelationship(*rels, kCommentsType, target);
        fPackage.markChanged(relsName);
    }
    pugi::xml_document& part = fPackage.newXmlPart(name);
    pugi::xml_node root = part.append_child("w:comments");
    root.append_attribute("xmlns:w") = kWordNamespace;
    root.append_attribute("xmlns:r") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

    pugi::xml_node override = overrideOf(*types, name);
    if (!override) {
        override = types->child("Types").append_child("Override");
        override.append_attribute("PartName") = ("/" + name).c_str();
    }
    if (std::strcmp(override.attribute("ContentType").value(), kCommentsContentType) != 0) {
        if (!override.attribute("ContentType"))
            override.append_attribute("ContentType");
        override.attribute("ContentType") = kCommentsContentType;
        fPackage.markChanged("[Content_Types].xml");
    }
    return part;
}

const std::vector<WordComment>& WordDocument::comments() const
{
    if (fComments)
        return *fComments;
    // One pass over the comments part and one over the marks: the object model asks for the list
    // once per comment it hands out, and documents hold thousands.
    std::unordered_map<std::string_view, pugi::xml_node> texts;
    const pugi::xml_document& part = const_cast<WordDocument*>(this)->commentsPart(false);
    for (const pugi::xml_node comment : part.child("w:comments").children("w:comment"))
        texts.emplace(comment.attribute("w:id").value(), comment); // the first of an id counts
    std::vector<WordComment> found;
    std::unordered_map<std::string_view, size_t> listed;
    for (const Story::Mark& mark : fMain->marks) {
        const bool opens = std::strcmp(mark.kind, "w:commentRangeStart") == 0;
        const bool isReference = std::strcmp(mark.kind, "w:commentReference") == 0;
        const auto known = listed.find(mark.id.text());
        if (known == listed.end() && (opens || isReference)) {
            const auto text = texts.find(mark.id.text());
            if (text == texts.end())
                continue;
            listed.emplace(mark.id.text(), found.size());
            found.push_back({ mark.id, mark.position, mark.position,
                QString::fromUtf8(text->second.attribute("w:author").value()) });
        } else if (known != listed.end() && std::strcmp(mark.kind, "w:commentRangeEnd") == 0) {
            found[known->second].end = mark.position;
        }
    }
    fComments = std::move(found);
    return *fComments;
}

int WordDocument::addComment(int start, int end, const QString& author)
{
    refuseIfProtected(StoryType::Comments);
    const int length = storyLength();
    start = std::clamp(start, 0, length - 1);
    end = std::clamp(end, start, length - 1);
    pugi::xml_document& part = commentsPart(true);
    // One past the largest number written that leaves room for it, and then past every id written
    // so: ids too large for a number, negative or not numbers at all are never reused either.
    std::unordered_set<std::string> taken;
    int id = 0;
    for (const pugi::xml_node comment : part.child("w:comments").children("w:comment"))
        taken.insert(comment.attribute("w:id").value());
    for (const Story::Mark& mark : fMain->marks)
        taken.insert(mark.id.text());
    for (const std::string& written : taken) {
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(written.c_str(), &end, 10);
        if (errno == 0 && end != written.c_str() && *end == '\0' && number >= id
            && number < std::numeric_limits<int>::max())
            id = int(number) + 1;
    }
    while (taken.count(std::to_string(id)))
        ++id;

    pugi::xml_node comment = part.child("w:comments").append_child("w:comment");
    comment.append_attribute("w:id") = id;
    comment.append_attribute("w:author") = author.toUtf8().constData();
    comment.append_attribute("w:date")
        = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8().constData();
    comment.append_child("w:p");
    fPackage.markChanged(storyPartName({ StoryType::Comments, id }));

    // The end first: cutting there leaves the nodes and offsets of the start as indexed.
    const Point endPoint
        = toPoint(start < end ? pointAfter(*fMain, end - 1) : pointBefore(*fMain, start, false));
    pugi::xml_node endMark = endPoint.insert("w:commentRangeEnd");
    endMark.append_attribute("w:id") = id;
    pugi::xml_node reference = endMark.parent().insert_child_after("w:r", endMark);
    reference.append_child("w:commentReference").append_attribute("w:id") = id;
    index();
    const Point startPoint
        = start < end ? toPoint(pointBefore(*fMain, start, false)) : Point { endMark.parent(), endMark };
    startPoint.insert("w:commentRangeStart").append_attribute("w:id") = id;
    fSaved = false;
    index();
    return id;
}

void WordDocument::deleteComment(const WordId& id)
{
    refuseIfProtected(StoryType::Comments);
    pugi::xml_document& part = commentsPart(false);
    std::vector<pugi::xml_node> texts;
    for (const pugi::xml_node comment : part.child("w:comments").children("w:comment"))
        if (id.text() == comment.attribute("w:id").value())
            texts.push_back(comment);
    if (texts.empty())
        throw std::invalid_argument("the document has no such comment");
    std::vector<pugi::xml_node> marks;
    for (const Story::Mark& mark : fMain->marks)
        if (mark.id == id)
            marks.push_back(
                std::strcmp(mark.kind, "w:commentReference") == 0 ? referenceGoing(mark.node) : mark.node);
    removeJoining(marks);

    const std::string partName = storyPartName({ StoryType::Comments, id });
    const std::string relsName = relsNameOf(partName);
    // The pictures the comment's text holds, with their relationships.
    std::vector<std::string> ids;
    for (const pugi::xml_node comment : texts)
        for (const pugi::xpath_node blip : comment.select_nodes(".//*[@r:embed]"))
            ids.emplace_back(blip.node().attribute("r:embed").value());
    for (const pugi::xml_node comment : texts)
        removeNode(comment);
    fPackage.markChanged(partName);
    dropUnnamedRelationships(partName, ids);

    const bool partEmpty = !part.child("w:comments").child("w:comment");
    // Relationships of a part that goes go with their part.
    if (partEmpty && fPackage.hasEntry(relsName))
        fPackage.removeEntry(relsName);
    if (partEmpty) {
        // A comments part left empty goes, with its relationship and content type.
        const std::string mainRelsName = relsNameOf(fPackage.mainPartName());
        pugi::xml_document* mainRels = fPackage.xmlPart(mainRelsName);
        const std::string target = partName.substr(folderOf(fPackage.mainPartName()).size());
        if (mainRels)
            if (const pugi::xml_node rel
                = mainRels->child("Relationships")
                      .find_child_by_attribute("Relationship", "Target", target.c_str())) {
                removeNode(rel);
                fPackage.markChanged(mainRelsName);
            }
        fPackage.removeEntry(partName);
        if (pugi::xml_document* types = fPackage.xmlPart("[Content_Types].xml")) {
            if (const pugi::xml_node override = overrideOf(*types, partName))
                removeNode(override);
            fPackage.markChanged("[Content_Types].xml");
        }
    }
    fSaved = false;
    index();
}

} // namespace platform::office
