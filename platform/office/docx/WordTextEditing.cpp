/*
 * Edits the text of stories by finding the nodes behind positions in the index, changing those
 * nodes and indexing again. setText checks the text and hands ranges to setTextIn, which combines
 * removeRange and insertAt; setText for a comment or footnote also calls splitParagraph for each
 * paragraph end in the text. removeRange and splitParagraph reindex before they return, but
 * insertAt, pointBefore and pointAfter leave the index stale, so their caller must reindex before
 * using another position.
 */
#include "platform/office/docx/WordStory.h"

#include "platform/office/docx/WordXml.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace platform::office {

using namespace wordxml;

void WordDocument::setSelection(int start, int end)
{
    setSelection(StoryId(), start, end);
}

// The length is read before the fields are set, so an unknown story throws and leaves the
// selection as it was. An end before the start collapses onto the start: in a story of length 6,
// (8, 2) becomes (6, 6).
void WordDocument::setSelection(StoryId id, int start, int end)
{
    const int length = id.type == StoryType::Main ? storyLength() : storyLength(id);
    fSelectionStory = id;
    fSelectionStart = std::clamp(start, 0, length);
    fSelectionEnd = std::clamp(end, fSelectionStart, length);
}

// Text for the main story may hold no tabs, breaks or paragraph ends. The whole text is checked
// before the first edit, so a refusal leaves the tree alone.
void WordDocument::setText(int start, int end, const QString& text)
{
    refuseIfProtected(StoryType::Main);
    for (const QChar c : text)
        if (c == QChar(kParagraphEnd) || c == QChar(kLineBreak) || c == QChar(kPageBreak) || c == u'\t'
            || c == u'\n')
            throw std::invalid_argument("only plain text can be put into a range");
    setTextIn(*fMain, start, end, text);
}

void WordDocument::setText(StoryId id, int start, int end, const QString& text)
{
    refuseIfProtected(id.type);
    if (id.type == StoryType::Main)
        return setText(start, end, text);
    Story edited = story(id);
    fPackage.markChanged(storyPartName(id));
    const int length = edited.length();
    // The story's last paragraph end stays outside the range. story() gives at least one position,
    // so length - 1 is never negative.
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
    // Added even when empty, so there is always at least one piece. "Tellora\r\n" gives "Tellora"
    // and an empty piece, which makes two paragraphs, the second without text.
    pieces.append(piece);
    for (const QString& p : pieces)
        for (const QChar c : p)
            if (c == QChar(kLineBreak) || c == QChar(kPageBreak) || c == u'\t')
                throw std::invalid_argument("only plain text and paragraph ends can be put into a range");
    if (start < end)
        setTextIn(edited, start, end, QString());
    // Each piece after the first begins with a paragraph split. Putting "ab\r\ncd" at 0 inserts
    // "ab" (position 2), splits there and steps over the new paragraph end (3), then inserts "cd"
    // (5).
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

// Replaces [start, end) within one story. For the main story the argument must be *fMain itself,
// since reindex refreshes that object.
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
            // Removing a paragraph end pulls the next paragraph into this one, which works just
            // for direct neighbours. Reading atoms[i + 1] is in bounds because the range stops
            // before the story's last position.
            const Atom& atom = atoms[i];
            if (atom.ch == kParagraphEnd && atom.node == atom.paragraph
                && nextElement(atom.paragraph) != atoms[i + 1].paragraph)
                throw std::invalid_argument("the range joins paragraphs of different tables or cells");
        }
    // Replaced text takes the look of its first character, as typing over a selection does.
    if (start < end && story.at(start).isText()) {
        // Inserting first lets the new text land in the w:t of the first replaced character. To
        // replace 6 to 11 of "Hello world" with "all", the text becomes "Hello allworld", and then
        // 9 to 14 is removed. The reindex between the two is needed because removeRange works on
        // the shifted positions.
        insertAt(story, start, text);
        reindex(story);
        removeRange(story, start + int(text.size()), end + int(text.size()));
    } else {
        // Here the range is empty or starts with something other than text. removeRange reindexes,
        // so start is valid again for insertAt.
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
        // The loop condition has already stepped i down, so the first piece seen is the one
        // holding end - 1. For an empty range i starts at 0 and the body never runs.
        const Atom& atom = atoms[i];
        if (atom.isText()) {
            // Limits the range to this piece. For "world" at 6 and a range from 8 to 20, from is 2
            // and to is 5, which leaves "wo".
            const int from = std::max(start, atom.start) - atom.start;
            const int to = std::min(end, atom.start + atom.length) - atom.start;
            QString value = textOf(atom.node);
            value.remove(from, to - from);
            if (value.isEmpty())
                removeFromRun(atom.node);
            else
                setTextOf(atom.node, value);
        } else if (atom.ch == kParagraphEnd && atom.node == atom.paragraph) {
            // The earlier paragraph keeps its own w:pPr and that of the next one is lost. Whatever
            // the range covers in the next paragraph is already gone, since later pieces were
            // handled first.
            absorb(atom.paragraph, atoms[i + 1].paragraph, "w:pPr");
        } else {
            // A picture removed takes its part with it when nothing else shows it.
            for (const pugi::xpath_node named : atom.node.select_nodes("descendant-or-self::*[@r:embed]")) {
                // The name must be asked for while the node is still in the tree. Once is enough,
                // as a story lies in a single part.
                if (partName.empty())
                    partName = partNameOf(atom.node);
                rids.emplace_back(named.node().attribute("r:embed").value());
            }
            removeFromRun(atom.node);
        }
    }
    // Done after the loop, when the removed pictures have left the tree and can no longer name
    // these ids.
    if (!rids.empty())
        dropUnnamedRelationships(partName, rids);
    textChanged();
    reindex(story);
}

