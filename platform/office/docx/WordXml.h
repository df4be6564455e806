#pragma once

// The XML of a word-processor part as the document edits it: runs, their texts, paragraphs, and
// where new content goes. Shared by the document's code files.
#include <QString>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

namespace platform::office::wordxml {

bool named(pugi::xml_node node, const char* name);
QString textOf(pugi::xml_node t);
void setTextOf(pugi::xml_node t, const QString& text);
pugi::xml_node enclosingRun(pugi::xml_node node);

// Removes node from its run, and the run too when nothing but its properties is left in it: text
// deleted leaves no empty runs behind, which would pile up with every rewrite of the same text.
void removeFromRun(pugi::xml_node node);

// Text cut or joined by the system: blanks at either end need xml:space, as they do when the word
// processors write a run.
void setCutText(pugi::xml_node t, const QString& text);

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

Point toPoint(const std::pair<pugi::xml_node, pugi::xml_node>& point);

// Splits the run holding element so that element is the first content of a run; gives where
// content goes before it.
Point splitRunBefore(pugi::xml_node element);

// Cuts a text element in two at offset (0 < offset < its length); gives the second half.
pugi::xml_node cutText(pugi::xml_node t, int offset);

// Moves what follows into the end of into, all but its properties, and removes the emptied node:
// two paragraphs or two runs become one.
void absorb(pugi::xml_node into, pugi::xml_node from, const char* properties);

// Two neighbouring runs that look alike (as the halves of a split run do) become one again, their
// neighbouring texts one text.
void joinRuns(pugi::xml_node left, pugi::xml_node right);

// Removes nodes (in document order) and joins the runs that stood on either side of each. All go
// before any join: a join takes the run on its right into the one on its left, and that right run
// may be the next node to go (a comment's end mark and its reference run stand side by side).
void removeJoining(const std::vector<pugi::xml_node>& marked);

pugi::xml_node nextElement(pugi::xml_node node);

} // namespace platform::office::wordxml
