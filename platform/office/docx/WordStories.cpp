/*
 * Turns the XML trees of the body, the comments and the footnotes into lists of pieces with text
 * positions, and reads text back through those lists. indexStory does the walk. index runs it for
 * the main story, whose list stays in fMain, while story builds the list of a comment or footnote
 * anew at each call, from roots that storyRoots caches. A list describes the tree as it was when
 * walked, so after an edit reindex must run before positions are used again.
 */
#include "platform/office/docx/WordStory.h"

#include "platform/office/docx/WordParts.h"
#include "platform/office/docx/WordXml.h"

#include <algorithm>
#include <cstring>

namespace platform::office {

using namespace wordxml;

namespace {

// Parts of a paragraph that hold no text of the story: properties, deleted revisions, field codes.
bool holdsNoText(pugi::xml_node node)
{
    static const char* const kSkipped[] = { "w:pPr", "w:rPr", "w:sectPr", "w:del", "w:delText", "w:instrText",
        "w:tblPr", "w:tblGrid", "w:trPr", "w:tcPr", "w:moveFrom", "w:footnoteReference", "w:endnoteReference",
        "w:commentReference" };
    return std::any_of(
        std::begin(kSkipped), std::end(kSkipped), [&](const char* name) { return named(node, name); });
}

} // namespace

// Walks the tree in document order and gives each piece the running position. A paragraph with the
// text "ab", a tab and the text "c" becomes pieces starting at 0, 2 and 3, with the paragraph end
// at 4, so its length is 5.
void WordDocument::indexStory(Story& story) const
{
    story.atoms.clear();
    story.fields.clear();
    story.marks.clear();
    std::vector<Atom>& atoms = story.atoms;
    int position = 0;
    auto add = [&](char16_t ch, pugi::xml_node node, pugi::xml_node paragraph, int length) {
        atoms.push_back({ ch, node, 0, paragraph, position, length });
        position += length;
    };
    // The tree is walked with a stack of our own: a crafted file nests elements deeper than any
    // thread's stack would take in calls.
    struct Level {
        pugi::xml_node next; // the child to visit next
        pugi::xml_node paragraph;
        bool endsParagraph;
    };
    std::vector<Level> levels;
    auto visit = [&](pugi::xml_node node, pugi::xml_node paragraph) {
        if (node.type() != pugi::node_element)
            return;
        // Tested before holdsNoText, whose list also names w:commentReference and would drop the
        // mark. A mark takes up no position: it records that of the next piece.
        if (named(node, "w:commentRangeStart") || named(node, "w:commentRangeEnd")
            || named(node, "w:commentReference")) {
            // The kind is a pointer to the name held in the tree, not a copy, so a mark must not
            // outlive its node.
            story.marks.push_back({ WordId(node.attribute("w:id").value()), node.name(), node, position });
            return;
        }
        if (holdsNoText(node))
            return;
        if (named(node, "w:p")) {
            levels.push_back({ node.first_child(), node, true });
        } else if (named(node, "w:t")) {
            // An empty w:t makes no piece. Each piece is thus at least one position long and the
            // starts strictly rise, which the binary search in pieceAt depends on.
            if (const int length = int(textOf(node).size()); length > 0)
                add(0, node, paragraph, length);
        } else if (named(node, "w:fldChar")) {
            // Just the begin mark is noted. The field's code is skipped as w:instrText, while its
            // result is indexed like other text.
            if (std::strcmp(node.attribute("w:fldCharType").value(), "begin") == 0)
                story.fields.emplace_back(enclosingRun(node), position);
        } else if (named(node, "w:tab") && paragraph) {
            add(u'\t', node, paragraph, 1);
        } else if (named(node, "w:br")) {
            // A missing w:type reads as an empty string, so a plain w:br, like any type other than
            // "page", counts as a line break.
            const bool page = std::strcmp(node.attribute("w:type").value(), "page") == 0;
            add(page ? kPageBreak : kLineBreak, node, paragraph, 1);
        } else if (named(node, "w:cr")) {
            add(kLineBreak, node, paragraph, 1);
        } else if (named(node, "w:drawing") || named(node, "w:pict") || named(node, "w:object")
            || named(node, "mc:AlternateContent")) {
            // A picture is one position whatever it holds (its alternatives, a text box).
            add(kPicture, node, paragraph, 1);
        } else {
            // Containers such as runs, tables and hyperlinks are entered with the paragraph they
            // stand in.
            levels.push_back({ node.first_child(), paragraph, false });
        }
    };
    if (story.id.type == StoryType::Main)
        visit(story.root, pugi::xml_node());
    else
        levels.push_back({ story.root.first_child(), pugi::xml_node(), false });
    while (!levels.empty()) {
        Level& level = levels.back();
        // The paragraph end is added once the children are used up, so it follows the paragraph's
        // content.
        if (!level.next) {
            if (level.endsParagraph)
                add(kParagraphEnd, level.paragraph, level.paragraph, 1);
            levels.pop_back();
            continue;
        }
        // Both handles are copied and the level is moved on first, because a push in visit can
        // reallocate the vector and leave level dangling.
        const pugi::xml_node node = level.next;
        const pugi::xml_node paragraph = level.paragraph;
        level.next = node.next_sibling();
        visit(node, paragraph); // may grow levels, so level is not used after this
    }
}

// Rebuilds the main list and drops what was derived from the old tree. The caches go first,
// because hasStory below looks through the story roots and must not find nodes of a comment or
// footnote that has been removed.
void WordDocument::index()
{
    fComments.reset();
    fStoryRoots.clear();
    ++fTextRevision;
    indexStory(*fMain);
    if (fMain->atoms.empty())
        throw DocxError(fPackage.path().toStdString() + ": the document body holds no paragraph");
    // Setting the selection again clamps it to the new length. If its story is gone, it collapses
    // to the old start position in the main story.
    if (hasStory(fSelectionStory))
        setSelection(fSelectionStory, fSelectionStart, fSelectionEnd);
    else
        setSelection(StoryId(), fSelectionStart, fSelectionStart);
}

// Finds the part through the main part's relationships, reading Target as relative to the main
// part's folder. Gives an empty name when there is no such relationship, and callers treat that as
// a story type without entries.
std::string WordDocument::storyPartName(StoryId id) const
{
    const char* type = id.type == StoryType::Comments ? kCommentsType : kFootnotesType;
    pugi::xml_document* rels = fPackage.xmlPart(relsNameOf(fPackage.mainPartName()));
    if (!rels)
        return {};
    for (const pugi::xml_node rel : rels->child("Relationships").children("Relationship"))
        if (std::strcmp(rel.attribute("Type").value(), type) == 0)
            return folderOf(fPackage.mainPartName()) + rel.attribute("Target").value();
    return {};
}

// Fills the map of a type on first use. A missing part leaves an empty map, which is held as well,
// so the lookup is not repeated until the cache is cleared. If two items share an id, emplace
// keeps the first.
const std::map<std::string, pugi::xml_node>& WordDocument::storyRoots(StoryType type) const
{
    if (const auto held = fStoryRoots.find(type); held != fStoryRoots.end())
        return held->second;
    std::map<std::string, pugi::xml_node> roots;
    const std::string name = storyPartName({ type, {} });
    if (pugi::xml_document* part = name.empty() ? nullptr : fPackage.xmlPart(name)) {
        const char* container = type == StoryType::Comments ? "w:comments" : "w:footnotes";
        const char* item = type == StoryType::Comments ? "w:comment" : "w:footnote";
        for (const pugi::xml_node node : part->child(container).children(item))
            roots.emplace(node.attribute("w:id").value(), node);
    }
    return fStoryRoots[type] = std::move(roots);
}

pugi::xml_node WordDocument::storyRoot(StoryId id) const
{
    if (id.type == StoryType::Main)
        return fMain->root;
    const auto& roots = storyRoots(id.type);
    const auto found = roots.find(id.id.text());
    return found == roots.end() ? pugi::xml_node() : found->second;
}

// Main gives a copy of the held list; another story is indexed on the spot. Throws
// std::invalid_argument when the id has no root.
WordDocument::Story WordDocument::story(StoryId id) const
{
    if (id.type == StoryType::Main)
        return *fMain;
    Story made;
    made.id = id;
    made.root = storyRoot(id);
    if (!made.root)
        throw std::invalid_argument("the document has no such story");
    indexStory(made);
    // The paragraph is added to the tree itself, even when the caller just reads. Its piece takes
    // the default start 0 and length 1, so the story's length is 1 and length - 1 is a valid
    // position for the editing code.
    if (made.atoms.empty()) { // a story holds at least its paragraph end
        const pugi::xml_node paragraph = made.root.append_child("w:p");
        made.atoms.push_back({ kParagraphEnd, paragraph, 0, paragraph });
    }
    return made;
}

// The result refers either to fMain or to made, so made must live as long as the reference is
// used.
const WordDocument::Story& WordDocument::readStory(StoryId id, Story& made) const
{
    if (id.type == StoryType::Main)
        return *fMain;
    made = story(id);
    return made;
}

// For the main story it is fMain that gets rebuilt, not the argument, so callers must pass *fMain
// and not a copy from story. In either case references to single atoms are void afterwards.
void WordDocument::reindex(Story& story)
{
    if (story.id.type == StoryType::Main)
        index();
    else
        story = this->story(story.id);
}

bool WordDocument::hasStory(StoryId id) const
{
    return id.type == StoryType::Main || storyRoot(id);
}

// Notes with another w:type, such as the separator lines Word keeps in the same part, are left
// out.
std::vector<WordId> WordDocument::footnoteIds() const
{
    std::vector<WordId> ids;
    const std::string name = storyPartName({ StoryType::Footnotes, 0 });
    if (pugi::xml_document* part = name.empty() ? nullptr : fPackage.xmlPart(name))
        for (const pugi::xml_node note : part->child("w:footnotes").children("w:footnote"))
            if (!note.attribute("w:type") || std::strcmp(note.attribute("w:type").value(), "normal") == 0)
                ids.emplace_back(note.attribute("w:id").value());
    return ids;
}

int WordDocument::storyLength() const
{
    return fMain->length();
}

int WordDocument::storyLength(StoryId id) const
{
    Story made;
    return readStory(id, made).length();
}

QString WordDocument::text() const
{
    return text(0, storyLength());
}

QString WordDocument::text(int start, int end) const
{
    return text(StoryId(), start, end);
}

// Gives the text of [start, end), with one character for each tab, break, picture or paragraph
// end, so the result is end - start units long. With "Hello" and its paragraph end, text(id, 3, 9)
// clamps the end to 6 and gives "lo" and the paragraph end character.
QString WordDocument::text(StoryId id, int start, int end) const
{
    Story made;
    const Story& read = readStory(id, made);
    const int length = read.length();
    // start is clamped first because it is the lower bound for end: a reversed range becomes empty
    // instead of failing.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    QString result;
    result.reserve(end - start);
    if (start == end)
        return result;
    for (std::size_t i = read.pieceAt(start); i < read.atoms.size() && read.atoms[i].start < end; ++i) {
        const Atom& piece = read.atoms[i];
        if (!piece.isText()) {
            result.append(QChar(piece.ch));
            continue;
        }
        const int from = std::max(start, piece.start) - piece.start;
        const int to = std::min(end, piece.start + piece.length) - piece.start;
        const QString text = textOf(piece.node);
        result.append(QStringView(text).mid(from, to - from));
    }
    return result;
}

} // namespace platform::office
