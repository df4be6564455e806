#pragma once

#include "platform/com/Com.h"
#include "platform/com/IConnectionPointContainer.h"

// The office programs' object model as add-ins see it, reduced to the members the add-in calls.
// Every interface's methods stand in the order given here (the vtable is the contract); properties
// are get_/put_ pairs. Interfaces that raise events are also IConnectionPointContainers.

class ICommandBars;
class IWordDocument;
class IWordSelection;
class IWordRange;
class IWordFields;
class IWordInlineShapes;
class IWordComments;

// Which office program an application object belongs to, numbered as add-ins know them.
enum OfficeHostType : LONG {
    ohtExcel = 0,
    ohtWord = 1,
    ohtOutlook = 2,
    ohtPowerPoint = 3,
};

// The application object of every office program. Its events (DIID_ApplicationEvents) are raised
// through the connection point container it answers.
class IOfficeApplication : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{54348B6B-C178-40B7-8859-F7DCF1868629}");

    virtual HRESULT get_HostType(LONG* hostType) = 0;
    // The program's name ("Microsoft Word") and version text ("16.0").
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Version(BSTR* version) = 0;
    virtual HRESULT get_CommandBars(ICommandBars** bars) = 0;
    // Word: how many documents are open, the active one and the selection in it (both
    // E_NOINTERFACE-free: no document gives S_FALSE and a null pointer).
    virtual HRESULT get_DocumentCount(LONG* count) = 0;
    virtual HRESULT get_ActiveDocument(IWordDocument** document) = 0;
    virtual HRESULT get_Selection(IWordSelection** selection) = 0;

protected:
    ~IOfficeApplication() = default;
};

// The application's events: Quit (no arguments) and WindowActivate (the document as VT_BSTR full
// name, the window's caption as VT_BSTR).
inline constexpr IID DIID_ApplicationEvents
    = platform::com::makeGuid("{AF574E50-3D75-48AB-989B-0FFEA1623546}");
inline constexpr DISPID kApplicationQuit = 1;
inline constexpr DISPID kApplicationWindowActivate = 2;
// Every program's window close (no arguments): the user asked the program's window to close, and
// the program is about to ask whether to save its document, workbook or presentation (the mail
// program: its open mails). Add-ins end their work on it now (a take still recording is stopped and
// stored into it), so that the question covers what they stored. The window may stay open after
// it (the user cancels the question), and the add-ins stay connected with it.
inline constexpr DISPID kApplicationDocumentBeforeClose = 8;
// Every program's end with the desktop's session (no arguments): the program ends without asking
// anybody and saves nothing into the user's files; the add-ins' shut-down follows at once, the
// documents still open. What an add-in stored into a document only is lost with it unless the
// add-in keeps it elsewhere.
inline constexpr DISPID kApplicationSessionEnd = 9;
// Every program's save (no arguments): the document, workbook or presentation was written to its
// file, so what add-ins stored into it is in that file now.
inline constexpr DISPID kApplicationDocumentSaved = 10;

class ICommandBarButton : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{8A384F85-8AE4-47DE-BC2D-5B9B7DEEFFDD}");

    virtual HRESULT get_Caption(BSTR* caption) = 0;
    virtual HRESULT get_Tag(BSTR* tag) = 0;
    virtual HRESULT get_TooltipText(BSTR* text) = 0;
    // Raises Click as a press of the button does.
    virtual HRESULT Execute() = 0;
    // The button's face. In place of a picture object the stand-in takes the path of a picture
    // file (PNG, transparent where the face is not drawn).
    virtual HRESULT put_Picture(BSTR file) = 0;

protected:
    ~ICommandBarButton() = default;
};

// A button's events (raised through its connection point container): Click, with the button's
// tag as VT_BSTR.
inline constexpr IID DIID_CommandBarButtonEvents
    = platform::com::makeGuid("{D23709E6-0E0D-4641-A3B8-122561A1F66A}");
inline constexpr DISPID kCommandBarButtonClick = 1;

