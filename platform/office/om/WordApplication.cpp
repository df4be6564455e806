/*
 * Presents an office application, its one open document and its command bars as COM objects for
 * add-ins. The application hands out a document or selection object, those lead to ranges,
 * comments and fields, and each such object is made afresh per call around the shared WordDocument
 * plus its own offsets, id or node. Command bars and buttons are kept and handed out again. Apart
 * from the plain refusals, members check their out pointer first, then run their body through
 * member() under the application's FailurePlan and a dotted name. Edits to text, fields, comments
 * or bars end in changed(). The objects hold the application by plain reference, so it must
 * outlive them.
 */
#include "platform/office/om/WordApplication.h"

#include "platform/office/om/ModelMembers.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace platform::office {

using com::bstrFromUtf8;
using com::bstrToUtf8;
using com::callGuarded;
using com::ComPtr;

namespace {

// A stretch of one story, held as two offsets that belong to this object alone. Setters, Collapse
// and replace() keep 0 <= fStart <= fEnd; an edit made through another object does not move these
// offsets. Other models recognise this exact class by dynamic_cast and read its story and offsets
// directly.
class WordRangeModel final : public com::ComObject<IWordRange> {
public:
    WordRangeModel(WordApplication& application, std::shared_ptr<WordDocument> document, int start, int end,
        StoryId story = {})
        : fApplication(application)
        , fDocument(std::move(document))
        , fStory(story)
        , fStart(start)
        , fEnd(end)
    {
        // Callers may pass offsets that do not fit. Comment.Range passes the story length less
        // one, for instance, which would be -1 for a length of 0 and becomes 0 here.
        clamp();
    }

    HRESULT get_Start(LONG* start) override
    {
        if (!start)
            return E_POINTER;
        // The comma expression stores the value and then yields S_OK as the result of the lambda;
        // the other short getters are built the same way.
        return member(fApplication.plan(), "Range.Start", [&] { return *start = fStart, S_OK; });
    }
    HRESULT put_Start(LONG start) override
    {
        return member(fApplication.plan(), "Range.Start", [&] {
            // A start beyond the end drags the end along instead of failing. With 5 to 8 in a
            // story of length 20, a start of 12 gives the empty range 12 to 12, and a start of 50
            // is first 50 to 50 and then clamped to 20 to 20.
            fStart = start;
            fEnd = std::max(fEnd, fStart);
            clamp();
            return S_OK;
        });
    }
    HRESULT get_End(LONG* end) override
    {
        if (!end)
            return E_POINTER;
        return member(fApplication.plan(), "Range.End", [&] { return *end = fEnd, S_OK; });
    }
    HRESULT put_End(LONG end) override
    {
        return member(fApplication.plan(), "Range.End", [&] {
            // Mirror of put_Start: an end before the start pulls the start back. With 5 to 8, an
            // end of 3 gives 3 to 3, and an end of -4 is clamped to 0 to 0.
            fEnd = end;
            fStart = std::min(fStart, fEnd);
            clamp();
            return S_OK;
        });
    }
    HRESULT get_Text(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        // The null check and the clearing of the out pointer come before member(), so a failure
        // inside the body leaves the caller with a null string rather than a stray pointer.
        return member(fApplication.plan(), "Range.Text", [&] {
            // The story may be gone while the range is still held, for example after its comment
            // was deleted, so this is asked on each read.
            if (!fDocument->hasStory(fStory))
                return E_FAIL;
            *text = bstrOf(fDocument->text(fStory, fStart, fEnd));
            return S_OK;
        });
    }
    HRESULT put_Text(BSTR text) override
    {
        // Setting the text and Delete share replace(); Delete is the case with an empty value and
        // leaves the range collapsed at its start.
        return member(fApplication.plan(), "Range.Text", [&] { return replace(qstringOf(text)); });
    }
    HRESULT get_StoryType(LONG* storyType) override
    {
        if (!storyType)
            return E_POINTER;
        return member(
            fApplication.plan(), "Range.StoryType", [&] { return *storyType = LONG(fStory.type), S_OK; });
    }
    HRESULT Collapse(LONG direction) override
    {
        // Only the offsets change, not the document, so changed() is not called. Any direction
        // other than wdCollapseStart collapses to the end.
        return member(fApplication.plan(), "Range.Collapse", [&] {
            if (direction == wdCollapseStart)
                fEnd = fStart;
            else
                fStart = fEnd;
            return S_OK;
        });
    }
    HRESULT Delete() override
    {
        return member(fApplication.plan(), "Range.Delete", [&] { return replace(QString()); });
    }
    // Defined further down, because these two build FieldsModel and InlineShapesModel, whose own
    // methods in turn need this class to be complete.
    HRESULT get_Fields(IWordFields** fields) override;
    HRESULT get_InlineShapes(IWordInlineShapes** shapes) override;

