#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

namespace platform::office {

class OfficeHostWindow;
class WordApplication;

// Drives the program from a file of commands, one a line (blank lines and lines starting with '#'
// are skipped):
//   select <start> <end>     the document's selection, in the model's positions
//   select-footnote <n> <start> <end>  the selection inside the document's n-th footnote (from 1)
//   type <text>              replaces the selection with the rest of the line
//   select-cell <B2>         the active cell of the workbook's active sheet, as a click on it
//   select-sheet <name>      the workbook's sheet of that name, as a click on its tab
//   select-slide <n>         picks the presentation's n-th slide in the slide list (from 1)
//   show <n>                 starts the slide show at the n-th slide
//   next                     the slide show's next slide (past the last one it ends)
//   escape                   ends the slide show
//   select-folder <name>     the mailbox's folder (Inbox, Drafts, Outbox, Sent), as a click on it
//   select-mail <file>       the mail of the folder shown with that file name, as a click on it
//   open-mail                opens the selected mail in an inspector, as a double click does
//   press-inspector <name>   a button of the inspector in front (replyAll, newMail, saveDraft)
//   close-inspector          closes the inspector in front as a user does (asking to save)
//   grab-inspector <file>    the inspector in front as a PNG picture
//   click <id>               the ribbon control or command-bar button with that id or tag
//   press [<window>/]<name>  a button of any window, by object name (or by its text)
//   wait <name> <ms>         until a window or button of that object name shows, at most ms
//   wait-file <path> <ms>    until a file of that path is there (a test's sign), at most ms
//   pause <ms>
//   grab <file>              the main window as a PNG picture, every other window shown beside it
//   save                     over a file another program changed the next line answers the
//                            question, as in press changedOnDisk/saveBeside (Cancel fails the line)
//   close                    closes the window as a user does (the program then ends); over a
//                            changed document the next line answers the question, as in
//                            press saveChanges/Save (after Cancel the script goes on)
//   quit                     ends the script (so does its end)
// Each line runs from the event loop, and the next one is queued before a click or press, so a
// script also drives the modal windows a click opens. The first line that fails ends the program
// with its line number as exit code (at most kLastLineCode).
class HostScript : public QObject {
    Q_OBJECT
public:
    static constexpr int kLastLineCode = 250;

    HostScript(
        QStringList lines, WordApplication& application, OfficeHostWindow& window, QObject* parent = nullptr);
    void start();

    // Called once: with 0 after the last line or quit, else with the failing line's code.
    std::function<void(int exitCode)> onFinished;

private:
    void step();
    // Empty when the line worked; otherwise why it failed.
    QString run(const QString& command, const QString& argument);
    void fail(const QString& why);
    void finish(int exitCode);
    void waitFor(const QString& name, qint64 deadline);
    void waitForFile(const QString& path, qint64 deadline);

    QStringList fLines;
    int fNext = 0;
    bool fFinished = false;
    WordApplication& fApplication;
    OfficeHostWindow& fWindow;
};

} // namespace platform::office
