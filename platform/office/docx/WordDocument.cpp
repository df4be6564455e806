#include "platform/office/docx/WordDocument.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace platform::office {

// A piece of a story and the node it stands for: the text of one w:t element, as many positions
// as it has UTF-16 units, or one position that is a tab, a break or a picture (its element) or a
// paragraph end (its paragraph). A story is kept as its pieces, never a position each: one
// paragraph may hold millions of characters.
//
// Story::at gives one position as a piece of its own: offset is then the UTF-16 unit of the text
// that stands there.
struct WordDocument::Atom {
    char16_t ch; // a tab, a break, a picture or a paragraph end; 0 for text
    pugi::xml_node node;
    int offset;
    pugi::xml_node paragraph;
    int start = 0; // the story's position of the piece's first unit
    int length = 1;

    bool isText() const { return std::strcmp(node.name(), "w:t") == 0; }
};

struct WordDocument::Story {
    StoryId id;
    pugi::xml_node root;
    // In story order, each piece starting where the one before it ends.
    std::vector<Atom> atoms;

    int length() const { return atoms.empty() ? 0 : atoms.back().start + atoms.back().length; }
    // The index of the piece that holds a position of the story (0 <= position < length()).
    std::size_t pieceAt(int position) const
    {
        const auto after = std::upper_bound(
            atoms.begin(), atoms.end(), position, [](int at, const Atom& piece) { return at < piece.start; });
        return std::size_t(after - atoms.begin()) - 1;
    }
    // What stands at a position of the story.
    Atom at(int position) const
    {
        Atom atom = atoms[pieceAt(position)];
        if (atom.isText())
            atom.offset = position - atom.start;
        return atom;
    }
    // The begin runs of the story's fields with the position each stands at.
    std::vector<std::pair<pugi::xml_node, int>> fields;
    // Comment marks of the main story: range start and end, and the reference.
    struct Mark {
        WordId id;
        const char* kind;
        pugi::xml_node node;
        int position;
    };
    std::vector<Mark> marks;
};

