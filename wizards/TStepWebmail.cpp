/*
 * Hands files to a mail written in the browser one path at a time, by way of the clipboard.
 * activate gathers the files into fFiles; doLayout sets the texts and calls fillList, which makes
 * one row per file and copies the first path. A click then copies the clicked file's path and
 * removes the row handed over before, while fFiles stays whole so that the list can be rebuilt.
 * Rows carry indexes into fFiles, so whoever replaces fFiles must call fillList next, as packing
 * into an archive does.
 */
#include "wizards/TStepWebmail.h"

#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/ZipWriter.h"
#include "shell/ReportFailures.h"
#include "sounds/SoundAttachment.h"
#include "wizards/StepControls.h"
#include "wizards/WizardManager.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace tellora {

namespace {

// Our own picture of a browser's file-upload dialog, with the file name field the path is pasted
// into marked.
class ExampleUploadDialog : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Laid out from the top down. At 261 by 172 the folder view runs from 28.5 to 109.5, the name
    // field starts at 121.5 and the buttons end at 169.5, just above the frame's lower edge at
    // 171.5.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // With antialiasing on, the half-pixel inset centres the one-pixel outline on whole
        // pixels; without it the lines would blur and be partly cut off.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.fillRect(frame, QColor(240, 240, 240));
        p.setPen(QColor(120, 120, 120));
        p.drawRect(frame);
        const QRectF title(frame.left(), frame.top(), frame.width(), 20);
        p.fillRect(title, QColor(0, 51, 153));
        p.setPen(Qt::white);
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        p.drawText(
            title.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("File Upload"));
        // The folder view.
        const QRectF files(frame.left() + 8, title.bottom() + 8, frame.width() - 16, frame.height() - 90);
        p.fillRect(files, Qt::white);
        p.setPen(QColor(160, 160, 160));
        p.drawRect(files);
        p.setPen(QColor(90, 90, 90));
        for (int i = 0; i < 3; ++i) {
            const QRectF row(files.left() + 6, files.top() + 6 + i * 16, files.width() - 12, 14);
            p.fillRect(QRectF(row.left(), row.top() + 2, 10, 10), QColor(230, 190, 80));
            p.drawText(row.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                QStringLiteral("message%1.mp3").arg(i + 1));
        }
        // The name field, where the copied path goes.
        const qreal y = files.bottom() + 12;
        p.setPen(Qt::black);
        p.drawText(QRectF(frame.left() + 8, y, 64, 20), Qt::AlignVCenter | Qt::AlignLeft,
            QStringLiteral("File name:"));
        const QRectF field(frame.left() + 74, y, frame.width() - 82, 20);
        p.fillRect(field, Qt::white);
        p.setPen(QPen(Qt::red, 2));
        p.drawRect(field);
        p.setPen(QColor(60, 60, 60));
        p.drawText(field.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Ctrl+V"));
        // Open and Cancel.
        for (int i = 0; i < 2; ++i) {
            const QRectF b(frame.right() - 8 - (2 - i) * 70 + 4, y + 28, 62, 20);
            p.fillRect(b, QColor(225, 225, 225));
            p.setPen(QColor(120, 120, 120));
            p.drawRect(b);
            p.setPen(Qt::black);
            p.drawText(b, Qt::AlignCenter, i == 0 ? QStringLiteral("Open") : QStringLiteral("Cancel"));
        }
    }
};