    StoryId story() const { return fStory; }
    int start() const { return fStart; }
    int end() const { return fEnd; }

private:
    // The range then covers the new text (a paragraph end read as one position).
    HRESULT replace(const QString& value)
    {
        if (!fDocument->hasStory(fStory))
            return E_FAIL;
        const int before = fDocument->storyLength(fStory);
        // The last position of the story, its closing paragraph end, is kept out of the
        // replacement even when the range covers it.
        const int end = std::min(fEnd, before - 1);
        try {
            fDocument->setText(fStory, fStart, end, value);
        } catch (const std::invalid_argument&) {
            // The offsets have not been touched yet at this point, so a refused text leaves the
            // range as it was and changed() is not called.
            return E_INVALIDARG;
        }
        // The new end is worked out from the change in story length, not from the length of the
        // value. With a story of 10 and a range of 4 to 10, end is 9; putting in three characters
        // that count as three positions makes the story 8 long, so fEnd becomes 9 + 8 - 10 = 7,
        // which is 4 + 3.
        fEnd = end + fDocument->storyLength(fStory) - before;
        clamp();
        fApplication.changed();
        return S_OK;
    }

    void clamp()
    {
        // A story that is gone counts as length 0, which collapses the range to 0 to 0.
        const int length = fDocument->hasStory(fStory) ? fDocument->storyLength(fStory) : 0;
        // The start has to be settled first, since it is the lower bound for the end; std::clamp
        // needs its lower bound not to exceed the upper one.
        fStart = std::clamp(fStart, 0, length);
        fEnd = std::clamp(fEnd, fStart, length);
    }

    WordApplication& fApplication;
    std::shared_ptr<WordDocument> fDocument;
    StoryId fStory;
    int fStart, fEnd;
};

// A field's instruction as a range: only its Text answers.
class FieldCodeModel final : public com::ComObject<IWordRange> {
public:
    // Keeps a copy of the instruction as it was when Field.Code was asked for; a later change to
    // the field does not show here.
    FieldCodeModel(WordApplication& application, QString code)
        : fApplication(application)
        , fCode(std::move(code))
    {
    }
    HRESULT get_Text(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        return member(fApplication.plan(), "Field.Code", [&] { return *text = bstrOf(fCode), S_OK; });
    }
    // These answer at once, without going through member(), and leave their out parameters
    // untouched. As this class is not a WordRangeModel, Fields.Add, Comments.Add and AddPicture
    // also turn it down as a position.
    HRESULT get_Start(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Start(LONG) override { return E_NOTIMPL; }
    HRESULT get_End(LONG*) override { return E_NOTIMPL; }
    HRESULT put_End(LONG) override { return E_NOTIMPL; }
    HRESULT put_Text(BSTR) override { return E_NOTIMPL; }
    HRESULT get_StoryType(LONG*) override { return E_NOTIMPL; }
    HRESULT Collapse(LONG) override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT get_Fields(IWordFields**) override { return E_NOTIMPL; }
    HRESULT get_InlineShapes(IWordInlineShapes**) override { return E_NOTIMPL; }

private:
    WordApplication& fApplication;
    QString fCode;
};

// One field, known by its story and the node at which it begins. The node is only a handle into
// the document's XML and owns nothing, so each method asks standing() before it uses the node.
class FieldModel final : public com::ComObject<IWordField> {
public:
    FieldModel(WordApplication& application, std::shared_ptr<WordDocument> document, StoryId story,
        pugi::xml_node begin)
        : fApplication(application)
        , fDocument(std::move(document))
        , fStory(story)
        , fBegin(begin)
    {
    }