class ICommandBar : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{B2862133-C677-4DB1-95F2-4FC80CEED428}");

    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
    // A new button at the end of the bar; `temporary` buttons are gone when the program ends.
    virtual HRESULT AddButton(
        BSTR caption, BSTR tag, BSTR tooltip, VARIANT_BOOL temporary, ICommandBarButton** button)
        = 0;
    virtual HRESULT get_ButtonCount(LONG* count) = 0;
    // 1-based, as the office programs count.
    virtual HRESULT Button(LONG index, ICommandBarButton** button) = 0;

protected:
    ~ICommandBar() = default;
};

enum MsoBarPosition : LONG { msoBarLeft = 0, msoBarTop = 1, msoBarRight = 2, msoBarBottom = 3 };

class ICommandBars : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{6EE1673E-E81A-449B-98A5-51CC6E72350C}");

    virtual HRESULT get_Count(LONG* count) = 0;
    // The bar of that name (ignoring case); S_FALSE and null when there is none.
    virtual HRESULT Item(BSTR name, ICommandBar** bar) = 0;
    virtual HRESULT Add(BSTR name, LONG position, VARIANT_BOOL temporary, ICommandBar** bar) = 0;
    // The first button of any bar with that tag; S_FALSE and null when there is none.
    virtual HRESULT FindControl(BSTR tag, ICommandBarButton** button) = 0;

protected:
    ~ICommandBars() = default;
};

// Story types of a range: the main text, a footnote, a comment's text; each counts its own positions.
enum WdStoryType : LONG { wdMainTextStory = 1, wdFootnotesStory = 2, wdCommentsStory = 4 };
enum WdCollapseDirection : LONG { wdCollapseEnd = 0, wdCollapseStart = 1 };

class IWordRange : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{CE8C19ED-9305-485E-8EE0-A9E268D1E1B3}");

    virtual HRESULT get_Start(LONG* start) = 0;
    virtual HRESULT put_Start(LONG start) = 0;
    virtual HRESULT get_End(LONG* end) = 0;
    virtual HRESULT put_End(LONG end) = 0;
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT put_Text(BSTR text) = 0;
    virtual HRESULT get_StoryType(LONG* storyType) = 0;
    virtual HRESULT Collapse(LONG direction) = 0;
    virtual HRESULT Delete() = 0;
    // The fields standing in the range, and the pictures put into it.
    virtual HRESULT get_Fields(IWordFields** fields) = 0;
    virtual HRESULT get_InlineShapes(IWordInlineShapes** shapes) = 0;

protected:
    ~IWordRange() = default;
};

// Field types as the word processor numbers them; only add-in fields are made.
enum WdFieldType : LONG { wdFieldEmpty = -1, wdFieldAddin = 81 };

class IWordField : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{4A3C21D5-8B0F-4C2E-9E61-2D7F5B9C0A13}");

    virtual HRESULT get_Type(LONG* type) = 0;
    // The field's instruction as a range whose Text reads it ("ADDIN ..."); only Text answers.
    virtual HRESULT get_Code(IWordRange** code) = 0;
    // The data an add-in field carries, kept Base64-encoded in the file.
    virtual HRESULT get_Data(BSTR* data) = 0;
    virtual HRESULT put_Data(BSTR data) = 0;
    virtual HRESULT get_ShowCodes(VARIANT_BOOL* shows) = 0;
    virtual HRESULT put_ShowCodes(VARIANT_BOOL shows) = 0;
    virtual HRESULT Delete() = 0;

protected:
    ~IWordField() = default;
};

class IWordFields : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{0E7B6C58-3F2A-4D19-A8C4-71B2E95D6F20}");

    virtual HRESULT get_Count(LONG* count) = 0;
    // 1-based, in the order the fields stand.
    virtual HRESULT Item(LONG index, IWordField** field) = 0;
    // A field of that type and code at the start of range, in front of what stands there; the
    // range stays where it was. Only wdFieldAddin is made (E_INVALIDARG for other types).
    virtual HRESULT Add(IWordRange* range, LONG type, BSTR text, IWordField** field) = 0;

protected:
    ~IWordFields() = default;
};