namespace {

constexpr int kAddInFieldType = 81;
const char* const kCommentsType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
const char* const kFootnotesType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
const char* const kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char* const kCommentsContentType
    = "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
const char* const kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";

bool named(pugi::xml_node node, const char* name)
{
    return std::strcmp(node.name(), name) == 0;
}

// Parts of a paragraph that hold no text of the story: properties, deleted revisions, field codes.
bool holdsNoText(pugi::xml_node node)
{
    static const char* const kSkipped[] = { "w:pPr", "w:rPr", "w:sectPr", "w:del", "w:delText", "w:instrText",
        "w:tblPr", "w:tblGrid", "w:trPr", "w:tcPr", "w:moveFrom", "w:footnoteReference", "w:endnoteReference",
        "w:commentReference" };
    return std::any_of(
        std::begin(kSkipped), std::end(kSkipped), [&](const char* name) { return named(node, name); });
}

QString textOf(pugi::xml_node t)
{
    return QString::fromUtf8(t.text().get());
}

void setTextOf(pugi::xml_node t, const QString& text)
{
    t.text().set(text.toUtf8().constData());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

pugi::xml_node enclosingRun(pugi::xml_node node)
{
    while (node && !named(node, "w:r"))
        node = node.parent();
    return node;
}

// Removes node from its run, and the run too when nothing but its properties is left in it: text
// deleted leaves no empty runs behind, which would pile up with every rewrite of the same text.
void removeFromRun(pugi::xml_node node)
{
    const pugi::xml_node run = enclosingRun(node.parent());
    removeNode(node);
    if (!run)
        return;
    for (const pugi::xml_node child : run.children())
        if (child.type() == pugi::node_element && !named(child, "w:rPr"))
            return;
    removeNode(run);
}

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

// Text cut or joined by the system: blanks at either end need xml:space, as they do when the word
// processors write a run.
void setCutText(pugi::xml_node t, const QString& text)
{
    t.text().set(text.toUtf8().constData());
    const bool edges = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    if (edges && !t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
    else if (!edges)
        t.remove_attribute("xml:space");
}

std::string folderOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string relsNameOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    return folder + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

// The content type the package gives one part by its name ("word/comments.xml"); part names
// match ignoring case.
pugi::xml_node overrideOf(const pugi::xml_document& types, const std::string& part)
{
    const QString name = QString::fromStdString("/" + part);
    for (const pugi::xml_node written : types.child("Types").children("Override"))
        if (QString::fromUtf8(written.attribute("PartName").value()).compare(name, Qt::CaseInsensitive) == 0)
            return written;
    return {};
}

// Where new content goes: before a node of parent, or at its end when before is empty.
struct Point {
    pugi::xml_node parent;
    pugi::xml_node before;

    pugi::xml_node insert(const char* name) const
    {
        pugi::xml_node into = parent;
        return before ? into.insert_child_before(name, before) : into.append_child(name);
    }
};

Point toPoint(const std::pair<pugi::xml_node, pugi::xml_node>& point)
{
    return { point.first, point.second };
}

// Splits the run holding element so that element is the first content of a run; gives where
// content goes before it.
Point splitRunBefore(pugi::xml_node element)
{
    const pugi::xml_node run = enclosingRun(element);
    if (!run)
        return { element.parent(), element };
    pugi::xml_node child = element;
    while (child.parent() != run)
        child = child.parent();
    bool first = true;
    for (pugi::xml_node node = run.first_child(); node != child; node = node.next_sibling())
        if (node.type() == pugi::node_element && !named(node, "w:rPr"))
            first = false;
    if (first)
        return { run.parent(), run };
    pugi::xml_node right = run.parent().insert_child_after("w:r", run);
    for (const pugi::xml_attribute attribute : run.attributes())
        right.append_attribute(attribute.name()) = attribute.value();
    if (run.child("w:rPr"))
        right.append_copy(run.child("w:rPr"));
    for (pugi::xml_node node = child; node;) {
        const pugi::xml_node following = node.next_sibling();
        right.append_move(node);
        node = following;
    }
    return { right.parent(), right };
}

// Cuts a text element in two at offset (0 < offset < its length); gives the second half.
pugi::xml_node cutText(pugi::xml_node t, int offset)
{
    const QString all = textOf(t);
    const pugi::xml_node second = t.parent().insert_copy_after(t, t);
    setCutText(t, all.left(offset));
    setCutText(second, all.mid(offset));
    return second;
}

std::string xmlOf(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Moves what follows into the end of into, all but its properties, and removes the emptied node:
// two paragraphs or two runs become one.
void absorb(pugi::xml_node into, pugi::xml_node from, const char* properties)
{
    for (pugi::xml_node child = from.first_child(); child;) {
        const pugi::xml_node following = child.next_sibling();
        if (!named(child, properties))
            into.append_move(child);
        child = following;
    }
    removeNode(from);
}

// Two neighbouring runs that look alike (as the halves of a split run do) become one again, their
// neighbouring texts one text.
void joinRuns(pugi::xml_node left, pugi::xml_node right)
{
    if (!left || !right || !named(left, "w:r") || !named(right, "w:r"))
        return;
    if (xmlOf(left.child("w:rPr")) != xmlOf(right.child("w:rPr")))
        return;
    for (pugi::xml_attribute a = left.first_attribute(), b = right.first_attribute(); a || b;
         a = a.next_attribute(), b = b.next_attribute())
        if (!a || !b || std::strcmp(a.name(), b.name()) != 0 || std::strcmp(a.value(), b.value()) != 0)
            return;
    const pugi::xml_node junction = left.last_child();
    absorb(left, right, "w:rPr");
    const pugi::xml_node after = junction ? junction.next_sibling() : pugi::xml_node();
    if (junction && after && named(junction, "w:t") && named(after, "w:t")) {
        setCutText(junction, textOf(junction) + textOf(after));
        removeNode(after);
    }
}

// Removes nodes (in document order) and joins the runs that stood on either side of each. All go
// before any join: a join takes the run on its right into the one on its left, and that right run
// may be the next node to go (a comment's end mark and its reference run stand side by side).
void removeJoining(const std::vector<pugi::xml_node>& marked)
{
    // A node named twice, or inside another that goes, goes with that one. The ancestors found
    // outside every named node are kept, so that each is looked at once however deep the tree.
    std::unordered_set<const void*> listed;
    for (const pugi::xml_node node : marked)
        listed.insert(node.internal_object());
    std::vector<pugi::xml_node> nodes;
    std::unordered_set<const void*> going;
    std::unordered_set<const void*> outside;
    for (const pugi::xml_node node : marked) {
        bool inside = going.count(node.internal_object()) > 0;
        std::vector<const void*> path;
        for (pugi::xml_node up = node.parent(); up && !inside && !outside.count(up.internal_object());
             up = up.parent()) {
            inside = listed.count(up.internal_object()) > 0;
            path.push_back(up.internal_object());
        }
        if (!inside) {
            outside.insert(path.begin(), path.end());
            nodes.push_back(node);
            going.insert(node.internal_object());
        }
    }
    std::vector<pugi::xml_node> lefts;
    std::unordered_set<const void*> joining;
    for (const pugi::xml_node node : nodes) {
        pugi::xml_node left = node.previous_sibling();
        while (left && going.count(left.internal_object()))
            left = left.previous_sibling();
        if (left && joining.insert(left.internal_object()).second)
            lefts.push_back(left);
    }
    for (const pugi::xml_node node : nodes)
        removeNode(node);
    // From the last junction back: a join only removes what stands right of its left run, so
    // every earlier left run still stands.
    for (auto left = lefts.rbegin(); left != lefts.rend(); ++left)
        joinRuns(*left, left->next_sibling());
}

// A relationship to something outside the package (a linked picture) names no entry.
bool isExternal(pugi::xml_node rel)
{
    return std::strcmp(rel.attribute("TargetMode").value(), "External") == 0;
}

pugi::xml_node nextElement(pugi::xml_node node)
{
    node = node.next_sibling();
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

} // namespace

WordDocument::WordDocument(const QString& path)
    : fPackage(path)
    , fMain(std::make_unique<Story>())
{
    fMain->root = fPackage.mainPart().child("w:document").child("w:body");
    // Every part the document reads later is read now: a damaged one, or one that takes the
    // document past what it may cost, is refused at opening, while the file is only read, rather
    // than failing a view or an edit long after.
    for (const StoryType type : { StoryType::Comments, StoryType::Footnotes })
        if (const std::string name = storyPartName({ type, {} }); !name.empty() && fPackage.xmlPart(name))
            fPackage.xmlPart(relsNameOf(name));
    fPackage.xmlPart("[Content_Types].xml");
    index();
}

WordDocument::~WordDocument() = default;

const QString& WordDocument::fullName() const
{
    return fPackage.path();
}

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
        if (named(node, "w:commentRangeStart") || named(node, "w:commentRangeEnd")
            || named(node, "w:commentReference")) {
            story.marks.push_back({ WordId(node.attribute("w:id").value()), node.name(), node, position });
            return;
        }
        if (holdsNoText(node))
            return;
        if (named(node, "w:p")) {
            levels.push_back({ node.first_child(), node, true });
        } else if (named(node, "w:t")) {
            if (const int length = int(textOf(node).size()); length > 0)
                add(0, node, paragraph, length);
        } else if (named(node, "w:fldChar")) {
            if (std::strcmp(node.attribute("w:fldCharType").value(), "begin") == 0)
                story.fields.emplace_back(enclosingRun(node), position);
        } else if (named(node, "w:tab") && paragraph) {
            add(u'\t', node, paragraph, 1);
        } else if (named(node, "w:br")) {
            const bool page = std::strcmp(node.attribute("w:type").value(), "page") == 0;
            add(page ? kPageBreak : kLineBreak, node, paragraph, 1);
        } else if (named(node, "w:cr")) {
            add(kLineBreak, node, paragraph, 1);
        } else if (named(node, "w:drawing") || named(node, "w:pict") || named(node, "w:object")
            || named(node, "mc:AlternateContent")) {
            // A picture is one position whatever it holds (its alternatives, a text box).
            add(kPicture, node, paragraph, 1);
        } else {
            levels.push_back({ node.first_child(), paragraph, false });
        }
    };
    if (story.id.type == StoryType::Main)
        visit(story.root, pugi::xml_node());
    else
        levels.push_back({ story.root.first_child(), pugi::xml_node(), false });
    while (!levels.empty()) {
        Level& level = levels.back();
        if (!level.next) {
            if (level.endsParagraph)
                add(kParagraphEnd, level.paragraph, level.paragraph, 1);
            levels.pop_back();
            continue;
        }
        const pugi::xml_node node = level.next;
        const pugi::xml_node paragraph = level.paragraph;
        level.next = node.next_sibling();
        visit(node, paragraph); // may grow levels, so level is not used after this
    }
}

void WordDocument::index()
{
    fComments.reset();
    fStoryRoots.clear();
    ++fTextRevision;
    indexStory(*fMain);
    if (fMain->atoms.empty())
        throw DocxError(fPackage.path().toStdString() + ": the document body holds no paragraph");
    if (hasStory(fSelectionStory))
        setSelection(fSelectionStory, fSelectionStart, fSelectionEnd);
    else
        setSelection(StoryId(), fSelectionStart, fSelectionStart);
}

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
    if (made.atoms.empty()) { // a story holds at least its paragraph end
        const pugi::xml_node paragraph = made.root.append_child("w:p");
        made.atoms.push_back({ kParagraphEnd, paragraph, 0, paragraph });
    }
    return made;
}

const WordDocument::Story& WordDocument::readStory(StoryId id, Story& made) const
{
    if (id.type == StoryType::Main)
        return *fMain;
    made = story(id);
    return made;
}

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

QString WordDocument::text(StoryId id, int start, int end) const
{
    Story made;
    const Story& read = readStory(id, made);
    const int length = read.length();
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

void WordDocument::setSelection(int start, int end)
{
    setSelection(StoryId(), start, end);
}

void WordDocument::setSelection(StoryId id, int start, int end)
{
    const int length = id.type == StoryType::Main ? storyLength() : storyLength(id);
    fSelectionStory = id;
    fSelectionStart = std::clamp(start, 0, length);
    fSelectionEnd = std::clamp(end, fSelectionStart, length);
}

void WordDocument::setText(int start, int end, const QString& text)
{
    for (const QChar c : text)
        if (c == QChar(kParagraphEnd) || c == QChar(kLineBreak) || c == QChar(kPageBreak) || c == u'\t'
            || c == u'\n')
            throw std::invalid_argument("only plain text can be put into a range");
    setTextIn(*fMain, start, end, text);
}

void WordDocument::setText(StoryId id, int start, int end, const QString& text)
{
    if (id.type == StoryType::Main)
        return setText(start, end, text);
    Story edited = story(id);
    fPackage.markChanged(storyPartName(id));
    const int length = edited.length();
    start = std::clamp(start, 0, length - 1);
    end = std::clamp(end, start, length - 1);
    // Paragraph ends in the text become paragraphs of the story; CR LF is one paragraph end.
    QStringList pieces;
    QString piece;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            pieces.append(piece);
            piece.clear();
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            piece.append(text[i]);
        }
    }
    pieces.append(piece);
    for (const QString& p : pieces)
        for (const QChar c : p)
            if (c == QChar(kLineBreak) || c == QChar(kPageBreak) || c == u'\t')
                throw std::invalid_argument("only plain text and paragraph ends can be put into a range");
    if (start < end)
        setTextIn(edited, start, end, QString());
    int position = start;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            splitParagraph(edited, position);
            ++position;
        }
        if (!pieces[i].isEmpty()) {
            insertAt(edited, position, pieces[i]);
            reindex(edited);
            position += int(pieces[i].size());
        }
    }
    textChanged();
}

