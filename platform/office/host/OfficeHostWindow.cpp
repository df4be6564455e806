#include "platform/office/host/OfficeHostWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

#include "platform/office/host/ChangedOnDisk.h"
#include "platform/office/host/MailPane.h"
#include "platform/office/host/RibbonTabs.h"
#include "platform/office/host/SheetPane.h"
#include "platform/office/host/ShownCut.h"
#include "platform/office/host/SlidePane.h"
#include "platform/office/om/MailSession.h"
#include "platform/office/pptx/Presentation.h"

namespace platform::office {

namespace {

// How much of a comment's text and of its scope the list beside the text shows.
constexpr int kShownCommentText = 200;

// The background of commented text.
const QColor kCommentMark(255, 226, 128);

} // namespace

OfficeHostWindow::OfficeHostWindow(WordApplication& application, QWidget* parent)
    : QMainWindow(parent)
    , fApplication(application)
    , fRibbon(new QTabWidget(this))
    , fText(new QPlainTextEdit(this))
    , fComments(new QListWidget(this))
    , fSheet(new SheetPane(application, this))
    , fSlidePane(new SlidePane(application, this))
{
    setObjectName(QStringLiteral("OfficeHost"));
    fRibbon->setObjectName(QStringLiteral("ribbon"));
    fRibbon->setDocumentMode(true);
    QWidget* home = ribbonTab(QStringLiteral("TabHome"), tr("Home"));
    QToolButton* saveButton
        = makeHostButton(home, QStringLiteral("save"), tr("Save"), tr("Save the document"));
    home->layout()->addWidget(saveButton);
    connect(saveButton, &QToolButton::clicked, this, [this] { save(); });

    fText->setObjectName(QStringLiteral("text"));
    fText->setReadOnly(true);
    fText->setUndoRedoEnabled(false); // the marks of the comments are no edits
    fText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    connect(fText, &QPlainTextEdit::selectionChanged, this, [this] {
        if (fShowing || !fApplication.document())
            return;
        const QTextCursor cursor = fText->textCursor();
        fApplication.document()->setSelection(
            fShown.storyPosition(cursor.selectionStart()), fShown.storyPosition(cursor.selectionEnd()));
    });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fRibbon);
    fComments->setObjectName(QStringLiteral("comments"));
    fComments->setFixedWidth(220);
    fComments->setWordWrap(true);
    fComments->hide();
    auto* page = new QHBoxLayout;
    page->setSpacing(0);
    page->addWidget(fText, 1);
    page->addWidget(fSheet, 1);
    page->addWidget(fComments);
    page->addWidget(fSlidePane, 1);
    fSlidePane->hide();
    if (fApplication.mail()) {
        fMailPane = new MailPane(fApplication, this);
        page->addWidget(fMailPane, 1);
    }
    layout->addLayout(page, 1);
    setCentralWidget(central);
    resize(720, 480);

    fApplication.onChanged = [this] {
        rebuildBars();
        showDocument();
    };
    // Every Save over a file another program changed asks here: the window's Save and an
    // add-in's, of the document or of a mail.
    fApplication.askAboutChange = [this](const QString& file, const QString& beside) {
        if (askAboutChange)
            return askAboutChange(file, beside);
        return fMailPane ? fMailPane->askAboutChangedMail(file, beside)
                         : askAboutChangedFile(this, file, beside);
    };
    rebuildBars();
    showDocument();
}

// The application may outlive its window (add-ins hold it): it must not call into a window gone.
OfficeHostWindow::~OfficeHostWindow()
{
    fApplication.onChanged = nullptr;
    fApplication.askAboutChange = nullptr;
}

QWidget* OfficeHostWindow::ribbonTab(const QString& id, const QString& label)
{
    return platform::office::ribbonTab(fRibbon, id, label);
}

bool OfficeHostWindow::addRibbon(const QString& customUi, std::function<void(const QString&)> onAction)
{
    return addRibbonTabs(fRibbon, customUi, onAction);
}

bool OfficeHostWindow::addMailRibbon(
    const QString& kind, const QString& customUi, std::function<void(const QString&)> onAction)
{
    return fMailPane && fMailPane->addRibbon(kind, customUi, std::move(onAction));
}