class IWordInlineShapes : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{93D5E0A7-6C41-4B8E-B2F3-5A0C18E7D964}");

    // A PNG picture at the start of range, stored in the document (linking is not offered:
    // E_INVALIDARG for linkToFile, as for a file that is no PNG picture).
    virtual HRESULT AddPicture(BSTR file, VARIANT_BOOL linkToFile, VARIANT_BOOL saveWithDocument,
        IWordRange* range, IUnknown** shape)
        = 0;

protected:
    ~IWordInlineShapes() = default;
};

class IWordComment : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{C8F14B3E-27D6-4E95-8A0B-6D3E2F71C5A8}");

    // The commented text in the main story, and the comment's own text.
    virtual HRESULT get_Scope(IWordRange** scope) = 0;
    virtual HRESULT get_Range(IWordRange** range) = 0;
    virtual HRESULT Delete() = 0;

protected:
    ~IWordComment() = default;
};

class IWordComments : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{5B2E9F61-D0A4-4C73-9E18-B47A3C6D2E05}");

    virtual HRESULT get_Count(LONG* count) = 0;
    // 1-based, in the order of the commented texts in the document.
    virtual HRESULT Item(LONG index, IWordComment** comment) = 0;
    // A comment on a range of the main story (E_FAIL for another story) with text.
    virtual HRESULT Add(IWordRange* range, BSTR text, IWordComment** comment) = 0;

protected:
    ~IWordComments() = default;
};

class IWordSelection : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{DF4C4F42-F58C-4247-BFF6-176F069867DC}");

    virtual HRESULT get_Start(LONG* start) = 0;
    virtual HRESULT put_Start(LONG start) = 0;
    virtual HRESULT get_End(LONG* end) = 0;
    virtual HRESULT put_End(LONG end) = 0;
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT get_StoryType(LONG* storyType) = 0;
    // A new range over the selection, which does not move with it.
    virtual HRESULT get_Range(IWordRange** range) = 0;
    // Replaces the selection and leaves an insertion point after the text.
    virtual HRESULT TypeText(BSTR text) = 0;

protected:
    ~IWordSelection() = default;
};

class IWordDocument : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{7383F290-4B8D-4988-BA80-6B247BD4546C}");

    virtual HRESULT get_FullName(BSTR* name) = 0;
    // The whole main story as a range.
    virtual HRESULT get_Content(IWordRange** range) = 0;
    virtual HRESULT get_Saved(VARIANT_BOOL* saved) = 0;
    virtual HRESULT Save() = 0;
    virtual HRESULT get_Comments(IWordComments** comments) = 0;
    // What the author's protection leaves open (WdProtectionType): nothing, comments alone, tracked
    // changes (comments among them) or form fields. A change it does not allow fails with
    // E_ACCESSDENIED and changes nothing.
    virtual HRESULT get_ProtectionType(LONG* type) = 0;

protected:
    ~IWordDocument() = default;
};

enum WdProtectionType : LONG {
    wdNoProtection = -1,
    wdAllowOnlyRevisions = 0,
    wdAllowOnlyComments = 1,
    wdAllowOnlyFormFields = 2,
    wdAllowOnlyReading = 3
};

// The presentation program's object model. Slides, shapes, panes and slide ranges count from 1;
// a slide is found by its SlideID, which stays with it when slides move. Places on a slide are in
// points (a negative Left stands beside the slide).
class IPowerSlide;
class IPowerShape;

enum MsoShapeType : LONG {
    msoAutoShape = 1,
    msoChart = 3,
    msoGroup = 6,
    msoEmbeddedOLEObject = 7,
    msoLine = 9,
    msoPicture = 13,
    msoPlaceholder = 14,
    msoMedia = 16,
    msoTextBox = 17,
    msoTable = 19,
};

// View types of windows and panes, as add-ins number them.
enum PpViewType : LONG {
    ppViewSlide = 1,
    ppViewSlideMaster = 2,
    ppViewNotesPage = 3,
    ppViewHandoutMaster = 4,
    ppViewNotesMaster = 5,
    ppViewOutline = 6,
    ppViewSlideSorter = 7,
    ppViewTitleMaster = 8,
    ppViewNormal = 9,
    ppViewThumbnails = 11,
};