    HRESULT get_Type(LONG* type) override
    {
        if (!type)
            return E_POINTER;
        return member(fApplication.plan(), "Field.Type", [&] {
            // The out value is written only if the field is still there; otherwise the caller's
            // variable keeps what it held and E_FAIL is returned.
            const auto field = standing();
            return field ? (*type = field->type, S_OK) : E_FAIL;
        });
    }
    HRESULT get_Code(IWordRange** code) override
    {
        if (!code)
            return E_POINTER;
        *code = nullptr;
        return member(fApplication.plan(), "Field.Code", [&] {
            // The text is taken from the field as it stands at this call and passed on by value,
            // so the range handed out needs neither the field nor the document afterwards.
            const auto field = standing();
            return field ? handOut(com::makeComObject<FieldCodeModel>(fApplication, field->code), code)
                         : E_FAIL;
        });
    }
    HRESULT get_Data(BSTR* data) override
    {
        if (!data)
            return E_POINTER;
        *data = nullptr;
        return member(fApplication.plan(), "Field.Data", [&] {
            const auto field = standing();
            return field ? (*data = bstrOf(field->data), S_OK) : E_FAIL;
        });
    }
    HRESULT put_Data(BSTR data) override
    {
        return member(fApplication.plan(), "Field.Data", [&] {
            // This check has to come first: setFieldData is given the bare node and not the story,
            // so nothing in that call says whether the field is still part of it.
            if (!standing())
                return E_FAIL;
            fDocument->setFieldData(fBegin, qstringOf(data));
            fApplication.changed();
            return S_OK;
        });
    }
    HRESULT get_ShowCodes(VARIANT_BOOL* shows) override
    {
        if (!shows)
            return E_POINTER;
        return member(fApplication.plan(), "Field.ShowCodes", [&] {
            if (!standing())
                return E_FAIL;
            *shows = fDocument->fieldShowsCode(fBegin) ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT put_ShowCodes(VARIANT_BOOL shows) override
    {
        return member(fApplication.plan(), "Field.ShowCodes", [&] {
            if (!standing())
                return E_FAIL;
            // Anything but VARIANT_FALSE switches the codes on, so a caller passing 1 instead of
            // VARIANT_TRUE (-1) gets the same effect.
            fDocument->setFieldShowsCode(fBegin, shows != VARIANT_FALSE);
            return S_OK;
        });
    }
    HRESULT Delete() override
    {
        return member(fApplication.plan(), "Field.Delete", [&] {
            if (!standing())
                return E_FAIL;
            // fBegin stays in this object after the deletion, but later calls stop at standing()
            // and return E_FAIL.
            fDocument->deleteField(fBegin);
            fApplication.changed();
            return S_OK;
        });
    }

private:
    // The field as it stands now; none once it (or the comment holding it) was deleted, so that a
    // held field never reaches into what is gone.
    std::optional<WordField> standing() const { return fDocument->field(fStory, fBegin); }

    WordApplication& fApplication;
    std::shared_ptr<WordDocument> fDocument;
    StoryId fStory;
    pugi::xml_node fBegin;
};

// The fields between two offsets of a story. The offsets are fixed when the collection is made,
// while the list itself is asked of the document on each call, so Count and Item follow fields
// added or deleted in between, and an index is good only until the next such change.
class FieldsModel final : public com::ComObject<IWordFields> {
public:
    FieldsModel(WordApplication& application, std::shared_ptr<WordDocument> document, StoryId story,
        int start, int end)
        : fApplication(application)
        , fDocument(std::move(document))
        , fStory(story)
        , fStart(start)
        , fEnd(end)
    {
    }

    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        return member(fApplication.plan(), "Fields.Count", [&] {
            if (!fDocument->hasStory(fStory))
                return E_FAIL;
            *count = LONG(fDocument->fieldBegins(fStory, fStart, fEnd).size());
            return S_OK;
        });
    }
    HRESULT Item(LONG index, IWordField** field) override
    {
        if (!field)
            return E_POINTER;
        *field = nullptr;
        return member(fApplication.plan(), "Fields.Item", [&] {
            if (!fDocument->hasStory(fStory))
                return E_FAIL;
            const auto fields = fDocument->fieldBegins(fStory, fStart, fEnd);
            // Indexes start at 1: with three fields, 1 to 3 are accepted and 3 reads element 2.
            // Testing for less than 1 first keeps 0 from wrapping round in the subtraction below.
            if (index < 1 || size_t(index) > fields.size())
                return E_INVALIDARG;
            return handOut(
                com::makeComObject<FieldModel>(fApplication, fDocument, fStory, fields[size_t(index) - 1]),
                field);
        });
    }
    HRESULT Add(IWordRange* range, LONG type, BSTR text, IWordField** field) override
    {
        // The out pointer is optional here, unlike in Item; a caller that does not want the new
        // field passes null and still gets S_OK.
        if (field)
            *field = nullptr;
        return member(fApplication.plan(), "Fields.Add", [&] {
            // The cast gives null both for a null range and for a range of another class, so
            // either ends in E_INVALIDARG, as does any type but wdFieldAddin.
            auto* at = dynamic_cast<WordRangeModel*>(range);
            if (!at || type != wdFieldAddin || !fDocument->hasStory(at->story()))
                return E_INVALIDARG;
            // The place comes wholly from the range passed in: its story and its start. Its end is
            // not used, and the offsets of this collection do not limit where the field goes.
            const pugi::xml_node begin = fDocument->addAddInField(at->story(), at->start(), qstringOf(text));
            fApplication.changed();
            return field
                ? handOut(com::makeComObject<FieldModel>(fApplication, fDocument, at->story(), begin), field)
                : S_OK;
        });
    }

private:
    WordApplication& fApplication;
    std::shared_ptr<WordDocument> fDocument;
    StoryId fStory;
    int fStart, fEnd;
};

// Carries no offsets of its own, because AddPicture takes its place from the range it is given and
// not from the range this object was obtained from.
class InlineShapesModel final : public com::ComObject<IWordInlineShapes> {
public:
    InlineShapesModel(WordApplication& application, std::shared_ptr<WordDocument> document)
        : fApplication(application)
        , fDocument(std::move(document))
    {
    }

    HRESULT AddPicture(BSTR file, VARIANT_BOOL linkToFile, VARIANT_BOOL /*saveWithDocument*/,
        IWordRange* range, IUnknown** shape) override
    {
        if (shape)
            *shape = nullptr;
        return member(fApplication.plan(), "InlineShapes.AddPicture", [&] {
            auto* at = dynamic_cast<WordRangeModel*>(range);
            // Linked pictures are refused; the save-with-document flag is not looked at.
            if (!at || linkToFile != VARIANT_FALSE || !fDocument->hasStory(at->story()))
                return E_INVALIDARG;
            try {
                fDocument->addPicture(at->story(), at->start(), qstringOf(file));
            } catch (const DocxError&) {
                // A file the document cannot take is reported as a bad argument, and changed() is
                // skipped.
                return E_INVALIDARG;
            }
            fApplication.changed();
            return S_OK;
        });
    }

private:
    WordApplication& fApplication;
    std::shared_ptr<WordDocument> fDocument;
};

// Hands the collection the offsets as they are now; moving this range later does not move a
// collection already handed out.
HRESULT WordRangeModel::get_Fields(IWordFields** fields)
{
    if (!fields)
        return E_POINTER;
    *fields = nullptr;
    return member(fApplication.plan(), "Range.Fields", [&] {
        return handOut(
            com::makeComObject<FieldsModel>(fApplication, fDocument, fStory, fStart, fEnd), fields);
    });
}

HRESULT WordRangeModel::get_InlineShapes(IWordInlineShapes** shapes)
{
    if (!shapes)
        return E_POINTER;
    *shapes = nullptr;
    return member(fApplication.plan(), "Range.InlineShapes",
        [&] { return handOut(com::makeComObject<InlineShapesModel>(fApplication, fDocument), shapes); });
}

// One comment, known by its id rather than by its place in the list, so that adding or deleting
// other comments does not make a held object stand for a different one.
class WordCommentModel final : public com::ComObject<IWordComment> {
public:
    WordCommentModel(WordApplication& application, std::shared_ptr<WordDocument> document, WordId id)
        : fApplication(application)
        , fDocument(std::move(document))
        , fId(id)
    {
    }

    HRESULT get_Scope(IWordRange** scope) override
    {
        if (!scope)
            return E_POINTER;
        *scope = nullptr;
        return member(fApplication.plan(), "Comment.Scope", [&] {
            // The scope is the commented stretch of text, read from the comment at this call;
            // get_Range below gives the comment's own words instead.
            const auto comment = standing();
            return comment ? handOut(com::makeComObject<WordRangeModel>(
                                         fApplication, fDocument, comment->start, comment->end),
                       scope)
                           : E_FAIL;
        });
    }
    HRESULT get_Range(IWordRange** range) override
    {
        if (!range)
            return E_POINTER;
        *range = nullptr;
        return member(fApplication.plan(), "Comment.Range", [&] {
            if (!standing())
                return E_FAIL;
            // The comment's text without its last paragraph end.
            const StoryId story { StoryType::Comments, fId };
            return handOut(com::makeComObject<WordRangeModel>(
                               fApplication, fDocument, 0, fDocument->storyLength(story) - 1, story),
                range);
        });
    }
    HRESULT Delete() override
    {
        return member(fApplication.plan(), "Comment.Delete", [&] {
            if (!standing())
                return E_FAIL;
            fDocument->deleteComment(fId);
            fApplication.changed();
            return S_OK;
        });
    }

private:
    std::optional<WordComment> standing() const
    {
        // Searches the whole list on every call and returns a copy, so the result stays valid even
        // if the list changes afterwards. An id no longer found means that the comment was
        // deleted.
        for (const WordComment& comment : fDocument->comments())
            if (comment.id == fId)
                return comment;
        return std::nullopt;
    }

    WordApplication& fApplication;
    std::shared_ptr<WordDocument> fDocument;
    WordId fId;
};

class WordCommentsModel final : public com::ComObject<IWordComments> {
public:
    WordCommentsModel(WordApplication& application, std::shared_ptr<WordDocument> document)
        : fApplication(application)
        , fDocument(std::move(document))
    {
    }

    HRESULT get_Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        // Counts the document's comments at this very call; the collection keeps no list of its
        // own.
        return member(fApplication.plan(), "Comments.Count",
            [&] { return *count = LONG(fDocument->comments().size()), S_OK; });
    }
    HRESULT Item(LONG index, IWordComment** comment) override
    {
        if (!comment)
            return E_POINTER;
        *comment = nullptr;
        return member(fApplication.plan(), "Comments.Item", [&] {
            const auto& comments = fDocument->comments();
            if (index < 1 || size_t(index) > comments.size())
                return E_INVALIDARG;
            // The index only serves to pick the id. From then on the object handed out follows
            // that comment, even when its index shifts.
            return handOut(
                com::makeComObject<WordCommentModel>(fApplication, fDocument, comments[size_t(index) - 1].id),
                comment);
        });
    }
    HRESULT Add(IWordRange* range, BSTR text, IWordComment** comment) override
    {
        if (comment)
            *comment = nullptr;
        return member(fApplication.plan(), "Comments.Add", [&] {
            // Two refusals are told apart: a null range or one of another class is E_INVALIDARG, a
            // proper range outside the main text is E_FAIL.
            auto* at = dynamic_cast<WordRangeModel*>(range);
            if (!at)
                return E_INVALIDARG;
            // Comments go on the main text only, as the word processor refuses them elsewhere.
            if (at->story().type != StoryType::Main)
                return E_FAIL;
            const int id = fDocument->addComment(at->start(), at->end(), QStringLiteral("Tellora"));
            const QString value = qstringOf(text);
            // The words go into the new comment's own story, which is addressed by the id just
            // returned, as an insertion at offset 0. An empty text leaves the comment as
            // addComment made it.
            if (!value.isEmpty())
                fDocument->setText({ StoryType::Comments, id }, 0, 0, value);
            fApplication.changed();
            return comment
                ? handOut(com::makeComObject<WordCommentModel>(fApplication, fDocument, id), comment)
                : S_OK;
        });
    }

private:
    WordApplication& fApplication;
    std::shared_ptr<WordDocument> fDocument;
};

// A view on the selection, which is kept in the document and not here: all selection objects of
// one document see and move the same one. Contrast WordRangeModel, which holds offsets of its own.
class WordSelectionModel final : public com::ComObject<IWordSelection> {
public:
    WordSelectionModel(WordApplication& application, std::shared_ptr<WordDocument> document)
        : fApplication(application)
        , fDocument(std::move(document))
    {
    }