void WordDocument::setTextIn(Story& story, int start, int end, const QString& text)
{
    const std::vector<Atom>& atoms = story.atoms;
    const int length = story.length();
    start = std::clamp(start, 0, length - 1);
    end = std::clamp(end, start, length - 1); // the last paragraph end stays
    if (start == end && text.isEmpty())
        return;

    // Every join is checked before the tree is touched, so a refused edit changes nothing.
    if (start < end)
        for (std::size_t i = story.pieceAt(start); i < atoms.size() && atoms[i].start < end; ++i) {
            const Atom& atom = atoms[i];
            if (atom.ch == kParagraphEnd && atom.node == atom.paragraph
                && nextElement(atom.paragraph) != atoms[i + 1].paragraph)
                throw std::invalid_argument("the range joins paragraphs of different tables or cells");
        }
    // Replaced text takes the look of its first character, as typing over a selection does.
    if (start < end && story.at(start).isText()) {
        insertAt(story, start, text);
        reindex(story);
        removeRange(story, start + int(text.size()), end + int(text.size()));
    } else {
        removeRange(story, start, end);
        insertAt(story, start, text);
        reindex(story);
    }
}

void WordDocument::removeRange(Story& story, int start, int end)
{
    const std::vector<Atom>& atoms = story.atoms;
    std::string partName;
    std::vector<std::string> rids;
    // From the end backwards, so that the nodes and offsets of earlier positions stay as indexed.
    for (std::size_t i = start < end ? story.pieceAt(end - 1) + 1 : 0;
         i-- > 0 && atoms[i].start + atoms[i].length > start;) {
        const Atom& atom = atoms[i];
        if (atom.isText()) {
            const int from = std::max(start, atom.start) - atom.start;
            const int to = std::min(end, atom.start + atom.length) - atom.start;
            QString value = textOf(atom.node);
            value.remove(from, to - from);
            if (value.isEmpty())
                removeFromRun(atom.node);
            else
                setTextOf(atom.node, value);
        } else if (atom.ch == kParagraphEnd && atom.node == atom.paragraph) {
            absorb(atom.paragraph, atoms[i + 1].paragraph, "w:pPr");
        } else {
            // A picture removed takes its part with it when nothing else shows it.
            for (const pugi::xpath_node named : atom.node.select_nodes("descendant-or-self::*[@r:embed]")) {
                if (partName.empty())
                    partName = partNameOf(atom.node);
                rids.emplace_back(named.node().attribute("r:embed").value());
            }
            removeFromRun(atom.node);
        }
    }
    if (!rids.empty())
        dropUnnamedRelationships(partName, rids);
    textChanged();
    reindex(story);
}