enum PpSelectionType : LONG { ppSelectionNone = 0, ppSelectionSlides = 1 };

// The file a linked shape shows, as the link names it: relative to the presentation's folder, or
// absolute.
class IPowerLinkFormat : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{C59EC02B-BC22-4F74-9A57-A52178CC64C1}");

    virtual HRESULT get_SourceFullName(BSTR* name) = 0;

protected:
    ~IPowerLinkFormat() = default;
};

// What a summary slide is written with: fills, text ranges and their formatting, the text's ruler.
// Colours are numbers as add-ins pass them, red in the lowest byte (0x0000FF is red, 0xFF0000
// blue). Text ranges count paragraphs from 1.
enum MsoTriState : LONG { msoFalse = 0, msoTrue = -1 };
// The layouts Slides.Add knows: title and content.
enum PpSlideLayout : LONG { ppLayoutText = 2 };

class IPowerColorFormat : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{C749DC3D-00F2-498D-B16B-F102957B8AEB}");

    // E_FAIL while the colour is not one of the shape's own (taken from the theme or master).
    virtual HRESULT get_RGB(LONG* color) = 0;
    virtual HRESULT put_RGB(LONG color) = 0;

protected:
    ~IPowerColorFormat() = default;
};

// A shape's or a slide background's fill. A plain fill shows its fore colour; the back colour
// counts only for a pattern.
class IPowerFillFormat : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{9338D324-E686-41B4-946B-D88CCB52F7B9}");

    virtual HRESULT get_ForeColor(IPowerColorFormat** color) = 0;
    virtual HRESULT get_BackColor(IPowerColorFormat** color) = 0;
    virtual HRESULT Solid() = 0;

protected:
    ~IPowerFillFormat() = default;
};

// A slide's background. Its fill can be changed only while the slide does not follow the master's
// background (E_FAIL then: the master is not changed through a slide).
class IPowerShapeRange : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{0C8656E3-CA03-4195-981C-D3F548045286}");

    virtual HRESULT get_Fill(IPowerFillFormat** fill) = 0;

protected:
    ~IPowerShapeRange() = default;
};

class IPowerFont : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{33655225-DDA6-4CBE-AE11-2BAB2C35CFC9}");

    virtual HRESULT get_Size(float* points) = 0;
    virtual HRESULT put_Size(float points) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Color(IPowerColorFormat** color) = 0;

protected:
    ~IPowerFont() = default;
};

class IPowerBulletFormat : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{A4F6D22A-D898-430C-BA04-F26B16586A6A}");

    // msoTrue or msoFalse; msoFalse too while the paragraphs show what their master gives them.
    virtual HRESULT get_Visible(LONG* visible) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;

protected:
    ~IPowerBulletFormat() = default;
};

class IPowerParagraphFormat : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{114D40AE-7701-44FA-B6B4-D8087CA8F542}");

    virtual HRESULT get_Bullet(IPowerBulletFormat** bullet) = 0;

protected:
    ~IPowerParagraphFormat() = default;
};

// Whole paragraphs of a shape's text: all of them, or those Paragraphs picked. Reading a format
// gives the first paragraph's; setting it sets every paragraph of the range.
class IPowerTextRange : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{4F162CF8-2979-442A-851A-C2968E770801}");

    // Paragraphs separated by CR.
    virtual HRESULT get_Text(BSTR* text) = 0;
    // Appends text at the end of the range; CR LF, CR or LF starts a new paragraph, and the new
    // characters take the formatting of those before them. The range handed back (when asked for)
    // holds the paragraphs the text went into.
    virtual HRESULT InsertAfter(BSTR text, IPowerTextRange** inserted) = 0;
    virtual HRESULT get_Font(IPowerFont** font) = 0;
    virtual HRESULT get_ParagraphFormat(IPowerParagraphFormat** format) = 0;
    // 1..9.
    virtual HRESULT get_IndentLevel(LONG* level) = 0;
    virtual HRESULT put_IndentLevel(LONG level) = 0;
    // length paragraphs from start of this range; E_INVALIDARG when the range has no paragraph
    // start.
    virtual HRESULT Paragraphs(LONG start, LONG length, IPowerTextRange** paragraphs) = 0;

