/*
 * Builds the window around one player and steers what it shows. Arguments and the open dialog both
 * end in loadMovie, which sizes the window, picks the scale mode, completes the address and hands
 * it to the player. The player answers by signals: loading shows the strip, loaded hides the strip
 * and the error panel, and failed swaps the strip for the reason. The title and saveAs read the
 * path back from the player, so the window keeps no copy of it.
 */
#include "swfviewer/TfoSwfPeek.h"

#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/ProgramStarts.h"
#include "shell/controls/WindowPlacement.h"
#include "swfviewer/TShockwaveFlashEx.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace tellora {

namespace {
const QString kFilter = QStringLiteral("Flash movie (.swf) (*.swf)");

// The movie file chosen in a dialog owned by the window; empty when cancelled.
QString askMovieFile(QWidget* owner, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(owner);
    dialog.setNameFilter(kFilter);
    dialog.setDefaultSuffix(QStringLiteral("swf"));
    dialog.setAcceptMode(mode);
    // Only opening demands an existing file; a save target may be a new name.
    if (mode == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

bool isWebAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}
}

TfoSwfPeek::TfoSwfPeek(const QList<QByteArray>& arguments, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("SwfPeek"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    setFont(font);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    auto* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"), this, &TfoSwfPeek::openFile);
    fSaveAs = file->addAction(QStringLiteral("&Save as"), this, &TfoSwfPeek::saveAs);
    fSaveAs->setEnabled(false);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QFrame(client);
    Panel1->setFixedHeight(161);
    Panel1->setAutoFillBackground(true);
    Label1 = new QLabel(QStringLiteral("Error"), Panel1);
    QFont bold = font;
    bold.setPixelSize(21);
    bold.setBold(true);
    Label1->setFont(bold);
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setFixedHeight(71);
    Memo1->setMaximumWidth(481);
    // The player is part of the program, never missing: the button to get one stays hidden.
    btnGoToWebSite = new QPushButton(QStringLiteral("Open Flash Player Website..."), Panel1);
    btnGoToWebSite->setFixedSize(177, 25);
    btnGoToWebSite->hide();
    // The reason wraps within the window, however narrow the movie made it.
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(32, 10, 8, 6);
    panelLayout->setSpacing(6);
    panelLayout->addWidget(Label1);
    panelLayout->addWidget(Memo1);
    panelLayout->addWidget(btnGoToWebSite);
    panelLayout->addStretch(1);
    Panel1->hide();
    layout->addWidget(Panel1);
    fLoading = new QFrame(client);
    auto* loadingLayout = new QHBoxLayout(fLoading);
    loadingLayout->setContentsMargins(32, 6, 8, 6);
    fLoadingText = new QLabel(fLoading);
    fLoadingText->setWordWrap(true);
    fStop = new QPushButton(QStringLiteral("Stop"), fLoading);
    loadingLayout->addWidget(fLoadingText, 1);
    loadingLayout->addWidget(fStop);
    fLoading->hide();
    layout->addWidget(fLoading);
    fFlash = new TShockwaveFlashEx(client);
    layout->addWidget(fFlash, 1);
    setCentralWidget(client);
    // Links the user clicks in a movie open as every other page of the suite does.
    fFlash->setUrlOpener([](const QUrl& url) { openUrl(url); });
    // These connections must stand before loadFromCommandLine runs at the end of the constructor:
    // a load that fails during that call would otherwise leave Panel1 hidden and give no reason.
    connect(fFlash, &platform::swf::TShockwaveFlash::failed, this, &TfoSwfPeek::showLoadError);
    connect(fFlash, &platform::swf::TShockwaveFlash::loaded, Panel1, &QWidget::hide);
    connect(fFlash, &platform::swf::TShockwaveFlash::loading, this, &TfoSwfPeek::showLoading);
    connect(fFlash, &platform::swf::TShockwaveFlash::loaded, fLoading, &QWidget::hide);
    connect(fStop, &QPushButton::clicked, fFlash, &platform::swf::TShockwaveFlash::stopLoading);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, fFlash, &platform::swf::TShockwaveFlash::stopLoading);
    resize(620, 546 + menuBar()->sizeHint().height());
    // A movie's size (800 x 800 when none is given) may be more than the screen has.
    keepFrameInWorkArea(this);

    askOpenFile = [](QWidget* owner) { return askMovieFile(owner, QFileDialog::AcceptOpen); };
    askSaveFile = [](QWidget* owner) { return askMovieFile(owner, QFileDialog::AcceptSave); };
    beep = [] { QApplication::beep(); };

    loadFromCommandLine(arguments);
}

void TfoSwfPeek::loadFromCommandLine(const QList<QByteArray>& args)
{
    // Without arguments the window stays empty, with its plain title and Save as disabled.
    if (args.isEmpty())
        return;
    const QByteArray encoding = args.size() >= 4 ? args[3] : QByteArray("ansi");
    const int height = args.size() >= 3 ? args[2].toInt() : 0; // not a number: 0
    const int width = args.size() >= 2 ? args[1].toInt() : 0;
    QString path;
    // The comparison is exact. A missing fourth argument or "ansi" takes the local 8-bit encoding;
    // anything else, "ANSI" included, is read as UTF-8.
    if (encoding == "ansi") {
        path = QString::fromLocal8Bit(args[0]);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        path = utf8.decode(args[0]);
        if (utf8.hasError())
            path.clear();
    }
    loadMovie(path, width, height);
}

void TfoSwfPeek::loadMovie(QString path, int width, int height)
{
    // Leaves a maximized or full-screen state first, so that the resize below sets the real size.
    setWindowState(Qt::WindowNoState);
    // The menu bar takes its height from the window, so it is added to keep the movie's area as
    // asked: 320 x 240 needs a window 240 plus the menu's height tall.
    const int menu = menuBar()->sizeHint().height();
    // One unusable size drops both. "wide" and "480" arrive as 0 and 480, and the movie shows
    // unscaled in 800 x 800.
    if (width <= 0 || height <= 0) {
        resize(800, 800 + menu);
        fFlash->setScaleMode(platform::swf::TShockwaveFlash::NoScale);
    } else {
        resize(width, height + menu);
        fFlash->setScaleMode(platform::swf::TShockwaveFlash::ShowAll);
    }
    // During construction the window is still hidden and this step is skipped; keepFrameInWorkArea
    // was set up there before the load.
    if (isVisible())
        fitFrameInWorkArea(this);
    // openFile passes a path that already has the prefix, which must not be doubled.
    if (!isWebAddress(path) && !path.startsWith(QLatin1String("file://")))
        path.prepend(QLatin1String("file://"));
    // Hidden before the load, not after it: a local file can fail inside LoadMovie, and the panel
    // that showLoadError opens then has to stay.
    Panel1->hide();
    fFlash->LoadMovie(0, path);
    setWindowTitle(QStringLiteral("SwfPeek-") + stripFilePrefix(fFlash->Movie()));
    // saveAs copies a file on disk, which a web address does not offer.
    fSaveAs->setEnabled(!isWebAddress(path));
}

QString TfoSwfPeek::stripFilePrefix(const QString& movie)
{
    return movie.startsWith(QLatin1String("file://")) ? movie.mid(7) : movie;
}

void TfoSwfPeek::showLoading(const QString& url)
{
    fLoadingText->setText(QStringLiteral("Loading the movie from %1 ...").arg(url));
    fLoading->show();
}

QString TfoSwfPeek::loadingText() const
{
    return fLoadingText->text();
}

void TfoSwfPeek::showLoadError(const QString& reason)
{
    // A failure may end a fetch that was under way, so the strip goes as the reason appears. The
    // panel stays until a movie loads or loadMovie is called again.
    fLoading->hide();
    Memo1->setPlainText(reason);
    Panel1->show();
}

QString TfoSwfPeek::panelText() const
{
    return Memo1->toPlainText();
}

void TfoSwfPeek::openFile()
{
    const QString file = askOpenFile(this);
    // A cancelled dialog leaves the shown movie alone. The zero sizes choose the unscaled 800 x
    // 800 view.
    if (!file.isEmpty())
        loadMovie(QStringLiteral("file://") + file, 0, 0);
}

void TfoSwfPeek::saveAs()
{
    const QString target = askSaveFile(this);
    if (target.isEmpty())
        return;
    const QString source = stripFilePrefix(fFlash->Movie());
    // The file may have gone since it was loaded, and a copy onto itself has nothing to do. Both
    // cases only beep, before anything is written.
    if (!File2::exists(source) || FileInfo::create(source)->equals(FileInfo::create(target))) {
        beep();
        return;
    }
    try {
        File2::copy(source, target, false);
    } catch (const EInOutError& e) {
        // A failed copy is reported through the listener and the window goes on with its movie.
        ErrorHandler::instance().error(e);
    }
}

} // namespace tellora
