#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "platform/office/host/ChangedOnDisk.h"
#include "platform/office/host/ShownText.h"
#include "platform/office/om/WordApplication.h"

class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace platform::office {

class MailPane;
class SheetPane;
class SlidePane;

// The office program's window: the ribbon as tabs (a Home tab with Save, and what add-ins put in),
// the command bars as tool bars, and the main story read-only, selectable in the model's positions;
// commented text is highlighted and the comments are listed beside it. Over a workbook it is the
// spreadsheet program's window, showing the sheet pane instead. A presentation shows in the slide
// pane instead; closing the window closes it (raising its close event). Over a mailbox it is the
// mail program's explorer, with an inspector window for each mail it shows.
class OfficeHostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit OfficeHostWindow(WordApplication& application, QWidget* parent = nullptr);
    ~OfficeHostWindow() override;

    // Adds the tabs of a customUI document; a click of one of its buttons calls onAction with the
    // button's id. False when the XML cannot be read.
    bool addRibbon(const QString& customUi, std::function<void(const QString&)> onAction);
    // The same for the mail program's inspector windows of that kind (MailPane::addRibbon); false
    // without a mailbox.
    bool addMailRibbon(
        const QString& kind, const QString& customUi, std::function<void(const QString&)> onAction);
    // The presentation's slide list, slide and slide show.
    SlidePane& slidePane() { return *fSlidePane; }
    // The mail program's explorer and inspectors; null unless the application shows a mailbox.
    MailPane* mailPane() { return fMailPane; }
    // Saves the document, workbook or presentation, showing what went wrong; true when it is saved.
    // A file another program changed since it was read is replaced or saved beside only as the
    // user answers askAboutChange (false after Cancel).
    bool save();

    // A failure of an object-model call made for the user (a click), shown and written to stderr.
    std::function<void(const QString& what, HRESULT hr)> onFailure;

    // Asked when the window closes over a changed document: QMessageBox::Save, Discard or Cancel.
    // The program asks the user (the question's window is named "saveChanges"); tests answer for
    // them.
    std::function<int()> askToSave;
    // Asked before a save would replace a file another program changed: the program asks the
    // user (askAboutChangedFile); tests answer for them.
    AskAboutChangedFile askAboutChange;

signals:
    // The window closed: the program's one document is closed, and the program ends with it.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuildBars();
    void showDocument();
    void showComments(const WordDocument& document);
    QWidget* ribbonTab(const QString& id, const QString& label);

    WordApplication& fApplication;
    QTabWidget* fRibbon;
    QPlainTextEdit* fText;
    QListWidget* fComments;
    SheetPane* fSheet;
    SlidePane* fSlidePane;
    MailPane* fMailPane = nullptr;
    QList<QToolBar*> fBars;
    ShownText fShown;
    // The document and its text's revision as the text field and the comment list show them.
    std::weak_ptr<WordDocument> fShownDocument;
    quint64 fShownRevision = 0;
    bool fShowing = false;
};

} // namespace platform::office
