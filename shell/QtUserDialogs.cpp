#include "shell/QtUserDialogs.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "platform/shellapi/SessionEnd.h"
#include "shell/NoticePlacement.h"
#include "shell/TfoExtendedDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tellora {

namespace {

Q_LOGGING_CATEGORY(lcDialogs, "tellora.dialogs")

// A box of the session's end, which nobody answers (the session end closes it), leaves its words
// in the log.
void logWhenUnanswered(const QString& text)
{
    if (platform::shellapi::SessionEnd::ending())
        qCWarning(lcDialogs).noquote() << "the session ends; the box said:" << text;
}

// Where a save dialog starts: at initialName when its folder exists and answers; otherwise with the same name
// in the voice-message folder, or else the home folder. Never in the process's working folder,
// where a file dialog puts a relative name or a folder that is not there (My Documents on a
// desktop that has none).
// Whether path is a folder, asked off the window's thread, for a moment at most: a folder on a
// share that stopped answering would hold the window, and a dialog opened in it would list it on
// the window's thread. No answer in time counts as no folder.
bool isFolderSoon(const QString& path)
{
    struct Answer {
        std::mutex mutex;
        std::condition_variable given;
        std::optional<bool> folder;
    };
    auto answer = std::make_shared<Answer>();
    // Let go of: the program ends without waiting for a folder that does not answer.
    std::thread([answer, path] {
        const bool folder = QFileInfo(path).isDir();
        {
            const std::lock_guard lock(answer->mutex);
            answer->folder = folder;
        }
        answer->given.notify_all();
    }).detach();
    std::unique_lock lock(answer->mutex);
    answer->given.wait_for(lock, std::chrono::milliseconds(500), [&] { return answer->folder.has_value(); });
    return answer->folder.value_or(false);
}

QString startingPlace(const QString& initialName)
{
    const QFileInfo wanted(initialName);
    const bool namesFolder = initialName.isEmpty() || initialName.endsWith(QLatin1Char('/'));
    if (wanted.isAbsolute() && isFolderSoon(namesFolder ? initialName : wanted.absolutePath()))
        return initialName;
    QString folder = QDir::homePath();
    try {
        const IDirectoryInfoPtr voice = AppProps::getMurmexNotesDirectory();
        if (voice && isFolderSoon(voice->FullName()))
            folder = voice->FullName();
    } catch (const std::exception&) {
        // No voice folder can be had: the home folder.
    }
    return folder + QLatin1Char('/') + (namesFolder ? QString() : wanted.fileName());
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardOf(DialogButton b)
{
    switch (b) {
    case DialogButton::Ok:
        return QMessageBox::Ok;
    case DialogButton::Cancel:
        return QMessageBox::Cancel;
    case DialogButton::Abort:
        return QMessageBox::Abort;
    case DialogButton::Retry:
        return QMessageBox::Retry;
    case DialogButton::Ignore:
        return QMessageBox::Ignore;
    case DialogButton::Yes:
        return QMessageBox::Yes;
    case DialogButton::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QString boxTitle()
{
    return QApplication::applicationDisplayName();
}

} // namespace

void QtUserDialogs::showMessage(MessageKind kind, const QString& text)
{
    QMessageBox box(iconOf(kind), boxTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
    logWhenUnanswered(text);
}

void QtUserDialogs::showNotice(MessageKind kind, const QString& text)
{
    QWidget* window = QApplication::activeWindow();
    auto* box = new QMessageBox(iconOf(kind), boxTitle(), text, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    if (window && window->screen()) {
        // A message box gives itself its size when it is shown: shown once off the screen for it.
        box->setAttribute(Qt::WA_DontShowOnScreen);
        box->show();
        box->hide();
        box->setAttribute(Qt::WA_DontShowOnScreen, false);
        // The box's frame is drawn like the window's: the same title bar and borders around it.
        const QMargins frame(window->geometry().left() - window->frameGeometry().left(),
            window->geometry().top() - window->frameGeometry().top(),
            window->frameGeometry().right() - window->geometry().right(),
            window->frameGeometry().bottom() - window->geometry().bottom());
        QList<QRect> buttons;
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isVisible())
                buttons << QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QRect placed = noticePlacement(window->screen()->availableGeometry(), window->frameGeometry(),
            box->size().grownBy(frame), buttons);
        box->move(placed.topLeft());
    }
    box->show();
    logWhenUnanswered(text);
}

DialogButton QtUserDialogs::askQuestion(MessageKind kind, const QString& text,
    const std::vector<DialogButton>& buttons, DialogButton defaultButton)
{
    QMessageBox box(iconOf(kind), boxTitle(), text, QMessageBox::NoButton, QApplication::activeWindow());
    std::map<QAbstractButton*, DialogButton> answers;
    for (DialogButton b : buttons) {
        QPushButton* pb = box.addButton(standardOf(b));
        answers[pb] = b;
        if (b == defaultButton)
            box.setDefaultButton(pb);
    }
    if (!buttons.empty())
        box.setEscapeButton(box.button(standardOf(buttons.back())));
    box.exec();
    logWhenUnanswered(text);
    auto it = answers.find(box.clickedButton());
    return it != answers.end() ? it->second : (buttons.empty() ? DialogButton::Ok : buttons.back());
}

void QtUserDialogs::restoreCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void QtUserDialogs::beep()
{
    QApplication::beep();
}

void QtUserDialogs::beginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUserDialogs::endWaitCursor()
{
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QString QtUserDialogs::askSaveFileName(const QString& title, const QString& filters,
    const QString& initialName, const QString& defaultExtension, bool overwritePrompt)
{
    QFileDialog dialog(QApplication::activeWindow(), title, startingPlace(initialName), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt wants the extension without its dot.
    dialog.setDefaultSuffix(
        defaultExtension.startsWith(QLatin1Char('.')) ? defaultExtension.mid(1) : defaultExtension);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtUserDialogs::askSaveFileNameFiltered(
    const QString& title, const QString& filters, const QString& initialName, int& filterIndex)
{
    QFileDialog dialog(QApplication::activeWindow(), title, startingPlace(initialName), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The caller asks its own question about a file that exists, once the extension is on.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList names = dialog.nameFilters();
    if (filterIndex >= 1 && filterIndex <= names.size())
        dialog.selectNameFilter(names.at(filterIndex - 1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const int chosen = static_cast<int>(names.indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0)
        filterIndex = chosen + 1;
    return dialog.selectedFiles().constFirst();
}

QStringList QtUserDialogs::askOpenFileNames(
    const QString& title, const QString& filters, const QString& initialDir, bool multiple)
{
    QFileDialog dialog(QApplication::activeWindow(), title, initialDir, filters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtUserDialogs::askDirectory(const QString& title, const QString& initialDir)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initialDir);
}

ConfirmationAnswer QtUserDialogs::askConfirmation(
    const QString& title, const QString& text, const QString& checkboxCaption)
{
    TfoExtendedDialog dialog(QApplication::activeWindow(), checkboxCaption, text, title);
    const bool ok = dialog.exec() == QDialog::Accepted;
    return { ok, dialog.isChecked() };
}

} // namespace tellora
