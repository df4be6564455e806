#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/office/docx/DocxPackage.h"

namespace platform::office {

// A word-processor document over a .docx file: the main story's text in the positions the word
// processor's object model counts, the selection, edits of ranges, and saving.
//
// Positions: every UTF-16 unit of text counts one, and so do a tab ('\t'), a line break ('\v'),
// a page break ('\f'), a picture ('/') and a paragraph end ('\r'); the last paragraph's end is the
// last position of the story. Text boxes, headers, footnotes and comments are other stories and
// count nothing here; deleted revisions and field codes are not part of the text either. The
// paragraphs of table cells count as paragraphs; the end marks of cells and rows are not kept.
class WordDocument {
public:
    static constexpr char16_t kParagraphEnd = u'\r';
    static constexpr char16_t kLineBreak = u'\v';
    static constexpr char16_t kPageBreak = u'\f';
    static constexpr char16_t kPicture = u'/';

    // Throws DocxError (see DocxPackage); the file is only read.
    explicit WordDocument(const QString& path);
    ~WordDocument();

    const QString& fullName() const;
    // The whole main story, and a part of it ([start, end) clamped to the story).
    QString text() const;
    QString text(int start, int end) const;
    int storyLength() const;

    int selectionStart() const { return fSelectionStart; }
    int selectionEnd() const { return fSelectionEnd; }
    // Clamped to the story; an end before the start is moved to the start.
    void setSelection(int start, int end);
    QString selectionText() const { return text(fSelectionStart, fSelectionEnd); }

    // Replaces [start, end) with text, which may hold no paragraph end, break or tab: new text takes
    // the look of the text before it. A range over paragraph ends joins those paragraphs; the last
    // paragraph end is never removed. Throws std::invalid_argument for such text or a range that
    // would join paragraphs of different tables or cells.
    void setText(int start, int end, const QString& text);
    // Replaces the selection and leaves an insertion point after the new text.
    void typeText(const QString& text);

    // False once the text was changed and until it was saved.
    bool saved() const { return fSaved; }
    // Writes the file through a temporary file and a rename when anything was changed; an
    // unchanged document is not written at all (its file stays byte for byte as it was). Throws
    // DocxError; the file then keeps what it held and the document stays unsaved.
    void save();

private:
    struct Atom;
    void index();
    void insertAt(int position, const QString& text);
    void removeRange(int start, int end);

    DocxPackage fPackage;
    std::vector<Atom> fAtoms;
    int fSelectionStart = 0;
    int fSelectionEnd = 0;
    bool fSaved = true;
};

} // namespace platform::office
