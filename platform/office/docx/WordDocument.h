#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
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
//
// Each comment's text and each footnote is a story of its own, counted the same way from 0. Marks
// that hold no text (a comment's range marks and its reference, the runs of a field) take no
// position: a field stands at the position of what follows it.
enum class StoryType { Main = 1, Footnotes = 2, Comments = 4 };

// The id of a comment, its marks or a footnote as the file writes it (w:id). Ids are compared as
// written, never as numbers, so that an id of any size or sign names what it names ("99999999999"
// is no int, "-1" and "007" are what other writers may write).
class WordId {
public:
    WordId() = default;
    WordId(int number)
        : fText(std::to_string(number))
    {
    }
    explicit WordId(std::string written)
        : fText(std::move(written))
    {
    }
    const std::string& text() const { return fText; }
    bool operator==(const WordId&) const = default;

private:
    std::string fText = "0";
};

// A story: the main text, or the footnote or comment of that id.
struct StoryId {
    StoryType type = StoryType::Main;
    WordId id;
    bool operator==(const StoryId&) const = default;
};

// A comment of the main story: its id, the scope it comments [start, end) and its author.
struct WordComment {
    WordId id;
    int start = 0;
    int end = 0;
    QString author;
};

// A field of a story; begin is the run of its begin mark, which identifies it while it stands.
struct WordField {
    pugi::xml_node begin;
    int position = 0;
    // The field's instruction as written, without the blank in front of it ("ADDIN ...").
    QString code;
    QString data;
    // Add-in fields are type 81; any other field is reported as -1.
    int type = -1;
};

// The document's code stands in a file per concept: WordDocument.cpp (opening, saving, whether
// it changed), WordStories.cpp (stories as pieces, their text by position), WordTextEditing.cpp
// (the selection and edits of text), WordComments.cpp, WordFields.cpp, WordPictures.cpp,
// WordParts.cpp (the package's parts and relationships as edits leave them) and WordXml.cpp (runs,
// texts and paragraphs as the edits cut and join them), WordProtection.cpp (what the author's
// protection allows).
// How the document's author protected it (w:documentProtection of its settings, enforced): read
// only, open to comments alone, to tracked changes (of which comments are a part) or to form
// fields.
enum class WordProtection { None, ReadOnly, Comments, TrackedChanges, Forms };

class WordDocument {
public:
    static constexpr char16_t kParagraphEnd = u'\r';
    static constexpr char16_t kLineBreak = u'\v';
    static constexpr char16_t kPageBreak = u'\f';
    static constexpr char16_t kPicture = u'/';

    // Throws DocxError (see DocxPackage), also for a damaged part the document reads after the main
    // one (its relationships, comments, footnotes, content types): all are read here. The file is
    // only read.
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
    QString selectionText() const { return text(fSelectionStory, fSelectionStart, fSelectionEnd); }

    // Replaces [start, end) with text, which may hold no paragraph end, break or tab: new text takes
    // the look of the text before it. A range over paragraph ends joins those paragraphs; the last
    // paragraph end is never removed. Throws std::invalid_argument for such text or a range that
    // would join paragraphs of different tables or cells.
    void setText(int start, int end, const QString& text);
    // Replaces the selection (in its story) and leaves an insertion point after the new text.
    void typeText(const QString& text);

    // The same over any story; setText in a footnote or comment also takes paragraph ends (CR, LF
    // or CR LF each make one). Throw std::invalid_argument for a story the document does not have.
    bool hasStory(StoryId story) const;
    int storyLength(StoryId story) const;
    QString text(StoryId story, int start, int end) const;
    void setText(StoryId story, int start, int end, const QString& text);
    // The footnotes of the document, in their part's order (separators left out).
    std::vector<WordId> footnoteIds() const;
    StoryId selectionStory() const { return fSelectionStory; }
    // A selection inside any story (clamped to it); throws std::invalid_argument for a missing one.
    void setSelection(StoryId story, int start, int end);

    // Comments in the order of their scopes in the main story. The list stands until the document
    // changes.
    const std::vector<WordComment>& comments() const;
    // A new comment on [start, end) of the main story with an empty text (made with the comments
    // part, its relationship and content type when the document has none); returns its id, a
    // number no comment or mark of the document is written with. Runs cut by the scope are split,
    // both halves keeping their look.
    int addComment(int start, int end, const QString& author);
    // Removes the comment's marks (its range marks and its reference, never the text standing
    // beside them in their runs), its text (every text written with its id) and what that holds
    // (pictures included); joins the runs its scope split; drops a relationships part left empty
    // and the comments part once it holds no comment. Throws std::invalid_argument for an id the
    // comments part does not hold.
    void deleteComment(const WordId& id);