    HRESULT get_Start(LONG* start) override
    {
        if (!start)
            return E_POINTER;
        return member(fApplication.plan(), "Selection.Start",
            [&] { return *start = fDocument->selectionStart(), S_OK; });
    }
    HRESULT put_Start(LONG start) override
    {
        return member(fApplication.plan(), "Selection.Start", [&] {
            // A start beyond the end collapses the selection there: 4 to 9 with a start of 12
            // becomes 12 to 12, with a start of 2 it becomes 2 to 9. The story stays the same.
            // std::max is given int outright because start is a LONG and both arguments must have
            // one type.
            fDocument->setSelection(
                fDocument->selectionStory(), start, std::max<int>(start, fDocument->selectionEnd()));
            fApplication.changed();
            return S_OK;
        });
    }
    HRESULT get_End(LONG* end) override
    {
        if (!end)
            return E_POINTER;
        return member(
            fApplication.plan(), "Selection.End", [&] { return *end = fDocument->selectionEnd(), S_OK; });
    }
    HRESULT put_End(LONG end) override
    {
        return member(fApplication.plan(), "Selection.End", [&] {
            // An end before the start takes the start with it: 4 to 9 with an end of 3 becomes 3
            // to 3.
            fDocument->setSelection(
                fDocument->selectionStory(), std::min<int>(fDocument->selectionStart(), end), end);
            fApplication.changed();
            return S_OK;
        });
    }
    HRESULT get_Text(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        return member(fApplication.plan(), "Selection.Text", [&] {
            *text = bstrOf(fDocument->selectionText());
            return S_OK;
        });
    }
    HRESULT get_StoryType(LONG* storyType) override
    {
        if (!storyType)
            return E_POINTER;
        return member(fApplication.plan(), "Selection.StoryType",
            [&] { return *storyType = LONG(fDocument->selectionStory().type), S_OK; });
    }
    HRESULT get_Range(IWordRange** range) override
    {
        if (!range)
            return E_POINTER;
        *range = nullptr;
        return member(fApplication.plan(), "Selection.Range", [&] {
            // The range gets a copy of the offsets and the story, so moving the range does not
            // move the selection, and the other way round.
            return handOut(
                com::makeComObject<WordRangeModel>(fApplication, fDocument, fDocument->selectionStart(),
                    fDocument->selectionEnd(), fDocument->selectionStory()),
                range);
        });
    }
    HRESULT TypeText(BSTR text) override
    {
        return member(fApplication.plan(), "Selection.TypeText", [&] {
            try {
                fDocument->typeText(qstringOf(text));
            } catch (const std::invalid_argument&) {
                // Text the document refuses becomes E_INVALIDARG; changed() is called only after
                // the typing went through.
                return E_INVALIDARG;
            }
            fApplication.changed();
            return S_OK;
        });
    }

private:
    WordApplication& fApplication;
    std::shared_ptr<WordDocument> fDocument;
};

// The document as add-ins see it. It keeps a share in the WordDocument, so an object handed out
// earlier goes on working with that same document after setDocument() has put in another.
class DocumentModel final : public com::ComObject<IWordDocument> {
public:
    DocumentModel(WordApplication& application, std::shared_ptr<WordDocument> document)
        : fApplication(application)
        , fDocument(std::move(document))
    {
    }

