/*
 * Drives the real window with movies written to the temp folder or served on the loopback
 * interface, and checks what a user would notice: sizes, titles, panels, Save as and clicks. The
 * Window fixture builds it from raw arguments, or from none when a test has to set the player's
 * limits before calling loadMovie. Local loads are checked at once. Loads from an address end
 * later, so those tests poll until there is a player or an error panel. The beep and the dialogs a
 * test needs are replaced by lambdas, so nothing waits for a user.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

#include "common/ErrorHandler.h"
#include "platform/swf/tests/SwfTestMovies.h"
#include "swfviewer/TShockwaveFlashEx.h"
#include "swfviewer/TfoSwfPeek.h"
#include "testing/ExternalProgram.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/Screenshots.h"

using namespace tellora;
using platform::swf::TShockwaveFlash;

namespace {

QString writeMovie(const QString& name)
{
    // Built once and shared by all calls, so every file written here has the same content.
    static const auto bytes = swf_test::MakerMovie::bytes();
    const QString path = QDir::temp().filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    // The file is closed as the function returns, which flushes it, so the caller can load it by
    // name straight away.
    return path;
}

// A window shown and settled, the movie not stepped by a timer.
// The windows of these tests play no sound: no server answers them.
bool withoutSoundServer()
{
    // Returns a value only so that it can initialize a member of Window.
    return qputenv("PULSE_SERVER", "unix:/nonexistent/native");
}

struct Window {
    // Must stay declared above peek. Members are initialized in this order, and peek's constructor
    // may already load a movie, by which time the variable has to be set.
    bool silent = withoutSoundServer();
    TfoSwfPeek peek;
    int beeps = 0;
    explicit Window(const QList<QByteArray>& args)
        : peek(args)
    {
        peek.beep = [this] { ++beeps; };
        // A movie given in the arguments is loaded by now; from here on its frames move only when
        // a test calls stepFrame.
        peek.flash()->setAutoAdvance(false);
        peek.show();
        // Lets the show and layout events run, so that sizes and visibility can be checked right
        // after construction.
        QCoreApplication::processEvents();
    }
};

// A one-answer HTTPS server on the loopback interface with a certificate made for the test and
// trusted by this process only.
class LoopbackHttpsServer : public QSslServer {
public:
    // Makes a key and certificate, serves with them and makes the process trust them. Build the
    // server before the window that asks it, so that the trust is in place when the request is
    // made.
    explicit LoopbackHttpsServer(QByteArray body)
        : fBody(std::move(body))
    {
        const QString dir = QDir::temp().path();
        const auto run = testing_support::runProgram({ "openssl", "req", "-x509", "-newkey", "rsa:2048",
            "-nodes", "-keyout", (dir + "/key.pem").toStdString(), "-out", (dir + "/cert.pem").toStdString(),
            "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" });
        // EXPECT is used because gtest's ASSERT macros return from the function and cannot stand
        // in a constructor.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        QFile keyFile(dir + "/key.pem"), certFile(dir + "/cert.pem");
        EXPECT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
        const QSslCertificate cert(&certFile, QSsl::Pem);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(cert);
        config.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        setSslConfiguration(config);
        // Extends a copy of the default configuration, so the usual authorities stay trusted as
        // well. The change lasts for the rest of the process.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(trusting);
        // For a QSslServer this signal comes after the handshake, so the socket is ready for the
        // request itself. The loop empties the queue, since several connections may be waiting.
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    fRequest += socket->readAll();
                    // The request may arrive in pieces. Nothing is answered until the blank line
                    // that ends its headers has come.
                    if (!fRequest.contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(fBody.size())
                        + "\r\nConnection: close\r\n\r\n" + fBody);
                    // Closes only after the pending bytes are written, so the answer is not cut
                    // short.
                    socket->disconnectFromHost();
                });
            }
        });
        // No port is given, so the system picks a free one; url() asks for it through
        // serverPort().
        listen(QHostAddress::LocalHost);
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    QByteArray fBody;
    QByteArray fRequest;
};

} // namespace

// Each case is one command line with the central area, scale mode and outcome it must give. The
// area excludes the menu bar, as loadMovie adds the menu's height to the window.
TEST(TfoSwfPeekTest, CommandLinesSetSizeScaleAndPath)
{
    const QString movie = writeMovie("m.swf");
    const QString odd = writeMovie("a b#c.swf");
    // The escapes spell accented letters in UTF-8, two bytes each, so a wrong decoding would name
    // a file that does not exist.
    const QString accented = writeMovie(QString::fromUtf8("d\xC3\xA9j\xC3\xA0.swf"));
    struct Case {
        const char* name;
        QList<QByteArray> args;
        QSize area;
        int scaleMode;
        bool plays;
    };
    const Case cases[] = {
        { "640 480 utf8", { movie.toUtf8(), "640", "480", "utf8" }, { 640, 480 }, TShockwaveFlash::ShowAll,
            true },
        { "0 0", { movie.toUtf8(), "0", "0" }, { 800, 800 }, TShockwaveFlash::NoScale, true },
        { "a non-number counts 0", { movie.toUtf8(), "wide", "480" }, { 800, 800 }, TShockwaveFlash::NoScale,
            true },
        { "path only", { movie.toUtf8() }, { 800, 800 }, TShockwaveFlash::NoScale, true },
        { "ANSI decodes UTF-8", { accented.toUtf8(), "320", "240", "ANSI" }, { 320, 240 },
            TShockwaveFlash::ShowAll, true },
        { "raw path with space and hash", { odd.toUtf8(), "320", "240", "utf8" }, { 320, 240 },
            TShockwaveFlash::ShowAll, true },
        { "invalid UTF-8", { QByteArray("\xFF\xFEm.swf"), "320", "240", "utf8" }, { 320, 240 },
            TShockwaveFlash::ShowAll, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.args);
        // The area the command line asks for, cut where the screen has no room for it: the
        // window's frame and menu stay inside the work area.
        const QRect workArea = w.peek.screen()->availableGeometry();
        EXPECT_TRUE(workArea.contains(w.peek.frameGeometry()));
        // What the work area leaves once frame and menu are taken off. If it were 800 x 600 and
        // they took 0 x 22, the room would be 800 x 578, and a wanted 800 x 800 would become 800 x
        // 578.
        const QSize room = workArea.size() - (w.peek.frameGeometry().size() - w.peek.centralWidget()->size());
        const QSize area = c.area.boundedTo(room);
        EXPECT_EQ(w.peek.centralWidget()->size(), area);
        // Checked only when the movie plays: the visible error panel shares the layout and takes
        // height from the player.
        if (c.plays) {
            EXPECT_EQ(w.peek.flash()->size(), area);
        }
        EXPECT_EQ(w.peek.flash()->ScaleMode(), c.scaleMode);
        EXPECT_EQ(w.peek.flash()->player() != nullptr, c.plays) << w.peek.flash()->lastError().toStdString();
        EXPECT_EQ(w.peek.panel()->isVisible(), !c.plays);
        if (c.plays) {
            EXPECT_EQ(w.peek.windowTitle(), "SwfPeek-" + QString::fromUtf8(c.args[0]));
            EXPECT_TRUE(w.peek.saveAsAction()->isEnabled());
        } else {
            // The undecodable path was cleared, which leaves nothing after the dash.
            EXPECT_EQ(w.peek.windowTitle(), QStringLiteral("SwfPeek-"));
            EXPECT_FALSE(w.peek.panelText().isEmpty());
            testing_support::saveGrab(w.peek, "SwfPeek-cannot-show");
        }
        if (QByteArray(c.name) == "0 0")
            testing_support::saveGrab(w.peek, "SwfPeek-unscaled-800x800");
        if (QByteArray(c.name) == "640 480 utf8")
            testing_support::saveGrab(w.peek, "SwfPeek-640x480");
    }

    // With no arguments nothing is loaded, and that is not an error: no player and no panel.
    Window none({});
    EXPECT_EQ(none.peek.windowTitle(), QStringLiteral("SwfPeek"));
    EXPECT_FALSE(none.peek.flash()->player());
    EXPECT_FALSE(none.peek.saveAsAction()->isEnabled());
    EXPECT_FALSE(none.peek.panel()->isVisible());
}

TEST(TfoSwfPeekTest, WebAddressesPlayWithSaveAsDisabled)
{
    testing_support::LoopbackHttpServer server;
    const auto movie = swf_test::MakerMovie::bytes();
    const QByteArray body(reinterpret_cast<const char*>(movie.data()), static_cast<qsizetype>(movie.size()));
    server.serve("/show.swf", testing_support::HttpAnswer::sized(body));
    const QString address = server.url("/show.swf").toString();
    Window w({ address.toUtf8(), "320", "240", "utf8" });
    // The title and the disabled Save as are set inside loadMovie, so they can be checked before
    // the movie has arrived.
    EXPECT_EQ(w.peek.windowTitle(), "SwfPeek-" + address);
    EXPECT_FALSE(w.peek.saveAsAction()->isEnabled());
    // The load may finish while the window settles: wait for its outcome, not for a signal.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.peek.flash()->player() || w.peek.panel()->isVisible(); }, 20000));
    EXPECT_TRUE(w.peek.flash()->player()) << w.peek.panelText().toStdString();

    // A secure address is an address too, never a file name.
    LoopbackHttpsServer https(body);
    const QString secureAddress = https.url("/secure.swf");
    Window secure({ secureAddress.toUtf8(), "320", "240", "utf8" });
    EXPECT_EQ(secure.peek.windowTitle(), "SwfPeek-" + secureAddress);
    EXPECT_FALSE(secure.peek.saveAsAction()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return secure.peek.flash()->player() || secure.peek.panel()->isVisible(); }, 20000));
    EXPECT_TRUE(secure.peek.flash()->player()) << secure.peek.panelText().toStdString();

    // A movie larger than the limit is refused, told by its length or found while it comes.
    server.serve("/sized.swf", testing_support::HttpAnswer::sized(body));
    server.serve("/unsized.swf", testing_support::HttpAnswer::slow(body, 4096, 10, true));
    for (const char* path : { "/sized.swf", "/unsized.swf" }) {
        SCOPED_TRACE(path);
        Window large({});
        // Half the movie's size is sure to be exceeded. The window starts empty because a load
        // begun by its constructor would run before the limit is set.
        large.peek.flash()->setSizeLimit(body.size() / 2);
        large.peek.loadMovie(server.url(path).toString(), 320, 240);
        ASSERT_TRUE(QTest::qWaitFor([&] { return large.peek.panel()->isVisible(); }, 20000));
        EXPECT_TRUE(large.peek.panelText().contains("too large")) << large.peek.panelText().toStdString();
        EXPECT_FALSE(large.peek.flash()->player());
    }
}

TEST(TfoSwfPeekTest, AStalledAddressSaysItIsLoadingAndEndsInWords)
{
    testing_support::LoopbackHttpServer server;
    // The headers and a first byte, then nothing for an hour.
    server.serve("/stalled.swf", testing_support::HttpAnswer::endless("F", 1, 3600 * 1000));
    enum class End { Bound, StopButton, EscapeKey };
    const struct {
        const char* name;
        End end;
        const char* told;
    } cases[] = {
        { "the bound", End::Bound, "sent nothing for 2 seconds" },
        { "Stop", End::StopButton, "was stopped" },
        { "Esc", End::EscapeKey, "was stopped" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w({});
        // With an hour allowed, the Stop and Esc cases cannot end through the bound within the
        // waits below, so the button or the key must have done it.
        w.peek.flash()->setStallTimeout(
            c.end == End::Bound ? std::chrono::seconds(2) : std::chrono::hours(1));
        // The cases share one server and path, so requests of earlier cases are already counted.
        // Only a rise above this number shows that the present load has reached the server.
        const int asked = server.requestCount("/stalled.swf");
        w.peek.loadMovie(server.url("/stalled.swf").toString(), 320, 240);
        // The strip appears during loadMovie itself; no events are processed in between.
        EXPECT_TRUE(w.peek.loadingPanel()->isVisible());
        EXPECT_TRUE(w.peek.loadingText().contains("Loading the movie from"))
            << w.peek.loadingText().toStdString();
        EXPECT_TRUE(w.peek.flash()->isLoading());
        // Stop and Esc are meant to end a request under way, not one still to be sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount("/stalled.swf") > asked; }, 20000));
        if (c.end == End::Bound)
            testing_support::saveGrab(w.peek, "SwfPeek-loading");
        else if (c.end == End::StopButton)
            QTest::mouseClick(w.peek.stopButton(), Qt::LeftButton);
        else
            QTest::keyClick(&w.peek, Qt::Key_Escape);
        // All three ends come through the failed signal, which hides the strip and puts the reason
        // in the panel.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.peek.panel()->isVisible(); }, 20000));
        EXPECT_TRUE(w.peek.panelText().contains(c.told)) << w.peek.panelText().toStdString();
        EXPECT_FALSE(w.peek.loadingPanel()->isVisible());
        EXPECT_FALSE(w.peek.flash()->isLoading());
        EXPECT_FALSE(w.peek.flash()->player());
        if (c.end == End::Bound)
            testing_support::saveGrab(w.peek, "SwfPeek-stalled");
    }
}

// A server that trickles the movie, a byte well within the silence bound each time, is given one
// bound for the whole load: the window says so in words and loads nothing.
TEST(TfoSwfPeekTest, ATricklingAddressEndsAtTheBoundOfTheWholeLoad)
{
    testing_support::LoopbackHttpServer server;
    server.serve("/trickle.swf", testing_support::HttpAnswer::endless("F", 1, 200));
    Window w({});
    // A byte comes every 200 ms, so a stall bound of an hour is never reached and only the 3
    // seconds for the whole load can end it.
    w.peek.flash()->setStallTimeout(std::chrono::hours(1));
    w.peek.flash()->setLoadTimeout(std::chrono::seconds(3));
    w.peek.loadMovie(server.url("/trickle.swf").toString(), 320, 240);
    EXPECT_TRUE(w.peek.flash()->isLoading());
    // The 60 seconds only limit the wait; the panel should appear after about 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.peek.panel()->isVisible(); }, 60000))
        << "still loading: " << w.peek.loadingText().toStdString();
    EXPECT_TRUE(w.peek.panelText().contains("did not arrive whole within 3 seconds"))
        << w.peek.panelText().toStdString();
    EXPECT_FALSE(w.peek.loadingPanel()->isVisible());
    EXPECT_FALSE(w.peek.flash()->isLoading());
    EXPECT_FALSE(w.peek.flash()->player());
    testing_support::saveGrab(w.peek, "SwfPeek-trickle-bound");
}

TEST(TfoSwfPeekTest, SaveAsCopiesTheShownMovie)
{
    const QString movie = writeMovie("shown.swf");
    QFile source(movie);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray original = source.readAll();
    QStringList reports;
    // Collects what saveAs reports, so that a failed copy can be checked by its text.
    ErrorHandler::instance().setErrorListener([&](const QString& msg, int) { reports << msg; });

    Window w({ movie.toUtf8(), "320", "240", "utf8" });
    QString target;
    // Reads target by reference, so each step below picks a new answer of the dialog just by
    // assigning it.
    w.peek.askSaveFile = [&](QWidget*) { return target; };

    target = QDir::temp().filePath("copy.swf");
    w.peek.saveAs();
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original);
    EXPECT_EQ(w.beeps, 0);

    target = movie; // onto itself
    w.peek.saveAs();
    // Source and target are the same file, so saveAs beeps without copying.
    EXPECT_EQ(w.beeps, 1);

    // A refused target: the copy error is shown and what was there stays.
    const QString folder = QDir::temp().filePath("old");
    // The subfolder keeps the target from being an empty folder. The copy onto it throws, and
    // saveAs passes the error to the listener instead of beeping.
    QDir().mkpath(folder + "/inside");
    target = folder;
    w.peek.saveAs();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("Error copying")) << reports[0].toStdString();
    EXPECT_TRUE(QDir(folder + "/inside").exists());

    // The source gone: a beep and nothing copied.
    ASSERT_TRUE(QFile::remove(movie));
    target = QDir::temp().filePath("second.swf");
    w.peek.saveAs();
    // One beep for the copy onto itself and one for the missing source; the refused folder added
    // none.
    EXPECT_EQ(w.beeps, 2);
    EXPECT_FALSE(QFile::exists(target));
    // The listener refers to the local list of reports and must not outlive it.
    ErrorHandler::instance().setErrorListener({});
}

TEST(TfoSwfPeekTest, OpenLoadsTheChosenMovieUnscaled)
{
    const QString movie = writeMovie("chosen.swf");
    Window w({});
    w.peek.askOpenFile = [&](QWidget*) { return movie; };
    w.peek.openFile();
    EXPECT_TRUE(w.peek.flash()->player());
    EXPECT_EQ(w.peek.flash()->ScaleMode(), TShockwaveFlash::NoScale);
    EXPECT_EQ(w.peek.windowTitle(), "SwfPeek-" + movie);
    EXPECT_TRUE(w.peek.saveAsAction()->isEnabled());
}

TEST(TfoSwfPeekTest, LockedClicksDoNotReachTheMovie)
{
    const QString movie = writeMovie("locked.swf");
    Window w({ movie.toUtf8(), "320", "240", "utf8" });
    auto* flash = w.peek.flash();
    std::vector<QUrl> opened;
    // Records links instead of opening them, so the test starts no browser.
    flash->setUrlOpener([&](const QUrl& url) { opened.push_back(url); });
    int clicks = 0;
    flash->OnClick = [&](QObject*) { ++clicks; };
    // The fixture turned the timer off, so the movie is stepped by hand, kLastFrame + 1 times,
    // before its link is clicked.
    for (int i = 0; i <= swf_test::MakerMovie::kLastFrame; ++i)
        flash->stepFrame();
    const QPoint link(swf_test::MakerMovie::kLinkX, swf_test::MakerMovie::kLinkY);
    flash->setLockMouseClick(true);
    QTest::mouseClick(flash, Qt::LeftButton, {}, link);
    // The lock holds clicks back from the movie only; OnClick still fires.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(opened.empty());
    flash->setLockMouseClick(false);
    QTest::mouseClick(flash, Qt::LeftButton, {}, link);
    EXPECT_EQ(clicks, 2);
    // The same click at the same point now opens the link, which shows that the empty list above
    // was due to the lock and not to a missed target.
    EXPECT_EQ(opened.size(), 1u);

    // A right click opens the window's own popup menu, never one of the player.
    QMenu popup;
    popup.addAction(QStringLiteral("Window's own"));
    flash->setMenu(false);
    flash->setPopupMenu(&popup);
    // The press sets WasDown and the release opens the menu. It opens with popup(), which returns
    // at once, so the test goes on while the menu is visible.
    QTest::mouseClick(flash, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(popup.isVisible());
    popup.hide();
}