// Shows the hourglass while it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy would
    // restore twice.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void TStepWebmail::addComponents()
{
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(24, 12, 537, 80);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lbFiles = new QListWidget(this);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    lbFiles->setGeometry(24, 100, 260, 190);
    // itemClicked comes from a user's click, so setCurrentRow in fillList and the removal of a row
    // do not run lbFilesClick.
    connect(lbFiles, &QListWidget::itemClicked, this, [this] { reportFailures([this] { lbFilesClick(); }); });

    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setGeometry(24, 298, 450, 22);
    edPath->setReadOnly(true);
    btnCopy = makeStepButton(this, "btnCopy", QRect(482, 297, 79, 24));
    connect(btnCopy, &QPushButton::clicked, this, [this] { reportFailures([this] { btnCopyClick(); }); });
    lblCopied = new QLabel(this);
    lblCopied->setObjectName(QStringLiteral("lblCopied"));
    lblCopied->setGeometry(24, 326, 260, 18);

    lblExample = new QLabel(this);
    lblExample->setObjectName(QStringLiteral("lblExample"));
    lblExample->setGeometry(300, 100, 261, 16);
    imgExample = new ExampleUploadDialog(this);
    imgExample->setObjectName(QStringLiteral("imgExample"));
    imgExample->setGeometry(300, 118, 261, 172);

    btnZip = makeStepButton(this, "btnZip", QRect(24, 352, 140, 26));
    connect(btnZip, &QPushButton::clicked, this, [this] { reportFailures([this] { btnZipClick(); }); });
    btnShowAll = makeStepButton(this, "btnShowAll", QRect(172, 352, 112, 26));
    btnShowAll->hide();
    connect(
        btnShowAll, &QPushButton::clicked, this, [this] { reportFailures([this] { btnShowAllClick(); }); });
}

void TStepWebmail::activate(TWizardStep*)
{
    fTitle = translate("Send webmail");
    lbFiles->clear();
    fFiles.clear();
    if (const IFileInfoPtr archive = fMgr->TempShrinkedImagesArchive()) {
        fFiles.push_back(archive);
    } else {
        const ISoundTrackListPtr sounds = fMgr->Sounds();
        for (int i = 0; i < sounds->Count(); ++i) {
            const ISoundTrackPtr sound = sounds->getItem(i);
            if (const IFileInfoPtr file = sound->getClassification())
                fFiles.push_back(file);
            if (const SoundAttachment* attachment = sound->getAttachment()) {
                for (int k = 0; k < attachment->getImageCount(); ++k)
                    fFiles.push_back(attachment->getImage(k));
            }
        }
    }
    // Needs fFiles complete, as the rows are built from it.
    doLayout();
    // With no file or one there is nothing left to click, as fillList has already copied a sole
    // path, so the button reads Done at once. From two files on it reads Cancel until one row is
    // left or the archive is made.
    fButtonState = fFiles.size() < 2 ? wbsDone : wbsCancel;
    fMgr->display(this);
}

void TStepWebmail::doLayout()
{
    QString info
        = translate("Your voice message and related files need to be uploaded to your email service as "
                    "attachments. ")
        + translate(
            "Instead of navigating your hard disk when attaching each file, simply paste the file path into "
            "the file upload dialog. ")
        + translate("Click each item in the list to copy its path to the clipboard. ");
    if (fFiles.size() > 1)
        info += QLatin1Char(' ') + translate("Or combine all files into a single Zip archive. ");
    lblInfo->setText(info);
    btnCopy->setText(translate("Copy"));
    btnShowAll->setText(translate("Show all"));
    lblExample->setText(translate("Example File Upload Dialog"));
    btnZip->setText(translate("Make Zip archive"));
    fillList();
}

void TStepWebmail::fillList()
{
    lbFiles->clear();
    for (std::size_t i = 0; i < fFiles.size(); ++i) {
        auto* row = new QListWidgetItem(fFiles[i]->Name(), lbFiles);
        // Row numbers shift when a row is removed, the stored index does not: with three files,
        // once row 0 is gone, the new row 0 carries index 1.
        row->setData(Qt::UserRole, static_cast<int>(i));
    }
    if (lbFiles->count() > 0) {
        lbFiles->setCurrentRow(0);
        const QString path = fFiles.front()->FullName();
        edPath->setText(path);
        QGuiApplication::clipboard()->setText(path);
    }
    // Matches the row selected above, whose path is already copied, so the first click on another
    // row drops row 0.
    fLastSelectedIndex = 0;
    btnShowAll->hide();
    showCopiedCount();
    btnZip->setVisible(fFiles.size() > 1);
}