void WordDocument::insertAt(Story& story, int position, const QString& text)
{
    if (text.isEmpty())
        return;
    textChanged();
    const Atom at = story.at(position);
    const bool fieldStandsHere = std::any_of(story.fields.begin(), story.fields.end(),
        [&](const auto& field) { return field.second == position; });
    if (at.isText() && !fieldStandsHere) {
        setTextOf(at.node, textOf(at.node).insert(at.offset, text));
        return;
    }
    if (position > 0) {
        const Atom before = story.at(position - 1);
        if (before.isText() && before.paragraph == at.paragraph) {
            setTextOf(before.node, textOf(before.node).insert(before.offset + 1, text));
            return;
        }
    }
    // A run of its own, looking like the run it stands before (or, at a paragraph end, the last
    // run of the paragraph).
    pugi::xml_node paragraph = at.paragraph;
    const pugi::xml_node anchor = at.ch == kParagraphEnd ? pugi::xml_node() : enclosingRun(at.node);
    const pugi::xml_node model = anchor ? anchor : paragraph.last_child();
    const Point point = fieldStandsHere ? toPoint(pointBefore(story, position, true))
        : anchor                        ? Point { anchor.parent(), anchor }
                                        : Point { paragraph, {} };
    pugi::xml_node run = point.insert("w:r");
    if (named(model, "w:r") && model.child("w:rPr"))
        run.append_copy(model.child("w:rPr"));
    setTextOf(run.append_child("w:t"), text);
}