protected:
    ~IPowerTextRange() = default;
};

// Where the first line (FirstMargin) and the other lines (LeftMargin) of a paragraph of one level
// start, in points from the text's left edge.
class IPowerRulerLevel : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{01A48000-A115-4143-AB16-7C38A5A12303}");

    virtual HRESULT get_FirstMargin(float* points) = 0;
    virtual HRESULT put_FirstMargin(float points) = 0;
    virtual HRESULT get_LeftMargin(float* points) = 0;
    virtual HRESULT put_LeftMargin(float points) = 0;

protected:
    ~IPowerRulerLevel() = default;
};

class IPowerRulerLevels : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{351DAF36-45B1-403F-9421-B3F86E694EB5}");

    // Levels 1..9.
    virtual HRESULT Item(LONG level, IPowerRulerLevel** item) = 0;

protected:
    ~IPowerRulerLevels() = default;
};

class IPowerRuler : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{85AF9E17-AE47-413E-B393-2627B9FE2D43}");

    virtual HRESULT get_Levels(IPowerRulerLevels** levels) = 0;

protected:
    ~IPowerRuler() = default;
};

class IPowerTextFrame : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{6800A9D5-9076-4CFD-8679-86A1A2F9EB05}");

    virtual HRESULT get_TextRange(IPowerTextRange** range) = 0;
    virtual HRESULT get_Ruler(IPowerRuler** ruler) = 0;

protected:
    ~IPowerTextFrame() = default;
};

class IPowerShape : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{B94F0462-1924-433D-8D5D-D05EC487DADF}");

    virtual HRESULT get_Type(LONG* type) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    // E_FAIL for a shape that links no file.
    virtual HRESULT get_LinkFormat(IPowerLinkFormat** link) = 0;
    virtual HRESULT get_Left(float* left) = 0;
    virtual HRESULT put_Left(float left) = 0;
    virtual HRESULT get_Top(float* top) = 0;
    virtual HRESULT put_Top(float top) = 0;
    // The text of the shape's text frame, paragraphs separated by CR.
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT Delete() = 0;
    virtual HRESULT get_Fill(IPowerFillFormat** fill) = 0;
    // E_FAIL for a shape that cannot hold text (a picture, a group).
    virtual HRESULT get_TextFrame(IPowerTextFrame** frame) = 0;

protected:
    ~IPowerShape() = default;
};

class IPowerShapes : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{16A69877-68FC-437C-9131-0C93238E8CEC}");

    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT Item(LONG index, IPowerShape** shape) = 0;
    // A media shape linked to the file (never embedded), at that place and size in points.
    virtual HRESULT AddMediaObject(
        BSTR fileName, float left, float top, float width, float height, IPowerShape** shape)
        = 0;
    virtual HRESULT get_HasTitle(VARIANT_BOOL* hasTitle) = 0;
    // The title placeholder; E_FAIL when the slide has none.
    virtual HRESULT get_Title(IPowerShape** title) = 0;

protected:
    ~IPowerShapes() = default;
};

class IPowerSlide : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{C41D6DF4-9A60-46BB-948E-2F7071577BF7}");

    virtual HRESULT get_SlideID(LONG* id) = 0;
    virtual HRESULT get_SlideIndex(LONG* index) = 0;
    virtual HRESULT get_Shapes(IPowerShapes** shapes) = 0;
    // msoTrue while the slide shows its master's background; msoFalse gives it one of its own.
    virtual HRESULT get_FollowMasterBackground(LONG* follow) = 0;
    virtual HRESULT put_FollowMasterBackground(LONG follow) = 0;
    virtual HRESULT get_Background(IPowerShapeRange** background) = 0;

protected:
    ~IPowerSlide() = default;
};