// Tries three places in turn: the text standing at the position, the end of the text just before
// it in the same paragraph, and a new run. The position must lie within the story, and the caller
// reindexes.
void WordDocument::insertAt(Story& story, int position, const QString& text)
{
    if (text.isEmpty())
        return;
    textChanged();
    const Atom at = story.at(position);
    // A field beginning here shares its position with the piece after it. Inserting into that
    // piece would put the text behind the field's begin, so the text goes in front of the field
    // instead.
    const bool fieldStandsHere = std::any_of(story.fields.begin(), story.fields.end(),
        [&](const auto& field) { return field.second == position; });
    if (at.isText() && !fieldStandsHere) {
        setTextOf(at.node, textOf(at.node).insert(at.offset, text));
        return;
    }
    if (position > 0) {
        const Atom before = story.at(position - 1);
        if (before.isText() && before.paragraph == at.paragraph) {
            // before is the last unit of its piece, so offset + 1 is the end of that text.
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
    // The properties are copied before w:t is added because w:rPr has to be the first child of a
    // run.
    if (named(model, "w:r") && model.child("w:rPr"))
        run.append_copy(model.child("w:rPr"));
    setTextOf(run.append_child("w:t"), text);
}

// Gives the parent and the node to insert before; an empty second node means the end of the
// parent. Finding the point can cut a text and split a run, so the index may be stale even if
// nothing is inserted.
std::pair<pugi::xml_node, pugi::xml_node> WordDocument::pointBefore(
    Story& story, int position, bool inFrontOfFields)
{
    // Fields are listed in document order, so the first match lies in front of the others that
    // begin at this position.
    if (inFrontOfFields)
        for (const auto& [begin, at] : story.fields)
            if (at == position)
                return { begin.parent(), begin };
    const Atom atom = story.at(position);
    if (atom.ch == kParagraphEnd && atom.node == atom.paragraph)
        return { atom.paragraph, {} };
    pugi::xml_node element = atom.node;
    // At offset 0 the element already starts at the position. Skipping the cut there also keeps to
    // cutText's rule that both halves hold text.
    if (atom.isText() && atom.offset > 0)
        element = cutText(element, atom.offset);
    const Point point = splitRunBefore(element);
    return { point.parent, point.before };
}

std::pair<pugi::xml_node, pugi::xml_node> WordDocument::pointAfter(Story& story, int position)
{
    const Atom atom = story.at(position);
    if (atom.ch == kParagraphEnd && atom.node == atom.paragraph) {
        // The point after a paragraph end lies in the next paragraph, behind fields that begin
        // there, since false skips the search for them.
        if (position + 1 < story.length())
            return pointBefore(story, position + 1, false);
        return { atom.paragraph, {} };
    }
    // Cuts only inside a text: with 5 units, offset 1 cuts at 2, while offset 4 is the last unit
    // and falls through to the code below.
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
    // Nothing follows in the run, so the point is behind the whole run and no empty run is split
    // off.
    if (!next)
        return { run.parent(), run.next_sibling() };
    const Point point = splitRunBefore(next);
    return { point.parent, point.before };
}

// Moves what stands from position onwards into a new paragraph with copies of the attributes and
// w:pPr. The new paragraph end takes the given position and the moved content starts one further
// on. At a paragraph end there is nothing to move, and the new paragraph is empty.
void WordDocument::splitParagraph(Story& story, int position)
{
    const pugi::xml_node paragraph = story.at(position).paragraph;
    const auto [parent, before] = pointBefore(story, position, true);
    // The point may lie deeper, as in a hyperlink, so it is raised to the paragraph's own child,
    // which is what can be moved.
    pugi::xml_node moved = before;
    while (moved && moved.parent() != paragraph)
        moved = moved.parent();
    pugi::xml_node next = paragraph.parent().insert_child_after("w:p", paragraph);
    for (const pugi::xml_attribute attribute : paragraph.attributes())
        next.append_attribute(attribute.name()) = attribute.value();
    if (paragraph.child("w:pPr"))
        next.append_copy(paragraph.child("w:pPr"));
    while (moved) {
        // Read before the move, after which the node's siblings are those in the new paragraph.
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
    // A selection may reach the story's full length, but typing has to stay in front of the last
    // paragraph end. The bounds are kept in locals because an edit of the main story resets the
    // selection through index.
    const int start = std::clamp(fSelectionStart, 0, before - 1);
    const int end = std::clamp(fSelectionEnd, start, before - 1);
    setText(fSelectionStory, start, end, text);
    // The caret follows from the change in length, not from text.size(), since CR LF is two units
    // but one position. Typing "all" over 6 to 11 of "Hello world" takes the length from 12 to 10,
    // so the caret is at 6 + 5 - 2 = 9.
    const int after = start + (end - start) + (storyLength(fSelectionStory) - before);
    setSelection(fSelectionStory, after, after);
}

} // namespace platform::office