std::pair<pugi::xml_node, pugi::xml_node> WordDocument::pointBefore(
    Story& story, int position, bool inFrontOfFields)
{
    if (inFrontOfFields)
        for (const auto& [begin, at] : story.fields)
            if (at == position)
                return { begin.parent(), begin };
    const Atom atom = story.at(position);
    if (atom.ch == kParagraphEnd && atom.node == atom.paragraph)
        return { atom.paragraph, {} };
    pugi::xml_node element = atom.node;
    if (atom.isText() && atom.offset > 0)
        element = cutText(element, atom.offset);
    const Point point = splitRunBefore(element);
    return { point.parent, point.before };
}

std::pair<pugi::xml_node, pugi::xml_node> WordDocument::pointAfter(Story& story, int position)
{
    const Atom atom = story.at(position);
    if (atom.ch == kParagraphEnd && atom.node == atom.paragraph) {
        if (position + 1 < story.length())
            return pointBefore(story, position + 1, false);
        return { atom.paragraph, {} };
    }
    if (atom.isText() && atom.offset + 1 < atom.length) {
        const Point point = splitRunBefore(cutText(atom.node, atom.offset + 1));
        return { point.parent, point.before };
    }
    const pugi::xml_node run = enclosingRun(atom.node);
    if (!run)
        return { atom.node.parent(), atom.node.next_sibling() };
    pugi::xml_node child = atom.node;
    while (child.parent() != run)
        child = child.parent();
    pugi::xml_node next = child.next_sibling();
    while (next && next.type() != pugi::node_element)
        next = next.next_sibling();
    if (!next)
        return { run.parent(), run.next_sibling() };
    const Point point = splitRunBefore(next);
    return { point.parent, point.before };
}

