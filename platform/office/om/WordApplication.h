#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Com.h"
#include "platform/office/docx/WordDocument.h"
#include "platform/office/om/ChangedFileSave.h"
#include "platform/office/om/FailurePlan.h"
#include "platform/office/om/MailInterfaces.h"
#include "platform/office/om/OfficeInterfaces.h"
#include "platform/office/xlsx/Workbook.h"

namespace platform::office {

class CommandBarsModel;
class Presentation;
class MailSession;

// The application object of the office program's stand-in: at most one document (a word
// processor's), workbook (a spreadsheet's) or presentation (the presentation program's, with its
// window and slide show), its selection, the command bars add-ins put in, and the application's
// events. The program's window watches it through onChanged (bars, buttons, visibility, text,
// notes or selection changed) and raises events through quit(), activateWindow(), activateSheet()
// and selectCell().
class WordApplication final : public com::ComObject<IOfficeApplication, IConnectionPointContainer,
                                  IExcelApplication, IPowerPointApplication, IOutlookApplication> {
public:
    // hostType as add-ins number them; the version text is what get_Version answers.
    WordApplication(std::shared_ptr<FailurePlan> plan, LONG hostType = ohtWord, std::string version = "16.0");
    ~WordApplication() override;

    HRESULT get_HostType(LONG* hostType) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_Version(BSTR* version) override;
    HRESULT get_CommandBars(ICommandBars** bars) override;
    HRESULT get_DocumentCount(LONG* count) override;
    HRESULT get_ActiveDocument(IWordDocument** document) override;
    HRESULT get_Selection(IWordSelection** selection) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    HRESULT get_ActiveWindow(IExcelWindow** window) override;
    HRESULT get_ActiveCell(IExcelRange** cell) override;
    HRESULT get_ActiveSheet(IExcelWorksheet** sheet) override;
    HRESULT get_ActiveWorkbook(IExcelWorkbook** workbook) override;
    HRESULT get_ActivePresentation(IPowerPresentation** presentation) override;
    HRESULT get_ActiveWindow(IPowerDocumentWindow** window) override;
    HRESULT get_SlideShowWindow(IPowerSlideShowWindow** window) override;

    HRESULT ActiveInspector(IMailInspector** inspector) override;
    HRESULT ActiveExplorer(IMailExplorer** explorer) override;
    HRESULT CreateItem(LONG type, IUnknown** item) override;
    HRESULT GetNamespace(BSTR type, IMailNamespace** space) override;

    // The mailbox the mail program shows (a directory, made when missing; throws MailError when it
    // cannot be), its inspectors answering editorType. Without one the mail members answer
    // S_FALSE or E_FAIL.
    void openMailbox(const QString& root, LONG editorType);
    const std::shared_ptr<MailSession>& mail() const { return fMail; }

    // The presentation the program shows (none: an empty program window).
    void setPresentation(std::shared_ptr<Presentation> presentation);
    const std::shared_ptr<Presentation>& presentation() const { return fPresentation; }
    // What the user does in the presentation's window, each change followed by its event: a slide
    // selected (SlideSelectionChanged), the slide show started at a slide or moved to one
    // (SlideShowNextSlide), the show ended, the presentation closed (PresentationClose; then no
    // presentation is shown). E_INVALIDARG for a slide the presentation does not have.
    HRESULT selectSlide(int index);
    HRESULT showSlide(int index);
    void endShow();
    HRESULT closePresentation();
    // The window's active pane (its number among the panes: slide list, slide, notes).
    int activePane() const { return fActivePane; }
    void setActivePane(int pane);

    // The document the program shows (none: an empty program window).
    void setDocument(std::shared_ptr<WordDocument> document);
    const std::shared_ptr<WordDocument>& document() const { return fDocument; }
    // The workbook the spreadsheet program shows (none: an empty program window).
    void setWorkbook(std::shared_ptr<Workbook> workbook);
    const std::shared_ptr<Workbook>& workbook() const { return fWorkbook; }
    CommandBarsModel& commandBars() { return *fBars; }
    FailurePlan& plan() { return *fPlan; }

    // Raises Quit and WindowActivate to the connected add-ins.
    HRESULT quit();
    // Raises DocumentBeforeClose: the program's window is about to ask whether to save.
    HRESULT documentBeforeClose();
    // Raises DocumentSaved: the document, workbook or presentation was written to its file.
    HRESULT documentSaved();
    // The desktop's session ends the program: raises SessionEnd, once. From then on nobody is asked
    // anything and nothing is saved.
    HRESULT endSession();
    bool sessionEnding() const { return fSessionEnding; }
    HRESULT activateWindow(const QString& caption);
    // Makes another sheet of the workbook active and raises SheetActivate; the same sheet raises
    // nothing.
    HRESULT activateSheet(int sheet);
    // Moves the active cell of the active sheet and raises SheetSelectionChange when it moved.
    HRESULT selectCell(int row, int column);

    // How a Save asks the user about a file another program changed since it was read (an add-in's
    // Save of the document, workbook, presentation or a mail as well as the window's): the program's
    // window installs its question. Without one such a Save writes nothing and answers
    // kChangedElsewhere.
    AskAboutChangedFile askAboutChange;

    std::function<void()> onChanged;
    void changed()
    {
        if (onChanged)
            onChanged();
    }

private:
    std::shared_ptr<FailurePlan> fPlan;
    LONG fHostType;
    std::string fVersion;
    std::shared_ptr<WordDocument> fDocument;
    std::shared_ptr<Workbook> fWorkbook;
    std::shared_ptr<Presentation> fPresentation;
    int fActivePane = 2;
    bool fSessionEnding = false;
    com::ComPtr<CommandBarsModel> fBars;
    com::ConnectionPoint fEvents { *this, DIID_ApplicationEvents };
    std::shared_ptr<MailSession> fMail; // after fEvents: the session raises through it
    friend class MailSession;
};

class CommandBarButtonModel final : public com::ComObject<ICommandBarButton, IConnectionPointContainer> {
public:
    CommandBarButtonModel(
        WordApplication& application, std::string caption, std::string tag, std::string tooltip);