class IPowerSlides : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{747F5EC6-7781-4AF3-AE53-A7648DBF4172}");

    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT Item(LONG index, IPowerSlide** slide) = 0;
    // E_INVALIDARG when no slide has that id.
    virtual HRESULT FindBySlideID(LONG id, IPowerSlide** slide) = 0;
    // A new slide at index (1..Count + 1) on the layout (ppLayoutText only, else E_INVALIDARG); the
    // slides from index on move up one. E_FAIL when the presentation has no such layout.
    virtual HRESULT Add(LONG index, LONG layout, IPowerSlide** slide) = 0;

protected:
    ~IPowerSlides() = default;
};

// Slides the user selected; SlideID is the first one's (E_FAIL for an empty range).
class IPowerSlideRange : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{989C81F4-CEFA-41E9-93F0-89322329E0F4}");

    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT Item(LONG index, IPowerSlide** slide) = 0;
    virtual HRESULT get_SlideID(LONG* id) = 0;

protected:
    ~IPowerSlideRange() = default;
};

class IPowerPresentation : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{E384CBB2-8998-45BC-B19B-3CFEBF4C1BA0}");

    virtual HRESULT get_FullName(BSTR* name) = 0;
    virtual HRESULT get_Saved(VARIANT_BOOL* saved) = 0;
    virtual HRESULT Save() = 0;
    virtual HRESULT get_Slides(IPowerSlides** slides) = 0;

protected:
    ~IPowerPresentation() = default;
};

class IPowerPane : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{62E0D155-E5F1-42B0-85AB-EB10249ABACC}");

    virtual HRESULT get_ViewType(LONG* type) = 0;
    virtual HRESULT Activate() = 0;

protected:
    ~IPowerPane() = default;
};

class IPowerPanes : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{21A0F5D1-8CA1-40EA-97CE-23D5E2A6F2C8}");

    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT Item(LONG index, IPowerPane** pane) = 0;

protected:
    ~IPowerPanes() = default;
};

// What the window's view shows: putting a slide shows it (and selects it).
class IPowerView : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{E5CE8EA5-586C-42FA-A18D-723C2745719E}");

    virtual HRESULT get_Type(LONG* type) = 0;
    virtual HRESULT get_Slide(IPowerSlide** slide) = 0;
    virtual HRESULT put_Slide(IPowerSlide* slide) = 0;

protected:
    ~IPowerView() = default;
};

class IPowerSelection : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{0570A262-CE08-4631-BABD-713F9BEFB50C}");

    virtual HRESULT get_Type(LONG* type) = 0;
    virtual HRESULT get_SlideRange(IPowerSlideRange** range) = 0;

protected:
    ~IPowerSelection() = default;
};

// The presentation's window: Normal view, with the slide list, the slide and the notes as panes.
class IPowerDocumentWindow : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{117BE1DD-1BDE-4E91-B753-07846C896D61}");

    virtual HRESULT get_ViewType(LONG* type) = 0;
    virtual HRESULT get_Panes(IPowerPanes** panes) = 0;
    virtual HRESULT get_ActivePane(IPowerPane** pane) = 0;
    virtual HRESULT get_View(IPowerView** view) = 0;
    virtual HRESULT get_Selection(IPowerSelection** selection) = 0;

protected:
    ~IPowerDocumentWindow() = default;
};

class IPowerSlideShowView : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{1AF99E41-3A5C-4F16-A358-0BB5E91AE9E1}");

    // The number of the slide the show shows.
    virtual HRESULT get_CurrentShowPosition(LONG* position) = 0;

protected:
    ~IPowerSlideShowView() = default;
};

class IPowerSlideShowWindow : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{92ACE9F7-AFE5-4BFF-BE18-9BF726AC6D28}");

    virtual HRESULT get_View(IPowerSlideShowView** view) = 0;

protected:
    ~IPowerSlideShowWindow() = default;
};

// What the presentation program's application object answers besides IOfficeApplication (asked
// for with QueryInterface): the active presentation and its window, and the running slide show's
// window; each S_FALSE and null when there is none.
class IPowerPointApplication : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{389AD833-75A7-4331-A7F5-B7481D65286D}");

    virtual HRESULT get_ActivePresentation(IPowerPresentation** presentation) = 0;
    virtual HRESULT get_ActiveWindow(IPowerDocumentWindow** window) = 0;
    virtual HRESULT get_SlideShowWindow(IPowerSlideShowWindow** window) = 0;