void WordDocument::splitParagraph(Story& story, int position)
{
    const pugi::xml_node paragraph = story.at(position).paragraph;
    const auto [parent, before] = pointBefore(story, position, true);
    pugi::xml_node moved = before;
    while (moved && moved.parent() != paragraph)
        moved = moved.parent();
    pugi::xml_node next = paragraph.parent().insert_child_after("w:p", paragraph);
    for (const pugi::xml_attribute attribute : paragraph.attributes())
        next.append_attribute(attribute.name()) = attribute.value();
    if (paragraph.child("w:pPr"))
        next.append_copy(paragraph.child("w:pPr"));
    while (moved) {
        const pugi::xml_node following = moved.next_sibling();
        next.append_move(moved);
        moved = following;
    }
    textChanged();
    reindex(story);
}

void WordDocument::typeText(const QString& text)
{
    const int before = storyLength(fSelectionStory);
    const int start = std::clamp(fSelectionStart, 0, before - 1);
    const int end = std::clamp(fSelectionEnd, start, before - 1);
    setText(fSelectionStory, start, end, text);
    const int after = start + (end - start) + (storyLength(fSelectionStory) - before);
    setSelection(fSelectionStory, after, after);
}

void WordDocument::save()
{
    if (fSaved)
        return;
    fPackage.write(fPackage.path());
    fSaved = true;
}

void WordDocument::saveAs(const QString& path)
{
    fPackage.saveAs(path);
    fSaved = true;
}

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
            return std::strchr(attribute.name(), ':') && rid == attribute.value();
        };
        bool stillNamed = false;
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
        const std::string target = resolveTarget(partName, rel.attribute("Target").value());
        removeNode(rel);
        changed = true;
        if (!external && !relatedElsewhere(target))
            fPackage.removeEntry(target);
    }
    if (!changed)
        return;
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

WordField WordDocument::describe(pugi::xml_node begin, int position)
{
    WordField field;
    field.begin = begin;
    field.position = position;
    QString code;
    int depth = 0;
    for (pugi::xml_node run = begin.next_sibling(); run; run = run.next_sibling()) {
        const char* kind = run.child("w:fldChar").attribute("w:fldCharType").value();
        if (std::strcmp(kind, "begin") == 0)
            ++depth;
        else if (std::strcmp(kind, "end") == 0 && depth > 0)
            --depth;
        else if (*kind && depth == 0)
            break;
        if (depth == 0)
            for (const pugi::xml_node instruction : run.children("w:instrText"))
                code += textOf(instruction);
    }
    while (code.startsWith(u' '))
        code.remove(0, 1);
    field.code = code;
    field.data = QString::fromUtf8(
        QByteArray::fromBase64(QByteArray(begin.child("w:fldChar").child("w:fldData").text().get())));
    const QString keyword = code.section(u' ', 0, 0, QString::SectionSkipEmpty);
    field.type = keyword.compare(QLatin1String("ADDIN"), Qt::CaseInsensitive) == 0 ? kAddInFieldType : -1;
    return field;
}

std::vector<WordField> WordDocument::fields(StoryId id, int start, int end) const
{
    Story made;
    const Story& read = readStory(id, made);
    std::vector<WordField> found;
    for (const auto& [begin, position] : read.fields)
        if (position >= start && position <= end)
            found.push_back(describe(begin, position));
    return found;
}