    HRESULT get_FullName(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        return member(fApplication.plan(), "Document.FullName", [&] {
            *name = bstrOf(fDocument->fullName());
            return S_OK;
        });
    }
    HRESULT get_Content(IWordRange** range) override
    {
        if (!range)
            return E_POINTER;
        *range = nullptr;
        return member(fApplication.plan(), "Document.Content", [&] {
            // Covers the story from 0 to its full length, closing paragraph end included;
            // replace() is what spares that last position when text is set through this range.
            return handOut(
                com::makeComObject<WordRangeModel>(fApplication, fDocument, 0, fDocument->storyLength()),
                range);
        });
    }
    HRESULT get_Saved(VARIANT_BOOL* saved) override
    {
        if (!saved)
            return E_POINTER;
        return member(fApplication.plan(), "Document.Saved", [&] {
            *saved = fDocument->saved() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT Save() override
    {
        return member(fApplication.plan(), "Document.Save", [&] {
            try {
                // A false result means that the save was not carried out after askAboutChange had
                // its say; the caller gets E_ABORT and no saved event is sent.
                if (!saveAsAnswered(*fDocument, fApplication.askAboutChange))
                    return E_ABORT;
            } catch (const ChangedElsewhereError&) {
                // Handlers are tried in order, so this one has to stay ahead of the general
                // DocxError for the conflict to keep its own result code.
                return kChangedElsewhere;
            } catch (const DocxError&) {
                return E_FAIL;
            }
            // Reached only after a successful save. The result of the saved event is not passed
            // on, so what a listener returns cannot turn the finished save into a failure.
            fApplication.changed();
            fApplication.documentSaved();
            return S_OK;
        });
    }

    HRESULT get_ProtectionType(LONG* type) override
    {
        if (!type)
            return E_POINTER;
        return member(fApplication.plan(), "Document.ProtectionType", [&] {
            // Translates the document's own protection kinds into the wd constants that add-ins
            // compare against; a new kind in WordProtection needs its case here.
            switch (fDocument->protection()) {
            case WordProtection::None:
                *type = wdNoProtection;
                break;
            case WordProtection::TrackedChanges:
                *type = wdAllowOnlyRevisions;
                break;
            case WordProtection::Comments:
                *type = wdAllowOnlyComments;
                break;
            case WordProtection::Forms:
                *type = wdAllowOnlyFormFields;
                break;
            case WordProtection::ReadOnly:
                *type = wdAllowOnlyReading;
                break;
            }
            return S_OK;
        });
    }

    HRESULT get_Comments(IWordComments** comments) override
    {
        if (!comments)
            return E_POINTER;
        *comments = nullptr;
        return member(fApplication.plan(), "Document.Comments", [&] {
            return handOut(com::makeComObject<WordCommentsModel>(fApplication, fDocument), comments);
        });
    }

private:
    WordApplication& fApplication;
    std::shared_ptr<WordDocument> fDocument;
};

} // namespace

// A null plan is replaced by an empty one, so fPlan can be dereferenced everywhere without a
// check. The command bars are made once here and live as long as the application holds them.
WordApplication::WordApplication(std::shared_ptr<FailurePlan> plan, LONG hostType, std::string version)
    : fPlan(plan ? std::move(plan) : std::make_shared<FailurePlan>())
    , fHostType(hostType)
    , fVersion(std::move(version))
    , fBars(com::makeComObject<CommandBarsModel>(*this))
{
}

WordApplication::~WordApplication() = default;

HRESULT WordApplication::get_HostType(LONG* hostType)
{
    if (!hostType)
        return E_POINTER;
    return member(*fPlan, "Application.HostType", [&] { return *hostType = fHostType, S_OK; });
}

HRESULT WordApplication::get_Name(BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    return member(*fPlan, "Application.Name", [&] {
        // Only Excel and Outlook are told apart; any other host type answers with the Word name.
        return *name = bstrFromUtf8(fHostType == ohtExcel ? "Microsoft Excel"
                       : fHostType == ohtOutlook          ? "Microsoft Outlook"
                                                          : "Microsoft Word"),
               S_OK;
    });
}

HRESULT WordApplication::get_Version(BSTR* version)
{
    if (!version)
        return E_POINTER;
    *version = nullptr;
    return member(*fPlan, "Application.Version", [&] { return *version = bstrFromUtf8(fVersion), S_OK; });
}

HRESULT WordApplication::get_CommandBars(ICommandBars** bars)
{
    if (!bars)
        return E_POINTER;
    *bars = nullptr;
    return member(*fPlan, "Application.CommandBars", [&] { return handOut(fBars, bars); });
}

HRESULT WordApplication::get_DocumentCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    // At most one document is open at a time, so the count is 0 or 1. A workbook is not counted.
    return member(*fPlan, "Application.Documents", [&] { return *count = fDocument ? 1 : 0, S_OK; });
}

HRESULT WordApplication::get_ActiveDocument(IWordDocument** document)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    return member(*fPlan, "Application.ActiveDocument", [&] {
        // With no document the answer is S_FALSE and a null pointer. S_FALSE passes the SUCCEEDED
        // test, so callers have to look at the pointer as well. get_Selection does the same.
        return fDocument ? handOut(com::makeComObject<DocumentModel>(*this, fDocument), document) : S_FALSE;
    });
}

HRESULT WordApplication::get_Selection(IWordSelection** selection)
{
    if (!selection)
        return E_POINTER;
    *selection = nullptr;
    return member(*fPlan, "Application.Selection", [&] {
        return fDocument ? handOut(com::makeComObject<WordSelectionModel>(*this, fDocument), selection)
                         : S_FALSE;
    });
}

HRESULT WordApplication::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    // Listing the connection points is not offered; listeners have to ask FindConnectionPoint for
    // the interface they want.
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT WordApplication::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    // fEvents is the only source on offer, and the one that quit(), documentSaved() and the other
    // notifications below fire on.
    return com::ConnectionPoint::find(riid, point, { &fEvents });
}

void WordApplication::setDocument(std::shared_ptr<WordDocument> document)
{
    // Passing null closes the document as far as add-ins can tell: the count drops to 0 and
    // ActiveDocument answers S_FALSE.
    fDocument = std::move(document);
    changed();
}

HRESULT WordApplication::quit()
{
    // Only tells the listeners; nothing is closed or released here. The result of firing goes back
    // to the caller, as in the notifications that follow.
    return fEvents.fire(kApplicationQuit);
}

HRESULT WordApplication::documentBeforeClose()
{
    return fEvents.fire(kApplicationDocumentBeforeClose);
}

HRESULT WordApplication::documentSaved()
{
    return fEvents.fire(kApplicationDocumentSaved);
}

HRESULT WordApplication::endSession()
{
    if (fSessionEnding)
        return S_FALSE;
    // Set before firing, so that a listener which leads back into this method gets S_FALSE instead
    // of a second event. The flag is not cleared in this method, so the event goes out once.
    fSessionEnding = true;
    return fEvents.fire(kApplicationSessionEnd);
}

HRESULT WordApplication::activateWindow(const QString& caption)
{
    // The document's name wins over the workbook's, and with neither open the name is empty. It is
    // held in a local because the string_view below points into it.
    const std::string name = fDocument ? fDocument->fullName().toStdString()
        : fWorkbook                    ? fWorkbook->fullName().toStdString()
                                       : std::string();
    // The temporary made from the caption lives until the end of this whole statement, so its view
    // stays valid during the call to fire.
    return fEvents.fire(kApplicationWindowActivate,
        { com::ComVariant(std::string_view(name)),
            com::ComVariant(std::string_view(caption.toStdString())) });
}

CommandBarButtonModel::CommandBarButtonModel(
    WordApplication& application, std::string caption, std::string tag, std::string tooltip)
    : fApplication(application)
    , fCaption(std::move(caption))
    , fTag(std::move(tag))
    , fTooltip(std::move(tooltip))
{
}

HRESULT CommandBarButtonModel::get_Caption(BSTR* caption)
{
    if (!caption)
        return E_POINTER;
    *caption = nullptr;
    return member(fApplication.plan(), "CommandBarButton.Caption",
        [&] { return *caption = bstrFromUtf8(fCaption), S_OK; });
}

HRESULT CommandBarButtonModel::get_Tag(BSTR* tag)
{
    if (!tag)
        return E_POINTER;
    *tag = nullptr;
    return member(
        fApplication.plan(), "CommandBarButton.Tag", [&] { return *tag = bstrFromUtf8(fTag), S_OK; });
}

HRESULT CommandBarButtonModel::get_TooltipText(BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return member(fApplication.plan(), "CommandBarButton.TooltipText",
        [&] { return *text = bstrFromUtf8(fTooltip), S_OK; });
}

HRESULT CommandBarButtonModel::Execute()
{
    // A click sends the button's tag as the only argument, on this button's own connection point.
    // Listeners on the application or on another button do not hear it, and the result of firing
    // becomes the result of Execute.
    return member(fApplication.plan(), "CommandBarButton.Execute",
        [&] { return fEvents.fire(kCommandBarButtonClick, { com::ComVariant(std::string_view(fTag)) }); });
}

HRESULT CommandBarButtonModel::put_Picture(BSTR file)
{
    return member(fApplication.plan(), "CommandBarButton.Picture", [&] {
        // Only the file name is stored; the file is neither opened nor checked here, so a wrong
        // path still gives S_OK.
        fPicture = bstrToUtf8(file);
        fApplication.changed();
        return S_OK;
    });
}

HRESULT CommandBarButtonModel::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT CommandBarButtonModel::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return com::ConnectionPoint::find(riid, point, { &fEvents });
}

CommandBarModel::CommandBarModel(WordApplication& application, std::string name, LONG position)
    : fApplication(application)
    , fName(std::move(name))
    , fPosition(position)
{
}

HRESULT CommandBarModel::get_Name(BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    return member(fApplication.plan(), "CommandBar.Name", [&] { return *name = bstrFromUtf8(fName), S_OK; });
}

HRESULT CommandBarModel::get_Visible(VARIANT_BOOL* visible)
{
    if (!visible)
        return E_POINTER;
    return member(fApplication.plan(), "CommandBar.Visible",
        [&] { return *visible = fVisible ? VARIANT_TRUE : VARIANT_FALSE, S_OK; });
}

HRESULT CommandBarModel::put_Visible(VARIANT_BOOL visible)
{
    return member(fApplication.plan(), "CommandBar.Visible", [&] {
        // Any value other than VARIANT_FALSE shows the bar. Passing 1 therefore works, and
        // get_Visible reads back VARIANT_TRUE, which is -1.
        fVisible = visible != VARIANT_FALSE;
        fApplication.changed();
        return S_OK;
    });
}

HRESULT CommandBarModel::AddButton(
    BSTR caption, BSTR tag, BSTR tooltip, VARIANT_BOOL /*temporary*/, ICommandBarButton** button)
{
    // Here the out pointer is required, unlike in Fields.Add: with null nothing is added. The
    // temporary flag is not looked at.
    if (!button)
        return E_POINTER;
    *button = nullptr;
    return member(fApplication.plan(), "CommandBar.AddButton", [&] {
        // The bar keeps the button, so it stays findable after the add-in lets go of its pointer.
        // Tags are not checked for duplicates.
        fButtons.push_back(com::makeComObject<CommandBarButtonModel>(
            fApplication, bstrToUtf8(caption), bstrToUtf8(tag), bstrToUtf8(tooltip)));
        fApplication.changed();
        return handOut(fButtons.back(), button);
    });
}

HRESULT CommandBarModel::get_ButtonCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    return member(
        fApplication.plan(), "CommandBar.ButtonCount", [&] { return *count = LONG(fButtons.size()), S_OK; });
}

