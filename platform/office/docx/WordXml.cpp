/*
 * Changes runs, texts and paragraphs directly on pugixml nodes, without knowing about story
 * positions. cutText and splitRunBefore open a place for new content by dividing a text and then
 * its run; joinRuns and removeJoining close such gaps again by merging runs that look alike.
 * absorb is the shared step that moves one node's content into another. These functions move and
 * delete nodes, so indexes built earlier no longer match the tree.
 */
#include "platform/office/docx/WordXml.h"

#include "platform/office/docx/DocxPackage.h"

#include <cstring>
#include <sstream>
#include <unordered_set>

namespace platform::office::wordxml {

namespace {

// An empty node prints nothing, so two runs without w:rPr compare as equal in joinRuns.
std::string xmlOf(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

} // namespace

bool named(pugi::xml_node node, const char* name)
{
    return std::strcmp(node.name(), name) == 0;
}

QString textOf(pugi::xml_node t)
{
    return QString::fromUtf8(t.text().get());
}

// Sets xml:space whether or not the text has blanks at its ends, but leaves an attribute that is
// already there. Compare setCutText, which also removes it.
void setTextOf(pugi::xml_node t, const QString& text)
{
    t.text().set(text.toUtf8().constData());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

// The node itself counts if it is a run. Gives an empty node when no run is found up to the root.
pugi::xml_node enclosingRun(pugi::xml_node node)
{
    while (node && !named(node, "w:r"))
        node = node.parent();
    return node;
}

void removeFromRun(pugi::xml_node node)
{
    // Looked up first, because a removed node can no longer lead to its parent.
    const pugi::xml_node run = enclosingRun(node.parent());
    removeNode(node);
    if (!run)
        return;
    // Any element besides w:rPr, such as a tab or a field mark, keeps the run; white space between
    // elements does not.
    for (const pugi::xml_node child : run.children())
        if (child.type() == pugi::node_element && !named(child, "w:rPr"))
            return;
    removeNode(run);
}

void setCutText(pugi::xml_node t, const QString& text)
{
    t.text().set(text.toUtf8().constData());
    // Cutting "Hello world" at 6 gives "Hello ", which needs the attribute, and "world", which
    // drops the one copied from the original.
    const bool edges = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    if (edges && !t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
    else if (!edges)
        t.remove_attribute("xml:space");
}

Point toPoint(const std::pair<pugi::xml_node, pugi::xml_node>& point)
{
    return { point.first, point.second };
}

// element must lie below the run and not be the run itself, since the climb looks for a direct
// child of the run.
Point splitRunBefore(pugi::xml_node element)
{
    const pugi::xml_node run = enclosingRun(element);
    if (!run)
        return { element.parent(), element };
    pugi::xml_node child = element;
    while (child.parent() != run)
        child = child.parent();
    // If just properties stand before the child, the run already starts with it and is not split,
    // so no empty run is left on the left.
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
    // With "a", a tab and "b" in the run and the tab as element, "a" stays and the tab and "b"
    // move to the new run.
    for (pugi::xml_node node = child; node;) {
        const pugi::xml_node following = node.next_sibling();
        right.append_move(node);
        node = following;
    }
    return { right.parent(), right };
}

pugi::xml_node cutText(pugi::xml_node t, int offset)
{
    const QString all = textOf(t);
    // The copy carries the attributes along and stands in the same run; splitting the run is left
    // to splitRunBefore.
    const pugi::xml_node second = t.parent().insert_copy_after(t, t);
    setCutText(t, all.left(offset));
    setCutText(second, all.mid(offset));
    return second;
}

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

void joinRuns(pugi::xml_node left, pugi::xml_node right)
{
    if (!left || !right || !named(left, "w:r") || !named(right, "w:r"))
        return;
    if (xmlOf(left.child("w:rPr")) != xmlOf(right.child("w:rPr")))
        return;
    // Attributes are compared pairwise in order. The loop runs until both lists end, so a surplus
    // attribute on either side also prevents the join.
    for (pugi::xml_attribute a = left.first_attribute(), b = right.first_attribute(); a || b;
         a = a.next_attribute(), b = b.next_attribute())
        if (!a || !b || std::strcmp(a.name(), b.name()) != 0 || std::strcmp(a.value(), b.value()) != 0)
            return;
    // Remembered before absorb, as afterwards the last child of left is one that came from the
    // right. "Hel" and "lo" meet at this seam and become "Hello".
    const pugi::xml_node junction = left.last_child();
    absorb(left, right, "w:rPr");
    const pugi::xml_node after = junction ? junction.next_sibling() : pugi::xml_node();
    if (junction && after && named(junction, "w:t") && named(after, "w:t")) {
        setCutText(junction, textOf(junction) + textOf(after));
        removeNode(after);
    }
}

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
        // The climb ends at a listed ancestor, which makes the node redundant, or at one already
        // known to lie outside. The path is kept only in the second case or when the root is
        // reached.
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
        // Finds the nearest left neighbour that stays, while the nodes are still linked. For
        // siblings A, X, Y, B with X and Y going, both lead to A, which is listed once and later
        // joined with B.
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

// Skips white space and comments between elements, so setTextIn sees two paragraphs as neighbours
// even in indented XML. Empty when no element follows.
pugi::xml_node nextElement(pugi::xml_node node)
{
    node = node.next_sibling();
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

} // namespace platform::office::wordxml