std::vector<pugi::xml_node> WordDocument::fieldBegins(StoryId id, int start, int end) const
{
    Story made;
    const Story& read = readStory(id, made);
    std::vector<pugi::xml_node> found;
    for (const auto& [begin, position] : read.fields)
        if (position >= start && position <= end)
            found.push_back(begin);
    return found;
}

std::optional<WordField> WordDocument::field(StoryId id, pugi::xml_node begin) const
{
    if (!hasStory(id))
        return std::nullopt;
    // Handles are only compared until the field is found standing, never followed.
    Story made;
    const Story& read = readStory(id, made);
    for (const auto& [standing, position] : read.fields)
        if (standing == begin)
            return describe(begin, position);
    return std::nullopt;
}

pugi::xml_node WordDocument::addAddInField(StoryId id, int position, const QString& code)
{
    Story edited = story(id);
    position = std::clamp(position, 0, edited.length() - 1);
    const Point point = toPoint(pointBefore(edited, position, true));
    auto fieldChar = [&](const char* kind) {
        pugi::xml_node run = point.insert("w:r");
        run.append_child("w:fldChar").append_attribute("w:fldCharType") = kind;
        return run;
    };
    const pugi::xml_node begin = fieldChar("begin");
    pugi::xml_node instruction = point.insert("w:r").append_child("w:instrText");
    setTextOf(instruction, QStringLiteral(" ADDIN ") + code);
    fieldChar("separate");
    fieldChar("end");
    fPackage.markChanged(storyPartName(id));
    fSaved = false;
    if (id.type == StoryType::Main)
        index();
    return begin;
}

void WordDocument::setFieldData(pugi::xml_node begin, const QString& data)
{
    pugi::xml_node mark = begin.child("w:fldChar");
    removeNode(mark.child("w:fldData"));
    if (!data.isEmpty()) {
        pugi::xml_node held = mark.append_child("w:fldData");
        held.append_attribute("xml:space") = "preserve";
        held.text().set(data.toUtf8().toBase64().constData());
    }
    touch(begin);
}

bool WordDocument::fieldShowsCode(pugi::xml_node begin) const
{
    const auto found = fShowCodes.find(begin.internal_object());
    return found != fShowCodes.end() && found->second;
}

void WordDocument::setFieldShowsCode(pugi::xml_node begin, bool shows)
{
    // How a field shows is the view's, not the file's.
    fShowCodes[begin.internal_object()] = shows;
}

void WordDocument::deleteField(pugi::xml_node begin)
{
    pugi::xml_node last = begin;
    int depth = 0;
    for (pugi::xml_node run = begin; run; run = run.next_sibling()) {
        const char* kind = run.child("w:fldChar").attribute("w:fldCharType").value();
        if (std::strcmp(kind, "begin") == 0)
            ++depth;
        else if (std::strcmp(kind, "end") == 0 && --depth == 0) {
            last = run;
            break;
        }
        last = run;
    }
    const pugi::xml_node left = begin.previous_sibling();
    const pugi::xml_node right = last.next_sibling();
    touch(begin);
    fShowCodes.erase(begin.internal_object());
    for (pugi::xml_node run = begin; run;) {
        const pugi::xml_node following = run.next_sibling();
        const bool wasLast = run == last;
        removeNode(run);
        if (wasLast)
            break;
        run = following;
    }
    joinRuns(left, right);
    index();
}