// The selected row counts as copied along with the dropped ones, hence the plus one. With three
// files the full list gives 3 - 3 + 1, "1 of 3"; with one row dropped, 3 - 2 + 1 gives "2 of 3".
void TStepWebmail::showCopiedCount()
{
    const int total = static_cast<int>(fFiles.size());
    lblCopied->setText(translate("Copied") + QStringLiteral(": ")
        + translate("%0d of %1d")
              .replace(QStringLiteral("%0d"), QString::number(total - lbFiles->count() + 1))
              .replace(QStringLiteral("%1d"), QString::number(total)));
}

// The row is read again after the removal, because that shifts row numbers. With files A, B and C
// and A selected, a click on C gives row 2; A is taken out, C becomes row 1, and that is what
// fLastSelectedIndex must hold.
void TStepWebmail::lbFilesClick()
{
    const int row = lbFiles->currentRow();
    if (row >= 0) {
        const int index = lbFiles->item(row)->data(Qt::UserRole).toInt();
        const QString path = fFiles.at(static_cast<std::size_t>(index))->FullName();
        edPath->setText(path);
        QGuiApplication::clipboard()->setText(path);
    }
    // A second click on the same row copies its path again and drops nothing. takeItem gives up
    // ownership of the item, so it has to be deleted here.
    if (row != fLastSelectedIndex && fLastSelectedIndex >= 0 && fLastSelectedIndex < lbFiles->count())
        delete lbFiles->takeItem(fLastSelectedIndex);
    fLastSelectedIndex = lbFiles->currentRow();
    // The last row is the one just copied, so every file has been handed over.
    if (lbFiles->count() == 1)
        setButtonStateNow(wbsDone);
    btnShowAll->setVisible(lbFiles->count() < static_cast<int>(fFiles.size()));
    showCopiedCount();
}

// Takes the path from the field, for when something else has been copied meanwhile; an empty field
// leaves the clipboard alone.
void TStepWebmail::btnCopyClick()
{
    if (!edPath->text().isEmpty())
        QGuiApplication::clipboard()->setText(edPath->text());
}

void TStepWebmail::btnShowAllClick()
{
    // The button state is not touched, so a Done reached before stays Done.
    fillList();
}

void TStepWebmail::btnZipClick()
{
    // Declared outside the try so that fFiles is replaced after the archive has been closed
    // without an error; until then the list stays as it is.
    IFileInfoPtr archive;
    try {
        // Lives inside the try, so unwinding restores the normal cursor before the handler reports
        // the error.
        const WaitCursor hourglass;
        const IDirectoryInfoPtr folder = SystemInfo::getWorkingDir(QStringLiteral("Tellora\\Email"))
                                             ->uniqueSubdir(QStringLiteral("shrink_"));
        archive = FileInfo::create(folder, QStringLiteral("archive.zip"));
        ZipWriter zip(archive->FullName());
        for (const IFileInfoPtr& file : fFiles) {
            QFile in(file->FullName());
            // One file that cannot be opened gives up the whole archive; otherwise the user could
            // send an incomplete one unawares.
            if (!in.open(QIODevice::ReadOnly))
                throw EInOutError(translate("Cannot read %1").arg(file->FullName()));
            zip.add(file->Name(), in.readAll());
        }
        // Closed explicitly so that an error raised while finishing the archive still reaches the
        // handler below.
        zip.close();
    } catch (const std::exception& e) {
        // Offering an archive that is not there would have the user attach nothing.
        ErrorHandler::instance().error(translate("The Zip archive could not be made."), e);
        return;
    }
    fFiles = { archive };
    fillList();
    setButtonStateNow(wbsDone);
    fMgr->display(this);
}

QString TStepWebmail::getPotentialSuccessorSteps()
{
    return QStringLiteral("(none)");
}

} // namespace tellora
