// OfficeHost [file] [--addin ProgID] [--script file] [--version text] [--editor-type n]: the word
// processor's stand-in, the spreadsheet program's over a .xlsx file, the presentation program's for
// a .pptx file, or the mail program's over a mailbox directory. One document a process; the add-ins
// registered for the program are loaded, and the one
// --addin names, as a user adds one by hand.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/office/eml/MailMessage.h"
#include "platform/office/host/AddInHost.h"
#include "platform/office/host/HostScript.h"
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/om/WordApplication.h"
#include "platform/office/pack/Registration.h"
#include "platform/office/pptx/Presentation.h"
#include "platform/shellapi/SessionEnd.h"
#include "platform/web/EngineStart.h"

using namespace platform::office;

namespace {

// The program could not start (no such document, an unreadable script): a code no script line has.
constexpr int kCannotStart = 254;

} // namespace

int main(int argc, char* argv[])
{
    // The add-ins' windows show pages in this process.
    platform::web::prepareEngineStart();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OfficeHost"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The office program's stand-in for its add-ins."));
    parser.addHelpOption();
    const QCommandLineOption addInOption(
        QStringLiteral("addin"), QStringLiteral("Load this add-in too."), QStringLiteral("ProgID"));
    const QCommandLineOption scriptOption(
        QStringLiteral("script"), QStringLiteral("Run the commands of this file."), QStringLiteral("file"));
    const QCommandLineOption versionOption(QStringLiteral("version"),
        QStringLiteral("The version text the application object answers (16.0 unless told)."),
        QStringLiteral("text"), QStringLiteral("16.0"));
    const QCommandLineOption editorOption(QStringLiteral("editor-type"),
        QStringLiteral("The mail program's editor, as its inspectors answer it (2: HTML, 4: Word)."),
        QStringLiteral("n"), QString::number(olEditorHTML));
    parser.addOptions({ addInOption, scriptOption, versionOption, editorOption });
    parser.addPositionalArgument(QStringLiteral("file"),
        QStringLiteral(
            "The document (.docx), workbook (.xlsx), presentation (.pptx) or mailbox (a directory) to "
            "open."));
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    const QString suffix = files.isEmpty() ? QString() : QFileInfo(files.first()).suffix().toLower();
    const bool spreadsheet = suffix == QLatin1String("xlsx");
    const bool presenting = suffix == QLatin1String("pptx");
    const bool mailing = !files.isEmpty() && QFileInfo(files.first()).isDir();
    const QString program = spreadsheet ? QStringLiteral("Excel")
        : presenting                    ? QStringLiteral("PowerPoint")
        : mailing                       ? QStringLiteral("Outlook")
                                        : QStringLiteral("Word");
    const bool scripted = parser.isSet(scriptOption);
    auto complain = [scripted, program](const QString& text) {
        std::fprintf(stderr, "OfficeHost: %s\n", qPrintable(text));
        if (!scripted) {
            auto* box = new QMessageBox(QMessageBox::Warning, program, text, QMessageBox::Ok);
            box->setObjectName(QStringLiteral("officeHostMessage"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
    };

    QStringList scriptLines;
    if (scripted) {
        QFile script(parser.value(scriptOption));
        if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "OfficeHost: cannot read the script %s\n", qPrintable(script.fileName()));
            return kCannotStart;
        }
        scriptLines = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'));
    }

    std::shared_ptr<WordDocument> document;
    std::shared_ptr<Workbook> workbook;
    std::shared_ptr<Presentation> presentation;
    if (!files.isEmpty() && !mailing) {
        try {
            if (spreadsheet)
                workbook = std::make_shared<Workbook>(files.first());
            else if (presenting)
                presentation = std::make_shared<Presentation>(files.first());
            else if (suffix == QLatin1String("docx"))
                document = std::make_shared<WordDocument>(files.first());
            else
                throw DocxError(files.first().toStdString()
                    + ": only word-processor documents (.docx), workbooks (.xlsx) and presentations "
                      "(.pptx) are opened");
        } catch (const DocxError& error) {
            std::fprintf(stderr, "OfficeHost: %s\n", error.what());
            if (!scripted)
                QMessageBox::critical(nullptr, program, QString::fromStdString(error.what()));
            return kCannotStart;
        }
    }

    const auto application = platform::com::makeComObject<WordApplication>(std::make_shared<FailurePlan>(),
        spreadsheet      ? ohtExcel
            : presenting ? ohtPowerPoint
            : mailing    ? ohtOutlook
                         : ohtWord,
        parser.value(versionOption).toStdString());
    if (mailing) {
        try {
            application->openMailbox(files.first(), parser.value(editorOption).toInt());
        } catch (const MailError& error) {
            std::fprintf(stderr, "OfficeHost: %s\n", error.what());
            if (!scripted)
                QMessageBox::critical(nullptr, program, QString::fromStdString(error.what()));
            return kCannotStart;
        }
    }
    OfficeHostWindow window(*application);
    if (presentation)
        application->setPresentation(presentation);
    else if (workbook)
        application->setWorkbook(workbook);
    else
        application->setDocument(document);
    window.onFailure = [&](const QString& what, HRESULT hr) {
        complain(hr == E_FAIL
                ? what
                : QStringLiteral("%1 failed (0x%2)").arg(what).arg(quint32(hr), 8, 16, QLatin1Char('0')));
    };
    window.show();

    AddInHost addIns(*application, window);
    addIns.onFailure = complain;
    // The desktop's session ends (a log-out, a shut-down; Ctrl+C or a hang-up in a terminal): the
    // program ends as on a close with nobody to ask. The event loop ends first, and with it every
    // loop nested in it (a box that waits for an answer, whose caller then goes on as after its
    // Cancel); then the add-ins' shut-down ends their work into the open document or mail (a take as
    // Stop ends it), nothing is saved into the user's files, and the program quits. A second signal
    // while that runs changes nothing.
    bool sessionEnds = false;
    std::unique_ptr<platform::shellapi::SessionEnd> sessionEnd;
    try {
        sessionEnd = std::make_unique<platform::shellapi::SessionEnd>([&](int) {
            if (sessionEnds || application->sessionEnding())
                return;
            sessionEnds = true;
            QApplication::exit(0);
        });
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "OfficeHost: %s\n", error.what());
    }
    QStringList progIds;
    for (const std::string& progId : pack::addInsToLoad(program.toStdString()))
        progIds.append(QString::fromStdString(progId));
    progIds.append(parser.values(addInOption));
    for (const QString& progId : std::as_const(progIds))
        addIns.load(progId);
    addIns.startupComplete();
    application->activateWindow(window.windowTitle());

    int exitCode = 0;
    HostScript script(scriptLines, *application, window);
    if (scripted) {
        script.onFinished = [&](int code) {
            exitCode = code;
            addIns.shutDown();
            QApplication::exit(code);
        };
        script.start();
    }
    // One document a process: closing its window ends the program, whatever other windows show.
    const auto end = [&] {
        addIns.shutDown();
        QApplication::exit(exitCode);
    };
    QObject::connect(&window, &OfficeHostWindow::closed, &app, end);
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, end);
    const int result = QApplication::exec();
    if (sessionEnds)
        addIns.endSession();
    addIns.shutDown();
    return scripted ? exitCode : result;
}