void OfficeHostWindow::rebuildBars()
{
    // The old bars go later: the click that changed the bars may still run in one of their
    // buttons. Until then they are nobody's children, so nothing finds them.
    for (QToolBar* bar : std::as_const(fBars)) {
        removeToolBar(bar);
        bar->hide();
        bar->setParent(nullptr);
        bar->deleteLater();
    }
    fBars.clear();
    for (const auto& model : fApplication.commandBars().bars()) {
        auto* bar = new QToolBar(QString::fromStdString(model->name()), this);
        bar->setObjectName(QString::fromStdString(model->name()));
        for (const auto& buttonModel : model->buttons()) {
            QToolButton* button = makeHostButton(bar, QString::fromStdString(buttonModel->tag()),
                QString::fromStdString(buttonModel->caption()),
                QString::fromStdString(buttonModel->tooltip()));
            // A bar's button with a picture shows it alone, as an icon button does.
            showHostPicture(
                button, QString::fromStdString(buttonModel->picture()), 16, Qt::ToolButtonIconOnly);
            bar->addWidget(button);
            com::ComPtr<CommandBarButtonModel> target = buttonModel;
            connect(button, &QToolButton::clicked, this, [this, target] {
                const HRESULT hr = target->Execute();
                if (FAILED(hr) && onFailure)
                    onFailure(QString::fromStdString(target->tag()), hr);
            });
        }
        addToolBar(Qt::TopToolBarArea, bar);
        bar->setVisible(model->visible());
        fBars.append(bar);
    }
}

void OfficeHostWindow::showDocument()
{
    if (fMailPane) {
        setWindowTitle(tr("%1 - Outlook").arg(QFileInfo(fApplication.mail()->currentFolder()).fileName()));
        fText->hide();
        fComments->hide();
        fSheet->hide();
        fMailPane->refresh();
        return;
    }
    if (const auto& presentation = fApplication.presentation()) {
        setWindowTitle(tr("%1%2 - PowerPoint")
                           .arg(QFileInfo(presentation->fullName()).fileName(),
                               presentation->saved() ? QString() : tr(" *")));
        fText->hide();
        fComments->hide();
        fSheet->hide();
        fSlidePane->show();
        fSlidePane->refresh();
        return;
    }
    if (!fSlidePane->isHidden()) {
        fSlidePane->refresh();
        fSlidePane->hide();
        fText->show();
    }
    const auto& document = fApplication.document();
    const auto& book = fApplication.workbook();
    fText->setVisible(!book);
    fSheet->setVisible(bool(book));
    if (book) {
        setWindowTitle(
            tr("%1%2 - Excel")
                .arg(QFileInfo(book->fullName()).fileName(), book->saved() ? QString() : tr(" *")));
        fSheet->showWorkbook();
        fComments->hide();
        return;
    }
    fShowing = true;
    if (!document) {
        setWindowTitle(tr("Word"));
        fText->clear();
        fShown = ShownText();
        fShownDocument.reset();
    } else {
        setWindowTitle(
            tr("%1%2 - Word")
                .arg(QFileInfo(document->fullName()).fileName(), document->saved() ? QString() : tr(" *")));
        // Most changes the window hears of leave the text as it is (the selection, the bars, a
        // save, a field's data): the text and the comments are shown again only when it changed.
        if (fShownDocument.lock() != document || fShownRevision != document->textRevision()) {
            ShownText shown(document->text());
            if (fShown.text() != shown.text())
                fText->setPlainText(shown.text());
            fShown = std::move(shown);
            showComments(*document);
            fShownDocument = document;
            fShownRevision = document->textRevision();
        }
        const int shownLength = int(fShown.text().size());
        QTextCursor cursor(fText->document());
        cursor.setPosition(std::min(fShown.shownPosition(document->selectionStart()), shownLength));
        cursor.setPosition(
            std::min(fShown.shownPosition(document->selectionEnd()), shownLength), QTextCursor::KeepAnchor);
        fText->setTextCursor(cursor);
    }
    if (!document)
        fComments->hide();
    fShowing = false;
}