protected:
    ~IPowerPointApplication() = default;
};

// The presentation program's application events: PresentationClose (the presentation as
// VT_UNKNOWN), SlideSelectionChanged (the selected slides as a slide range, VT_UNKNOWN),
// SlideShowNextSlide (the slide show window, VT_UNKNOWN).
inline constexpr DISPID kApplicationPresentationClose = 3;
inline constexpr DISPID kApplicationSlideSelectionChanged = 4;
inline constexpr DISPID kApplicationSlideShowNextSlide = 5;

// What the office program calls on a COM add-in: connected (with the application object), its
// start-up complete, its shut-down begun, disconnected. Modes as the office programs pass them.
enum ext_ConnectMode : LONG { ext_cm_AfterStartup = 0, ext_cm_Startup = 1 };
enum ext_DisconnectMode : LONG { ext_dm_HostShutdown = 0, ext_dm_UserClosed = 1 };

class IDTExtensibility2 : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{8B46B5E9-E39C-43F6-9481-5D0D3ECC419D}");

    virtual HRESULT OnConnection(IUnknown* application, LONG connectMode) = 0;
    virtual HRESULT OnDisconnection(LONG removeMode) = 0;
    virtual HRESULT OnStartupComplete() = 0;
    virtual HRESULT OnBeginShutdown() = 0;
    // The text of the error that made the last call fail and that the add-in did not handle
    // itself, for the program to show; S_FALSE and null when there is none.
    virtual HRESULT GetUnhandledError(BSTR* text) = 0;

protected:
    ~IDTExtensibility2() = default;
};

// An add-in's ribbon: the customUI XML for a ribbon context ("Microsoft.Word.Document",
// "Microsoft.Excel.Workbook", "Microsoft.Outlook.Mail.Compose", "Microsoft.Outlook.Mail.Read"; S_FALSE and
// null when it adds nothing there), and the call a click of one of its controls makes, with the control's id.
class IRibbonExtensibility : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{BB9D0075-A9C9-4C82-8F3B-2D6E6B4BC363}");

    virtual HRESULT GetCustomUI(BSTR ribbonId, BSTR* xml) = 0;
    virtual HRESULT OnAction(BSTR controlId) = 0;

protected:
    ~IRibbonExtensibility() = default;
};

// The spreadsheet's object model, answered by the application object of the spreadsheet program
// (QueryInterface for IExcelApplication). Rows and columns count from 1.
class IExcelWindow;
class IExcelRange;
class IExcelWorksheet;
class IExcelWorkbook;
class IExcelComment;
class IExcelComments;
class IExcelShape;
class IExcelTextFrame;
class IExcelCharacters;

// What a window shows: a workbook's sheet, or a chart sheet.
enum XlWindowType : LONG { xlWorkbook = 1, xlChartAsWindow = 5 };

class IExcelApplication : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{3E0B5A71-94C2-4D8F-A6E3-1F7C2B9D5E48}");

    // Each S_FALSE and null when the program shows no workbook; the active cell also on a chart
    // sheet, and the active sheet there too (a chart sheet is no worksheet).
    virtual HRESULT get_ActiveWindow(IExcelWindow** window) = 0;
    virtual HRESULT get_ActiveCell(IExcelRange** cell) = 0;
    virtual HRESULT get_ActiveSheet(IExcelWorksheet** sheet) = 0;
    virtual HRESULT get_ActiveWorkbook(IExcelWorkbook** workbook) = 0;

protected:
    ~IExcelApplication() = default;
};

// The spreadsheet's events, raised through the application's DIID_ApplicationEvents connection
// point: SheetActivate (the sheet's name as VT_BSTR) when another sheet becomes active, and
// SheetSelectionChange (the sheet's name and the new active cell's address, "$B$2", as VT_BSTR)
// when the active cell moves, by the user or by Range.Select. Their numbers differ from the
// presentation program's events, which share that connection point.
inline constexpr DISPID kApplicationSheetActivate = 6;
inline constexpr DISPID kApplicationSheetSelectionChange = 7;