HRESULT CommandBarModel::Button(LONG index, ICommandBarButton** button)
{
    if (!button)
        return E_POINTER;
    *button = nullptr;
    return member(fApplication.plan(), "CommandBar.Button", [&] {
        // Counts from 1 in the order of adding: with two buttons, 1 and 2 are accepted, while 0
        // and 3 give E_INVALIDARG.
        if (index < 1 || size_t(index) > fButtons.size())
            return E_INVALIDARG;
        return handOut(fButtons[size_t(index) - 1], button);
    });
}

CommandBarsModel::CommandBarsModel(WordApplication& application)
    : fApplication(application)
{
}

HRESULT CommandBarsModel::get_Count(LONG* count)
{
    if (!count)
        return E_POINTER;
    return member(
        fApplication.plan(), "CommandBars.Count", [&] { return *count = LONG(fBars.size()), S_OK; });
}

HRESULT CommandBarsModel::Item(BSTR name, ICommandBar** bar)
{
    if (!bar)
        return E_POINTER;
    *bar = nullptr;
    return member(fApplication.plan(), "CommandBars.Item", [&] {
        // Compared as QString to ignore case beyond plain ASCII letters. If bars named Tools and
        // tools were both added, asking for TOOLS gives the one added first. No match is S_FALSE
        // with a null pointer, not an error.
        const QString wanted = QString::fromStdString(bstrToUtf8(name));
        for (const auto& candidate : fBars)
            if (QString::fromStdString(candidate->name()).compare(wanted, Qt::CaseInsensitive) == 0)
                return handOut(candidate, bar);
        return S_FALSE;
    });
}