void OfficeHostWindow::showComments(const WordDocument& document)
{
    const int shownLength = int(fShown.text().size());
    fComments->clear();
    // The commented text is marked in the field's text itself, as a word processor marks it. Marks
    // kept beside the text (extra selections) lay out every block one starts or ends in, and the
    // marks of a thousand comments in one long paragraph lay out all of it; inside an edit block
    // nothing is laid out before the field shows it.
    QTextCursor marking(fText->document());
    marking.beginEditBlock();
    marking.select(QTextCursor::Document);
    marking.setCharFormat(QTextCharFormat());
    QTextCharFormat mark;
    mark.setBackground(kCommentMark);
    const std::vector<WordComment>& comments = document.comments();
    for (const WordComment& comment : comments) {
        marking.setPosition(std::min(fShown.shownPosition(comment.start), shownLength));
        marking.setPosition(
            std::min(fShown.shownPosition(comment.end), shownLength), QTextCursor::KeepAnchor);
        marking.mergeCharFormat(mark);
        // The comment's first paragraph, as the margin of a word processor shows it, and the
        // beginning of what it comments: scopes may each span the whole document.
        const QString text = document.text({ StoryType::Comments, comment.id }, 0, kShownCommentText)
                                 .section(QChar(WordDocument::kParagraphEnd), 0, 0);
        QString scope
            = document.text(comment.start, std::min(comment.end, comment.start + kShownCommentText));
        if (comment.end - comment.start > kShownCommentText)
            scope += QChar(0x2026);
        auto* item = new QListWidgetItem(
            QStringLiteral("%1: %2\n\u00bb%3\u00ab").arg(shownLine(comment.author), text, scope), fComments);
        item->setBackground(QColor(255, 244, 200));
    }
    marking.endEditBlock();
    fComments->setVisible(!comments.empty());
}

void OfficeHostWindow::closeEvent(QCloseEvent* event)
{
    // The add-ins end their work on the document first (a take still recording is stored into
    // it), so that the question covers what they stored. When the desktop's session ends meanwhile
    // (the add-ins may wait for a take to end), nobody is asked: the program ends by that road.
    fApplication.documentBeforeClose();
    if (fApplication.sessionEnding() || (fMailPane && !fMailPane->closeAll())) {
        event->ignore();
        return;
    }
    const auto& document = fApplication.document();
    const auto& book = fApplication.workbook();
    const auto& presentation = fApplication.presentation();
    const bool unsaved = (document && !document->saved()) || (book && !book->saved())
        || (presentation && !presentation->saved());
    if (unsaved) {
        const QString name = presentation ? presentation->fullName()
            : book                        ? book->fullName()
                                          : document->fullName();
        int answer = QMessageBox::Cancel;
        if (askToSave) {
            answer = askToSave();
        } else {
            QMessageBox question(QMessageBox::Question, windowTitle(),
                tr("Do you want to save the changes to %1?").arg(QFileInfo(name).fileName()),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
            question.setObjectName(QStringLiteral("saveChanges"));
            question.setDefaultButton(QMessageBox::Save);
            answer = question.exec();
        }
        // A save that fails keeps the window, so the changes are not lost with it. A session that
        // ended while the question waited answered nothing: nothing is saved.
        if (fApplication.sessionEnding() || answer == QMessageBox::Cancel
            || (answer == QMessageBox::Save && !save())) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    if (presentation) {
        fSlidePane->endShow();
        fApplication.closePresentation();
    }
    emit closed();
}

bool OfficeHostWindow::save()
{
    if (!fApplication.document() && !fApplication.workbook() && !fApplication.presentation())
        return false;
    try {
        const bool written = fApplication.presentation()
            ? saveAsAnswered(*fApplication.presentation(), fApplication.askAboutChange)
            : fApplication.workbook() ? saveAsAnswered(*fApplication.workbook(), fApplication.askAboutChange)
                                      : saveAsAnswered(*fApplication.document(), fApplication.askAboutChange);
        showDocument();
        if (written)
            fApplication.documentSaved();
        return written;
    } catch (const DocxError& error) {
        if (onFailure)
            onFailure(QString::fromStdString(error.what()), E_FAIL);
        return false;
    }
}

} // namespace platform::office
