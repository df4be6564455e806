/*
 * Plays text lines as user actions on the running program: selecting, typing, pressing buttons,
 * waiting and taking pictures. step() reads the lines in a loop and hands most of them to run(). A
 * line that waits, or that may open a question box, leaves the loop, and a timer calls step()
 * again from the event loop. fNext moves on before a line is carried out, so a step() that runs
 * inside a box's own event loop takes the following line. An error goes through fail() to
 * finish(), which reports the end of the script once.
 */
#include "platform/office/host/HostScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/office/host/MailPane.h"
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/host/SheetPane.h"
#include "platform/office/host/SlidePane.h"
#include "platform/office/om/WordApplication.h"
#include "platform/office/pptx/Presentation.h"

namespace platform::office {

namespace {

bool matches(const QWidget* widget, const QString& name)
{
    if (widget->objectName() == name)
        return true;
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    // The & that marks a shortcut letter is taken out, so "Save" finds a button whose text is
    // "&Save".
    return button && !name.isEmpty() && button->text().remove(QLatin1Char('&')) == name;
}

// Whether a user sees the widget, or would once its page of a tab or stack is brought to front.
bool reachable(const QWidget* widget)
{
    // A page that is not in front is itself hidden by its stack, and that is allowed. Any other
    // hidden widget on the way up rules the button out. isVisible() would not do here, as it is
    // false for everything on a page at the back.
    for (; widget && !widget->isWindow(); widget = widget->parentWidget())
        if (widget->isHidden() && !qobject_cast<const QStackedWidget*>(widget->parentWidget()))
            return false;
    return widget && widget->isVisible();
}

// Brings the pages that hold the widget to front, as a user picks a ribbon tab before its button.
void reveal(QWidget* widget)
{
    // The walk goes on to the window, so that with tabs inside tabs each level is switched.
    for (; widget && !widget->isWindow(); widget = widget->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget())) {
            // A QTabWidget keeps its pages in a stack of its own. Switching through the tab widget
            // moves the tab bar along with the page.
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(widget);
            else
                stack->setCurrentWidget(widget);
        }
}

// The main window and, beside it, every other window the program shows (an add-in's windows), as a
// user sees them side by side.
QImage grabShown(QWidget& main)
{
    std::vector<QPixmap> pictures { main.grab() };
    // Tool tips and popups are left out, and so are windows that are not visible at the moment.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &main && top->isVisible() && top->windowType() != Qt::ToolTip
            && top->windowType() != Qt::Popup)
            pictures.push_back(top->grab());
    // Widths add up and the greatest height counts: 800 x 600 beside 300 x 700 gives 1100 x 700,
    // with white below the shorter picture.
    QSize size;
    for (const QPixmap& picture : pictures)
        size = QSize(size.width() + picture.width(), std::max(size.height(), picture.height()));
    QImage shown(size, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    int x = 0;
    for (const QPixmap& picture : pictures) {
        painter.drawPixmap(x, 0, picture);
        x += picture.width();
    }
    return shown;
}

// A button named `name` that a user can reach in a visible window named `window` (any window when
// empty).
QAbstractButton* findButton(const QString& window, const QString& name)
{
    // The first match wins. A disabled button is found too, and run() then says that it is
    // disabled.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || (!window.isEmpty() && top->objectName() != window))
            continue;
        for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
            if (reachable(button) && matches(button, name))
                return button;
    }
    return nullptr;
}

// A name to wait for may be a window's object name or a button in any visible window, so "wait"
// serves for both.
bool windowShows(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == name)
            return true;
    return findButton({}, name) != nullptr;
}

} // namespace

HostScript::HostScript(
    QStringList lines, WordApplication& application, OfficeHostWindow& window, QObject* parent)
    : QObject(parent)
    , fLines(std::move(lines))
    , fApplication(application)
    , fWindow(window)
{
}

void HostScript::start()
{
    // Goes through the event loop, so start() returns before the first line runs.
    QTimer::singleShot(0, this, &HostScript::step);
}

void HostScript::finish(int exitCode)
{
    if (fFinished)
        return;
    // Set before the callback, so that a timer still pending finds the script finished and does
    // nothing.
    fFinished = true;
    if (onFinished)
        onFinished(exitCode);
}