void WordDocument::textChanged()
{
    fSaved = false;
    ++fTextRevision;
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

void WordDocument::addPicture(StoryId id, int position, const QString& file)
{
    QFile picture(file);
    if (!picture.open(QIODevice::ReadOnly))
        throw DocxError(
            file.toStdString() + ": cannot be read (" + picture.errorString().toStdString() + ")");
    const QByteArray bytes = picture.readAll();
    // The size is the PNG header's; other pictures are not taken.
    if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
        throw DocxError(file.toStdString() + ": not a PNG picture");
    auto bigEndian = [&](int at) {
        return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
            | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    };
    const qint64 emuPerPixel = 9525; // at 96 pixels an inch
    const std::string cx = std::to_string(bigEndian(16) * emuPerPixel);
    const std::string cy = std::to_string(bigEndian(20) * emuPerPixel);

    Story edited = story(id);
    position = std::clamp(position, 0, edited.length() - 1);
    const std::string partName = id.type == StoryType::Main ? fPackage.mainPartName() : storyPartName(id);
    const std::string folder = folderOf(partName);
    std::string media;
    for (int n = 1; media.empty() || fPackage.hasEntry(folder + media); ++n)
        media = "media/image" + std::to_string(n) + ".png";
    fPackage.putEntry(folder + media, bytes);
    const std::string relsName = relsNameOf(partName);
    pugi::xml_document* rels = fPackage.xmlPart(relsName);
    if (!rels) {
        rels = &fPackage.newXmlPart(relsName);
        rels->append_child("Relationships").append_attribute("xmlns") = kRelationshipsNamespace;
    }
    const std::string rid = addRelationship(*rels, kImageType, media);
    fPackage.markChanged(relsName);
    if (pugi::xml_document* types = fPackage.xmlPart("[Content_Types].xml")) {
        pugi::xml_node root = types->child("Types");
        bool known = false;
        for (const pugi::xml_node kind : root.children("Default"))
            known = known
                || QString::fromUtf8(kind.attribute("Extension").value())
                        .compare(QLatin1String("png"), Qt::CaseInsensitive)
                    == 0;
        if (!known) {
            pugi::xml_node kind = root.prepend_child("Default");
            kind.append_attribute("Extension") = "png";
            kind.append_attribute("ContentType") = "image/png";
            fPackage.markChanged("[Content_Types].xml");
        }
    }

    int shapeId = 1;
    for (pugi::xml_document* part : { &fPackage.mainPart(), fPackage.xmlPart(partName) })
        if (part)
            for (const pugi::xpath_node shape : part->select_nodes("//wp:docPr"))
                shapeId = std::max(shapeId, shape.node().attribute("id").as_int() + 1);

    const Point point = toPoint(pointBefore(edited, position, true));
    pugi::xml_node inline_ = point.insert("w:r").append_child("w:drawing").append_child("wp:inline");
    inline_.append_attribute("xmlns:wp")
        = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
    for (const char* distance : { "distT", "distB", "distL", "distR" })
        inline_.append_attribute(distance) = "0";
    pugi::xml_node extent = inline_.append_child("wp:extent");
    extent.append_attribute("cx") = cx.c_str();
    extent.append_attribute("cy") = cy.c_str();
    pugi::xml_node properties = inline_.append_child("wp:docPr");
    properties.append_attribute("id") = shapeId;
    properties.append_attribute("name") = ("Picture " + std::to_string(shapeId)).c_str();
    pugi::xml_node graphic = inline_.append_child("a:graphic");
    graphic.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    pugi::xml_node data = graphic.append_child("a:graphicData");
    data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
    pugi::xml_node pic = data.append_child("pic:pic");
    pic.append_attribute("xmlns:pic") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
    pugi::xml_node names = pic.append_child("pic:nvPicPr");
    pugi::xml_node name = names.append_child("pic:cNvPr");
    name.append_attribute("id") = shapeId;
    name.append_attribute("name") = media.c_str();
    names.append_child("pic:cNvPicPr");
    pugi::xml_node fill = pic.append_child("pic:blipFill");
    pugi::xml_node blip = fill.append_child("a:blip");
    blip.append_attribute("xmlns:r") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    blip.append_attribute("r:embed") = rid.c_str();
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node shape = pic.append_child("pic:spPr");
    pugi::xml_node transform = shape.append_child("a:xfrm");
    pugi::xml_node offset = transform.append_child("a:off");
    offset.append_attribute("x") = "0";
    offset.append_attribute("y") = "0";
    pugi::xml_node size = transform.append_child("a:ext");
    size.append_attribute("cx") = cx.c_str();
    size.append_attribute("cy") = cy.c_str();
    pugi::xml_node geometry = shape.append_child("a:prstGeom");
    geometry.append_attribute("prst") = "rect";
    geometry.append_child("a:avLst");
    fPackage.markChanged(partName);
    textChanged();
    if (id.type == StoryType::Main)
        index();
}

} // namespace platform::office