HRESULT CommandBarsModel::Add(BSTR name, LONG position, VARIANT_BOOL /*temporary*/, ICommandBar** bar)
{
    if (!bar)
        return E_POINTER;
    *bar = nullptr;
    return member(fApplication.plan(), "CommandBars.Add", [&] {
        // Adds a bar even when one of that name exists, so a caller that wants to reuse a bar has
        // to ask Item first.
        fBars.push_back(com::makeComObject<CommandBarModel>(fApplication, bstrToUtf8(name), position));
        fApplication.changed();
        return handOut(fBars.back(), bar);
    });
}

HRESULT CommandBarsModel::FindControl(BSTR tag, ICommandBarButton** button)
{
    if (!button)
        return E_POINTER;
    *button = nullptr;
    return member(fApplication.plan(), "CommandBars.FindControl", [&] {
        const std::string wanted = bstrToUtf8(tag);
        // Goes through the bars in the order they were added, then through each bar's buttons, and
        // stops at the first equal tag. Unlike bar names, tags must match in case too, and buttons
        // on hidden bars are found as well.
        for (const auto& bar : fBars)
            for (const auto& candidate : bar->buttons())
                if (candidate->tag() == wanted)
                    return handOut(candidate, button);
        return S_FALSE;
    });
}

} // namespace platform::office