    // The fields standing in [start, end] of a story, in story order.
    std::vector<WordField> fields(StoryId story, int start, int end) const;
    // Only their begin runs, which is cheap where the fields carry much data.
    std::vector<pugi::xml_node> fieldBegins(StoryId story, int start, int end) const;
    // One field of a story by its begin run; none when it no longer stands there.
    std::optional<WordField> field(StoryId story, pugi::xml_node begin) const;
    // A new add-in field at position, in front of anything standing there: its instruction is
    // " ADDIN " and code, its data held Base64-encoded in the begin mark. Gives its begin run.
    pugi::xml_node addAddInField(StoryId story, int position, const QString& code);
    void setFieldData(pugi::xml_node begin, const QString& data);
    bool fieldShowsCode(pugi::xml_node begin) const;
    void setFieldShowsCode(pugi::xml_node begin, bool shows);
    void deleteField(pugi::xml_node begin);
    // An inline picture of a PNG file at position (in front of anything standing there), stored
    // in the package's media and related from the story's part. Throws DocxError for a file that
    // cannot be read or is no PNG picture.
    void addPicture(StoryId story, int position, const QString& file);

    // The protection the document's author enforced. An edit it does not allow throws
    // DocxProtectedError and changes nothing: comments (added, deleted, their text, fields and
    // pictures) only where comments are open, every other story only without protection. The
    // changes are not tracked, so a document open to tracked changes takes only comments.
    WordProtection protection() const { return fProtection; }
    bool allowsEditsOf(StoryType story) const;

    // False once the text was changed and until it was saved.
    bool saved() const { return fSaved; }
    // Grows with every change of the text of the main story or of a comment (a comment added or
    // deleted too); saving, the selection and a field's data leave it as it is. A view showing the
    // text and the comments keeps what it showed while it stays the same.
    quint64 textRevision() const { return fTextRevision; }
    // Writes the file through a temporary file and a rename when anything was changed; an
    // unchanged document is not written at all (its file stays byte for byte as it was). Throws
    // DocxError; the file then keeps what it held and the document stays unsaved.
    void save();
    // Writes the document to path, changed or not, which is its file from now on (its full name).
    void saveAs(const QString& path);
    // Another program wrote or removed the file since it was read or last written here.
    bool changedOnDisk() const { return fPackage.changedOnDisk(); }

private:
    struct Atom;
    struct Story;
    void index();
    Story story(StoryId id) const;
    // The story to read: the main story as indexed (never copied, as it may be long), else another
    // indexed into made.
    const Story& readStory(StoryId id, Story& made) const;
    pugi::xml_node storyRoot(StoryId id) const;
    // The comments' and footnotes' texts by id (the first of an id counts), made on first use and
    // until their part changes: a story is looked up once per comment a view lists.
    const std::map<std::string, pugi::xml_node>& storyRoots(StoryType type) const;
    void indexStory(Story& story) const;
    void setTextIn(Story& story, int start, int end, const QString& text);
    void insertAt(Story& story, int position, const QString& text);
    void removeRange(Story& story, int start, int end);
    void splitParagraph(Story& story, int position);
    // Where content put at a position goes (the parent and the node it goes before, none for the
    // parent's end), splitting the run that stands there; in front of fields standing there or not.
    std::pair<pugi::xml_node, pugi::xml_node> pointBefore(Story& story, int position, bool inFrontOfFields);
    std::pair<pugi::xml_node, pugi::xml_node> pointAfter(Story& story, int position);
    void reindex(Story& story);
    pugi::xml_document& commentsPart(bool make);
    std::string storyPartName(StoryId id) const;
    static std::string addRelationship(pugi::xml_document& rels, const char* type, const std::string& target);
    // Whether the entry is still in use: named by a relationship of any part of the package, or a
    // part of the package's own structure (the main part, the content types, relationships).
    bool relatedElsewhere(const std::string& entry);
    void touch(pugi::xml_node node);
    // The entry of the part a node stands in; empty for a node of no part the document edits.
    std::string partNameOf(pugi::xml_node node) const;
    // After the nodes that named them went from the part: each relationship of rids that nothing
    // left in the part names goes, and its target with it unless another relationship names it;
    // the part's relationships go once none is left.
    void dropUnnamedRelationships(const std::string& partName, const std::vector<std::string>& rids);
    // The document's text changed (not yet saved).
    void textChanged();
    static WordField describe(pugi::xml_node begin, int position);
    WordProtection readProtection() const;
    // Throws DocxProtectedError unless the protection allows edits of the story.
    void refuseIfProtected(StoryType story) const;
    // The story the part holding node belongs to.
    StoryType storyTypeOf(pugi::xml_node node) const;

    mutable DocxPackage fPackage;
    std::unique_ptr<Story> fMain;
    std::map<const void*, bool> fShowCodes;
    // The comments as last listed; none once the document changed.
    mutable std::optional<std::vector<WordComment>> fComments;
    mutable std::map<StoryType, std::map<std::string, pugi::xml_node>> fStoryRoots;
    quint64 fTextRevision = 0;
    StoryId fSelectionStory;
    int fSelectionStart = 0;
    int fSelectionEnd = 0;
    bool fSaved = true;
    WordProtection fProtection = WordProtection::None;
};

} // namespace platform::office
