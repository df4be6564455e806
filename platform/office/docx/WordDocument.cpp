#include "platform/office/docx/WordDocument.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform::office {

// One position of the main story: its character and the node it stands for (the w:t element of a
// text character, with the character's UTF-16 offset in it; the element of a tab, break or
// picture; the paragraph of a paragraph end).
struct WordDocument::Atom {
    char16_t ch;
    pugi::xml_node node;
    int offset;
    pugi::xml_node paragraph;

    bool isText() const { return std::strcmp(node.name(), "w:t") == 0; }
};

namespace {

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
{
    index();
}

WordDocument::~WordDocument() = default;

const QString& WordDocument::fullName() const
{
    return fPackage.path();
}

void WordDocument::index()
{
    fAtoms.clear();
    auto walk = [this](auto& self, pugi::xml_node node, pugi::xml_node paragraph) -> void {
        if (node.type() != pugi::node_element || holdsNoText(node))
            return;
        if (named(node, "w:p")) {
            for (const pugi::xml_node child : node.children())
                self(self, child, node);
            fAtoms.push_back({ kParagraphEnd, node, 0, node });
        } else if (named(node, "w:t")) {
            const QString text = textOf(node);
            for (int i = 0; i < text.size(); ++i)
                fAtoms.push_back({ text[i].unicode(), node, i, paragraph });
        } else if (named(node, "w:tab") && paragraph) {
            fAtoms.push_back({ u'\t', node, 0, paragraph });
        } else if (named(node, "w:br")) {
            const bool page = std::strcmp(node.attribute("w:type").value(), "page") == 0;
            fAtoms.push_back({ page ? kPageBreak : kLineBreak, node, 0, paragraph });
        } else if (named(node, "w:cr")) {
            fAtoms.push_back({ kLineBreak, node, 0, paragraph });
        } else if (named(node, "w:drawing") || named(node, "w:pict") || named(node, "w:object")
            || named(node, "mc:AlternateContent")) {
            // A picture is one position whatever it holds (its alternatives, a text box).
            fAtoms.push_back({ kPicture, node, 0, paragraph });
        } else {
            for (const pugi::xml_node child : node.children())
                self(self, child, paragraph);
        }
    };
    walk(walk, fPackage.mainPart().child("w:document").child("w:body"), pugi::xml_node());
    if (fAtoms.empty())
        throw DocxError(fPackage.path().toStdString() + ": the document body holds no paragraph");
    setSelection(fSelectionStart, fSelectionEnd);
}

int WordDocument::storyLength() const
{
    return int(fAtoms.size());
}

QString WordDocument::text() const
{
    return text(0, storyLength());
}

QString WordDocument::text(int start, int end) const
{
    start = std::clamp(start, 0, storyLength());
    end = std::clamp(end, start, storyLength());
    QString result;
    result.reserve(end - start);
    for (int i = start; i < end; ++i)
        result.append(QChar(fAtoms[size_t(i)].ch));
    return result;
}

void WordDocument::setSelection(int start, int end)
{
    fSelectionStart = std::clamp(start, 0, storyLength());
    fSelectionEnd = std::clamp(end, fSelectionStart, storyLength());
}

void WordDocument::setText(int start, int end, const QString& text)
{
    for (const QChar c : text)
        if (c == QChar(kParagraphEnd) || c == QChar(kLineBreak) || c == QChar(kPageBreak) || c == u'\t'
            || c == u'\n')
            throw std::invalid_argument("only plain text can be put into a range");
    start = std::clamp(start, 0, storyLength() - 1);
    end = std::clamp(end, start, storyLength() - 1); // the last paragraph end stays
    if (start == end && text.isEmpty())
        return;

    // Every join is checked before the tree is touched, so a refused edit changes nothing.
    for (int i = start; i < end; ++i) {
        const Atom& atom = fAtoms[size_t(i)];
        if (atom.ch == kParagraphEnd && atom.node == atom.paragraph
            && nextElement(atom.paragraph) != fAtoms[size_t(i) + 1].paragraph)
            throw std::invalid_argument("the range joins paragraphs of different tables or cells");
    }
    // Replaced text takes the look of its first character, as typing over a selection does.
    if (start < end && fAtoms[size_t(start)].isText()) {
        insertAt(start, text);
        index();
        removeRange(start + int(text.size()), end + int(text.size()));
    } else {
        removeRange(start, end);
        insertAt(start, text);
        index();
    }
}

void WordDocument::removeRange(int start, int end)
{
    // From the end backwards, so that the nodes and offsets of earlier positions stay as indexed.
    for (int i = end - 1; i >= start;) {
        const Atom& atom = fAtoms[size_t(i)];
        if (atom.isText()) {
            int first = i;
            while (first > start && fAtoms[size_t(first) - 1].node == atom.node)
                --first;
            QString value = textOf(atom.node);
            value.remove(fAtoms[size_t(first)].offset, i - first + 1);
            setTextOf(atom.node, value);
            i = first - 1;
            continue;
        }
        if (atom.ch == kParagraphEnd && atom.node == atom.paragraph) {
            pugi::xml_node joined = atom.paragraph;
            const pugi::xml_node next = fAtoms[size_t(i) + 1].paragraph;
            for (pugi::xml_node child = next.first_child(); child;) {
                const pugi::xml_node following = child.next_sibling();
                if (!named(child, "w:pPr"))
                    joined.append_move(child);
                child = following;
            }
            next.parent().remove_child(next);
        } else {
            atom.node.parent().remove_child(atom.node);
        }
        --i;
    }
    fSaved = false;
    index();
}

void WordDocument::insertAt(int position, const QString& text)
{
    if (text.isEmpty())
        return;
    fSaved = false;
    const Atom& at = fAtoms[size_t(position)];
    if (at.isText()) {
        setTextOf(at.node, textOf(at.node).insert(at.offset, text));
        return;
    }
    if (position > 0 && fAtoms[size_t(position) - 1].isText()
        && fAtoms[size_t(position) - 1].paragraph == at.paragraph) {
        const Atom& before = fAtoms[size_t(position) - 1];
        setTextOf(before.node, textOf(before.node).insert(before.offset + 1, text));
        return;
    }
    // A run of its own, looking like the run it stands before (or, at a paragraph end, the last
    // run of the paragraph).
    pugi::xml_node paragraph = at.paragraph;
    const pugi::xml_node anchor = at.ch == kParagraphEnd ? pugi::xml_node() : enclosingRun(at.node);
    const pugi::xml_node model = anchor ? anchor : paragraph.last_child();
    pugi::xml_node run
        = anchor ? anchor.parent().insert_child_before("w:r", anchor) : paragraph.append_child("w:r");
    if (named(model, "w:r") && model.child("w:rPr"))
        run.append_copy(model.child("w:rPr"));
    setTextOf(run.append_child("w:t"), text);
}

void WordDocument::typeText(const QString& text)
{
    const int start = std::clamp(fSelectionStart, 0, storyLength() - 1);
    setText(start, fSelectionEnd, text);
    setSelection(start + int(text.size()), start + int(text.size()));
}

void WordDocument::save()
{
    if (fSaved)
        return;
    fPackage.write(fPackage.path());
    fSaved = true;
}

} // namespace platform::office