void HostScript::fail(const QString& why)
{
    qWarning("script line %d: %s", fNext, qPrintable(why));
    finish(std::min(fNext, kLastLineCode));
}

void HostScript::step()
{
    // fFinished is looked at again for each line, since a command can end the script while it
    // runs.
    while (!fFinished && fNext < fLines.size()) {
        const QString line = fLines[fNext++].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first space separates, so an argument keeps its inner spaces: "click Save
        // beside" gives the command "click" and the argument "Save beside".
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString command = line.left(space < 0 ? line.size() : space);
        const QString argument = space < 0 ? QString() : line.mid(space + 1).trimmed();
        if (command == QLatin1String("wait")) {
            const QStringList parts = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool ok = false;
            // Exactly two words are accepted, so a name with a space in it cannot be waited for.
            // With any other number ok stays false and the line fails.
            const int limit = parts.size() == 2 ? parts[1].toInt(&ok) : 0;
            if (!ok || limit < 0)
                return fail(QStringLiteral("wait needs a name and a limit in milliseconds"));
            // The limit becomes a point in time, so the repeated looks do not extend it.
            return waitFor(parts[0], QDateTime::currentMSecsSinceEpoch() + limit);
        }
        if (command == QLatin1String("wait-file")) {
            // The last space separates here, so the path may hold spaces: "/tmp/my file.txt 500"
            // waits up to 500 ms for "/tmp/my file.txt".
            const qsizetype space = argument.lastIndexOf(QLatin1Char(' '));
            bool ok = false;
            const int limit = space > 0 ? argument.mid(space + 1).toInt(&ok) : 0;
            if (!ok || limit < 0)
                return fail(QStringLiteral("wait-file needs a path and a limit in milliseconds"));
            return waitForFile(argument.left(space), QDateTime::currentMSecsSinceEpoch() + limit);
        }
        if (command == QLatin1String("pause")) {
            bool ok = false;
            const int ms = argument.toInt(&ok);
            if (!ok || ms < 0)
                return fail(QStringLiteral("pause needs milliseconds"));
            // A timer and not a sleep, so that the program goes on handling its events during the
            // pause.
            QTimer::singleShot(ms, this, &HostScript::step);
            return;
        }
        if (command == QLatin1String("quit"))
            return finish(0);
        // run() returns an empty text for success and otherwise the reason, which ends the script.
        const QString why = run(command, argument);
        if (!why.isEmpty())
            return fail(why);
        // For these commands run() has queued a step() of its own. Going on in this loop as well
        // would run the next line before the button's effects were handled.
        if (command == QLatin1String("click") || command == QLatin1String("press")
            || command == QLatin1String("close-inspector") || command == QLatin1String("press-inspector"))
            return; // the next line was queued before the button was pressed
        if (command == QLatin1String("close") || command == QLatin1String("save"))
            return; // the next line was queued (it may answer a question); the program may end
    }
    // The loop also ends when a command finished the script, so both conditions are tested.
    if (!fFinished && fNext >= fLines.size())
        finish(0);
}

void HostScript::waitFor(const QString& name, qint64 deadline)
{
    if (fFinished)
        return;
    // The look comes before the deadline, so a limit of 0 still gets one look.
    if (windowShows(name))
        return step();
    if (QDateTime::currentMSecsSinceEpoch() >= deadline)
        return fail(QStringLiteral("%1 did not show in time").arg(name));
    // Looks again every 20 ms and leaves the event loop free in between. With this as context, the
    // timer's call is dropped if the script is destroyed.
    QTimer::singleShot(20, this, [this, name, deadline] { waitFor(name, deadline); });
}

void HostScript::waitForFile(const QString& path, qint64 deadline)
{
    if (fFinished)
        return;
    // Existence is enough: the file may still be being written when the script goes on.
    if (QFileInfo::exists(path))
        return step();
    if (QDateTime::currentMSecsSinceEpoch() >= deadline)
        return fail(QStringLiteral("%1 did not come in time").arg(path));
    QTimer::singleShot(20, this, [this, path, deadline] { waitForFile(path, deadline); });
}