    HRESULT get_Caption(BSTR* caption) override;
    HRESULT get_Tag(BSTR* tag) override;
    HRESULT get_TooltipText(BSTR* text) override;
    HRESULT Execute() override;
    HRESULT put_Picture(BSTR file) override;
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    const std::string& caption() const { return fCaption; }
    const std::string& tag() const { return fTag; }
    const std::string& tooltip() const { return fTooltip; }
    // The picture file of the face; empty: the caption shows instead.
    const std::string& picture() const { return fPicture; }

private:
    WordApplication& fApplication;
    std::string fCaption, fTag, fTooltip, fPicture;
    com::ConnectionPoint fEvents { *this, DIID_CommandBarButtonEvents };
};

class CommandBarModel final : public com::ComObject<ICommandBar> {
public:
    CommandBarModel(WordApplication& application, std::string name, LONG position);

    HRESULT get_Name(BSTR* name) override;
    HRESULT get_Visible(VARIANT_BOOL* visible) override;
    HRESULT put_Visible(VARIANT_BOOL visible) override;
    HRESULT AddButton(
        BSTR caption, BSTR tag, BSTR tooltip, VARIANT_BOOL temporary, ICommandBarButton** button) override;
    HRESULT get_ButtonCount(LONG* count) override;
    HRESULT Button(LONG index, ICommandBarButton** button) override;

    const std::string& name() const { return fName; }
    bool visible() const { return fVisible; }
    const std::vector<com::ComPtr<CommandBarButtonModel>>& buttons() const { return fButtons; }

private:
    WordApplication& fApplication;
    std::string fName;
    LONG fPosition;
    bool fVisible = true;
    std::vector<com::ComPtr<CommandBarButtonModel>> fButtons;
};

class CommandBarsModel final : public com::ComObject<ICommandBars> {
public:
    explicit CommandBarsModel(WordApplication& application);

    HRESULT get_Count(LONG* count) override;
    HRESULT Item(BSTR name, ICommandBar** bar) override;
    HRESULT Add(BSTR name, LONG position, VARIANT_BOOL temporary, ICommandBar** bar) override;
    HRESULT FindControl(BSTR tag, ICommandBarButton** button) override;

    const std::vector<com::ComPtr<CommandBarModel>>& bars() const { return fBars; }

private:
    WordApplication& fApplication;
    std::vector<com::ComPtr<CommandBarModel>> fBars;
};

} // namespace platform::office
