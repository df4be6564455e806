#pragma once

// The stories of a WordDocument as the document keeps them, shared by its code files.
#include "platform/office/docx/WordDocument.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

} // namespace platform::office