class IExcelWindow : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{B4D21F08-6A3E-4C95-8E17-52A9C0F3D6B1}");

    virtual HRESULT get_Type(LONG* type) = 0;

protected:
    ~IExcelWindow() = default;
};

// One cell of a worksheet.
class IExcelRange : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{6F8C3D92-1B7A-4E05-9C64-A2E5D8B17F30}");

    virtual HRESULT get_Row(LONG* row) = 0;
    virtual HRESULT get_Column(LONG* column) = 0;
    // The cell's note; S_FALSE and null when it has none.
    virtual HRESULT get_Comment(IExcelComment** comment) = 0;
    // A note with that text on a cell that has none (E_FAIL when it has one, E_ACCESSDENIED on a sheet
    // whose author locked its notes).
    virtual HRESULT AddComment(BSTR text, IExcelComment** comment) = 0;
    // Makes the cell the active cell of its sheet (activating the sheet), as a click does.
    virtual HRESULT Select() = 0;

protected:
    ~IExcelRange() = default;
};

class IExcelComment : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{D05E7A3B-82F1-4B6C-A917-3C4E6F0B28D5}");

    virtual HRESULT Delete() = 0;
    // The cell the note belongs to.
    virtual HRESULT get_Parent(IExcelRange** cell) = 0;
    // The shape that shows the note; its text frame reads the note's text.
    virtual HRESULT get_Shape(IExcelShape** shape) = 0;

protected:
    ~IExcelComment() = default;
};

class IExcelComments : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{8A1F6C24-5D93-4E7B-B0C8-94E2D3A7F561}");

    virtual HRESULT get_Count(LONG* count) = 0;
    // 1-based, in the order of their cells, row by row (E_INVALIDARG out of range).
    virtual HRESULT Item(LONG index, IExcelComment** comment) = 0;

protected:
    ~IExcelComments() = default;
};

class IExcelShape : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{2C7B9E50-F4A6-4D18-8B3E-6D0A1C95E7F2}");

    virtual HRESULT get_TextFrame(IExcelTextFrame** frame) = 0;

protected:
    ~IExcelShape() = default;
};

class IExcelTextFrame : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{E91D4A37-6B2C-4F80-95D1-0B8F3E7C2A64}");

    // The characters from start (from 1; below 1 taken as 1) on, length of them (a negative length:
    // to the end of the text).
    virtual HRESULT Characters(LONG start, LONG length, IExcelCharacters** characters) = 0;

protected:
    ~IExcelTextFrame() = default;
};

class IExcelCharacters : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{5A3E8F16-C7D9-4B21-A064-8E2B5D1F9C73}");

    // How many characters the range holds.
    virtual HRESULT get_Count(LONG* count) = 0;
    // Their text; as in the spreadsheet program, at most the first kLongestCharactersText of them,
    // so that longer texts are read in slices.
    virtual HRESULT get_Text(BSTR* text) = 0;

    static constexpr LONG kLongestCharactersText = 255;

protected:
    ~IExcelCharacters() = default;
};

class IExcelWorksheet : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{0F6D2B84-39E7-4A5C-8D21-C7B4E9A3F018}");

    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Comments(IExcelComments** comments) = 0;

protected:
    ~IExcelWorksheet() = default;
};

class IExcelWorkbook : public IUnknown {
public:
    static constexpr IID iid = platform::com::makeGuid("{A72C5E19-0D4B-4F63-B8E5-21F6C9D3A04E}");

    virtual HRESULT get_FullName(BSTR* name) = 0;
    // False once a note was added or deleted, until saved; an add-in may set it either way.
    virtual HRESULT get_Saved(VARIANT_BOOL* saved) = 0;
    virtual HRESULT put_Saved(VARIANT_BOOL saved) = 0;
    virtual HRESULT Save() = 0;

protected:
    ~IExcelWorkbook() = default;
};