QString HostScript::run(const QString& command, const QString& argument)
{
    // May be null, for instance when a workbook or presentation is open instead, so each command
    // that needs it checks first.
    const auto& document = fApplication.document();
    if (command == QLatin1String("select")) {
        const QStringList parts = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool okStart = false, okEnd = false;
        const int start = parts.size() == 2 ? parts[0].toInt(&okStart) : 0;
        const int end = parts.size() == 2 ? parts[1].toInt(&okEnd) : 0;
        if (!okStart || !okEnd)
            return QStringLiteral("select needs a start and an end");
        if (!document)
            return QStringLiteral("no document is open");
        document->setSelection(start, end);
        // Follows every direct change of the document in this method: select, select-footnote and
        // type.
        fApplication.changed();
        return {};
    }
    if (command == QLatin1String("select-footnote")) {
        const QStringList parts = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok[3] = {};
        int values[3] = {};
        // With any other number of words the loop does not run and ok stays false, so the one test
        // below covers a wrong count as well as a bad number.
        for (int i = 0; i < 3 && parts.size() == 3; ++i)
            values[i] = parts[i].toInt(&ok[i]);
        if (!ok[0] || !ok[1] || !ok[2])
            return QStringLiteral("select-footnote needs a footnote, a start and an end");
        if (!document)
            return QStringLiteral("no document is open");
        const std::vector<WordId> notes = document->footnoteIds();
        if (values[0] < 1 || size_t(values[0]) > notes.size())
            return QStringLiteral("the document has no footnote %1").arg(values[0]);
        // Footnotes count from 1 in the script and from 0 in the vector: "select-footnote 2 0 5"
        // takes notes[1] and selects 0 to 5 in it. The range check above keeps the index valid.
        document->setSelection({ StoryType::Footnotes, notes[size_t(values[0]) - 1] }, values[1], values[2]);
        fApplication.changed();
        return {};
    }
    if (command == QLatin1String("select-cell") || command == QLatin1String("select-sheet")) {
        const auto& book = fApplication.workbook();
        if (!book)
            return QStringLiteral("no workbook is open");
        auto* pane = fWindow.findChild<SheetPane*>();
        if (!pane)
            return QStringLiteral("the window shows no sheet");
        // The pane's answer is passed on as this method's result, so an empty text must mean
        // success there too.
        return command == QLatin1String("select-cell") ? pane->selectCell(argument)
                                                       : pane->selectSheet(argument);
    }
    if (command == QLatin1String("select-slide") || command == QLatin1String("show")) {
        bool ok = false;
        const int index = argument.toInt(&ok);
        const auto& presentation = fApplication.presentation();
        if (!presentation)
            return QStringLiteral("no presentation is open");
        // Slides count from 1. An argument that is no number leaves ok false and gets the same
        // message.
        if (!ok || index < 1 || index > presentation->slideCount())
            return QStringLiteral("the presentation has no slide %1").arg(argument);
        if (command == QLatin1String("show"))
            fWindow.slidePane().startShow(index);
        else
            fWindow.slidePane().selectSlide(index);
        return {};
    }
    if (command == QLatin1String("next") || command == QLatin1String("escape")) {
        // The running show's window tells whether there is a show to move on or end.
        if (!fWindow.slidePane().showWindow())
            return QStringLiteral("no slide show runs");
        if (command == QLatin1String("next"))
            fWindow.slidePane().nextSlide();
        else
            fWindow.slidePane().endShow();
        return {};
    }
    // Matched by ending, so that these commands share one check for a mail pane. The first three
    // work on the pane; those after them need an open inspector.
    if (command.endsWith(QLatin1String("-folder")) || command.endsWith(QLatin1String("-mail"))
        || command.endsWith(QLatin1String("-inspector"))) {
        MailPane* mail = fWindow.mailPane();
        if (!mail)
            return QStringLiteral("no mailbox is open");
        if (command == QLatin1String("select-folder"))
            return mail->selectFolder(argument);
        if (command == QLatin1String("select-mail"))
            return mail->selectMail(argument);
        if (command == QLatin1String("open-mail"))
            return mail->openSelectedMail();
        MailInspectorWindow* inspector = mail->activeInspectorWindow();
        if (!inspector)
            return QStringLiteral("no inspector is open");
        if (command == QLatin1String("press-inspector")) {
            // Looked up by object name alone; unlike "click" and "press", the button's text is not
            // tried.
            QAbstractButton* button = inspector->findChild<QAbstractButton*>(argument);
            if (!button)
                return QStringLiteral("the inspector has no button %1").arg(argument);
            // Queued before the click, because click() may open a modal box and not return until
            // it is closed. The box's own event loop then runs the next line, which can press a
            // button in it.
            QTimer::singleShot(0, this, &HostScript::step);
            button->click();
            return {};
        }
        if (command == QLatin1String("close-inspector")) {
            QTimer::singleShot(0, this, &HostScript::step); // the save question may be pressed next
            inspector->close();
            return {};
        }
        if (command == QLatin1String("grab-inspector")) {
            if (argument.isEmpty() || !inspector->grab().save(argument, "PNG"))
                return QStringLiteral("cannot save the picture to %1").arg(argument);
            return {};
        }
    }
    if (command == QLatin1String("type")) {
        if (!document)
            return QStringLiteral("no document is open");
        // A refusal becomes the script's error text; an exception must not escape into Qt's event
        // loop.
        try {
            document->typeText(argument);
        } catch (const std::exception& error) {
            return QString::fromStdString(error.what());
        }
        fApplication.changed();
        return {};
    }
    if (command == QLatin1String("click") || command == QLatin1String("press")) {
        QString window, name = argument;
        // "click" looks in the main window alone. "press" looks in every visible window unless one
        // is named before a slash: "press changedOnDisk/replace" looks for "replace" in the window
        // "changedOnDisk".
        if (command == QLatin1String("click"))
            window = fWindow.objectName();
        else if (const qsizetype slash = argument.indexOf(QLatin1Char('/')); slash >= 0) {
            window = argument.left(slash);
            name = argument.mid(slash + 1);
        }
        QAbstractButton* button = findButton(window, name);
        if (!button)
            return QStringLiteral("there is no button %1").arg(argument);
        // click() on a disabled button does nothing, so without this test the script would go on
        // as if it had been pressed.
        if (!button->isEnabled())
            return QStringLiteral("the button %1 is disabled").arg(argument);
        // The button may sit on a ribbon tab at the back, which findButton() accepts, so its page
        // is brought forward first.
        reveal(button);
        QTimer::singleShot(0, this, &HostScript::step);
        button->click();
        return {};
    }
    if (command == QLatin1String("grab")) {
        // The format is given outright, so the file name's ending does not decide it.
        if (argument.isEmpty() || !grabShown(fWindow).save(argument, "PNG"))
            return QStringLiteral("cannot save the picture to %1").arg(argument);
        return {};
    }
    if (command == QLatin1String("grab-screen")) {
        // The whole screen, with the add-ins' own windows over the document (on a real display;
        // offscreen there is no screen to grab).
        QScreen* screen = QGuiApplication::primaryScreen();
        if (argument.isEmpty() || !screen || !screen->grabWindow(0).save(argument, "PNG"))
            return QStringLiteral("cannot save the picture to %1").arg(argument);
        return {};
    }
    if (command == QLatin1String("close")) {
        // The next line may answer the question; when the answer keeps the window (Cancel), the
        // script goes on over it.
        QTimer::singleShot(0, this, &HostScript::step);
        fWindow.close();
        return {};
    }
    if (command == QLatin1String("save")) {
        // Any one of the three kinds will do; the window saves what it has open.
        if (!document && !fApplication.workbook() && !fApplication.presentation())
            return QStringLiteral("no document is open");
        // The next line may answer the question about a file another program changed.
        QTimer::singleShot(0, this, &HostScript::step);
        return fWindow.save() ? QString() : QStringLiteral("the document was not saved");
    }
    // No branch above took the command, so a misspelt line ends the script instead of being
    // skipped.
    return QStringLiteral("unknown command %1").arg(command);
}

} // namespace platform::office
