/*
 * Loads a movie, plays it by a timer and paints it. Bytes from a file, a stream or a fetch go to
 * loadMovieData, which replaces the player and starts it, while errors go to fail, which drops the
 * player. Each timer step advances the player and asks for a repaint. Painting compares the frame
 * wanted with the picture in hand and draws only on a difference, at once if that is cheap and
 * otherwise on a worker, whose picture comes back through showFinished. The movie number, raised
 * on each load and failure, keeps pictures of an earlier movie off the window.
 */
#include "platform/swf/TShockwaveFlash.h"

#include "platform/swf/SwfPulseOutput.h"
#include "platform/swf/SwfReader.h"

#include <QDesktopServices>
#include <QFile>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QUrl>

namespace platform::swf {

TShockwaveFlash::TShockwaveFlash(QWidget* parent)
    : QWidget(parent)
{
    // Moves must arrive with no button held too, for the hand cursor over the movie's buttons.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget on both of
    // its ways.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fTimer.setTimerType(Qt::PreciseTimer);
    connect(&fTimer, &QTimer::timeout, this, &TShockwaveFlash::stepFrame);
    fStallTimer.setSingleShot(true);
    connect(&fStallTimer, &QTimer::timeout, this, [this] {
        if (fReply) {
            // Marked before the abort, because abort runs the finished handler at once and that
            // handler reads the mark to choose its message.
            fReply->setProperty("stalled", true);
            fReply->abort();
        }
    });
    fLoadTimer.setSingleShot(true);
    connect(&fLoadTimer, &QTimer::timeout, this, [this] {
        if (fReply) {
            fReply->setProperty("overdue", true);
            fReply->abort();
        }
    });
}

TShockwaveFlash::~TShockwaveFlash()
{
    // The worker's callback uses this object, so the worker goes first, while the other members
    // still exist.
    fWorker.reset();
    if (fReply)
        fReply->abort();
}

void TShockwaveFlash::setScaleMode(int mode)
{
    fScaleMode = mode;
    update();
}

void TShockwaveFlash::setAudioOutput(std::shared_ptr<SwfAudioOutput> output)
{
    fAudio = std::move(output);
    // Set even for a null output, so that startPlayer does not open the sound server over the
    // host's choice.
    fAudioTried = true;
    if (fPlayer)
        fPlayer->setAudioOutput(fAudio.get());
}

void TShockwaveFlash::setUrlOpener(SwfPlayer::UrlOpener opener)
{
    fOpenUrl = std::move(opener);
    if (fPlayer)
        fPlayer->setUrlOpener(fOpenUrl);
}

void TShockwaveFlash::setAutoAdvance(bool on)
{
    fAutoAdvance = on;
    if (!on)
        fTimer.stop();
    else if (fPlayer)
        fTimer.start();
}

void TShockwaveFlash::LoadMovie(int layer, const QString& url)
{
    // Set ahead of the checks, so that Movie names the address asked for even when loading it
    // fails.
    fMovie = url;
    if (layer != 0) {
        fail(QStringLiteral("Only layer 0 holds a movie."));
        return;
    }
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (scheme == "http" || scheme == "https") {
        fetch(address);
        return;
    }
    if (scheme != "file") {
        fail(QStringLiteral("Only file, http and https addresses are shown."));
        return;
    }
    // The rest of a file: address is the path as it stands, "#" and "?" included.
    const QString path = url.mid(7);
    // The first seven characters are the scheme and its slashes, so an address no longer than that
    // leaves nothing here.
    if (path.isEmpty()) {
        fail(QStringLiteral("No movie file was named, or its name could not be read."));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("The movie %1 cannot be opened: %2").arg(path, file.errorString()));
        return;
    }
    if (!loadMovieFromStream(file))
        return;
    fMovie = url;
}

bool TShockwaveFlash::loadMovieFromStream(QIODevice& source)
{
    // One byte over the limit is enough to tell: with a limit of 100, a movie of 100 bytes passes
    // and a longer one yields 101 and is refused, without reading the rest.
    const QByteArray data = source.read(fSizeLimit + 1);
    if (data.size() > fSizeLimit) {
        fail(QStringLiteral("The movie is too large to show."));
        return false;
    }
    return loadMovieData(data, fMovie);
}

bool TShockwaveFlash::loadMovieData(const QByteArray& data, const QString& movieUrl)
{
    fMovie = movieUrl;
    fEmbedMovie = false;
    auto result = SwfReader::read(std::span(
        reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())));
    // A movie that cannot be read also ends the one playing, since fail drops the player.
    if (!result.movie) {
        fail(QString::fromStdString(result.error));
        return false;
    }
    fError.clear();
    fPlayer = std::make_unique<SwfPlayer>(std::move(*result.movie));
    ++fMovieNumber;
    startPlayer();
    emit loaded();
    return true;
}

void TShockwaveFlash::startPlayer()
{
    if (!fAudioTried) {
        fAudioTried = true;
        std::string error;
        fAudio = SwfPulseOutput::open(error);
        if (!fAudio)
            qWarning("SwfPeek: the movie plays without sound: %s", error.c_str());
    }
    // The player gets a bare pointer; fAudio keeps the output alive and is null when there is no
    // sound.
    fPlayer->setAudioOutput(fAudio.get());
    fPlayer->setUrlOpener(fOpenUrl ? fOpenUrl : [](const QUrl& url) { QDesktopServices::openUrl(url); });
    // Rounded down to whole milliseconds: 24 frames a second give 41. At least 1, because an
    // interval of 0 would fire on every turn of the event loop.
    fTimer.setInterval(std::max(1, static_cast<int>(1000.0 / fPlayer->frameRate())));
    if (fAutoAdvance)
        fTimer.start();
    update();
}

void TShockwaveFlash::fail(const QString& reason)
{
    fTimer.stop();
    fPlayer.reset();
    ++fMovieNumber;
    fError = reason;
    update();
    // Emitted last, so that a slot finds the player gone and lastError set, and may load another
    // movie.
    emit failed(reason);
}

void TShockwaveFlash::fetch(const QUrl& url)
{
    // Aborting runs the old fetch's finished handler here, while fReply still names it. It stops
    // both timers, so this has to come before they are started for the new fetch.
    if (fReply)
        fReply->abort();
    if (!fNetwork)
        fNetwork = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = fNetwork->get(request);
    fReply = reply;
    fStallTimer.start(fStallTimeout);
    fLoadTimer.start(fLoadTimeout);
    // Each piece restarts the stall timer but not the load timer, so a trickle still ends. The
    // total is -1 while the server has not told the length; then only the bytes received count
    // against the limit.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply == fReply)
            fStallTimer.start(fStallTimeout);
        if (received > fSizeLimit || total > fSizeLimit) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        if (reply != fReply)
            return;
        // Cleared before any signal goes out, so that isLoading is false in the slots and a new
        // fetch begun there is not taken for this one.
        fReply = nullptr;
        fStallTimer.stop();
        fLoadTimer.stop();
        // The marks are looked at before the error, since an abort sets an error as well and its
        // text would hide the real reason.
        if (reply->property("stopped").toBool()) {
            fail(QStringLiteral("Loading the movie was stopped."));
        } else if (reply->property("stalled").toBool()) {
            // Whole seconds, at least 1: a timeout of 500 ms is told as 1 second.
            fail(QStringLiteral("The server sent nothing for %1 seconds; the movie was not loaded.")
                     .arg(std::max<qint64>(1, fStallTimeout.count() / 1000)));
        } else if (reply->property("overdue").toBool()) {
            fail(QStringLiteral("The movie did not arrive whole within %1 seconds; it was not loaded.")
                     .arg(std::max<qint64>(1, fLoadTimeout.count() / 1000)));
        } else if (reply->property("tooLarge").toBool()) {
            fail(QStringLiteral("The movie is too large to show."));
        } else if (reply->error() != QNetworkReply::NoError) {
            fail(QStringLiteral("The movie cannot be loaded: %1").arg(reply->errorString()));
        } else {
            loadMovieData(reply->read(fSizeLimit), url.toString());
        }
    });
    emit loading(url.toString());
}

bool TShockwaveFlash::isLoading() const
{
    return fReply;
}

void TShockwaveFlash::stopLoading()
{
    if (!fReply)
        return;
    fReply->setProperty("stopped", true);
    fReply->abort();
}

void TShockwaveFlash::stepFrame()
{
    if (!fPlayer)
        return;
    fPlayer->advance();
    update();
}

QTransform TShockwaveFlash::stageTransform() const
{
    if (!fPlayer)
        return {};
    const auto& s = fPlayer->movie().stage;
    const double w = double(s.xMax) - s.xMin, h = double(s.yMax) - s.yMin;
    // The smaller ratio keeps the whole stage visible. A stage of 11000 by 8000 twips in a window
    // of 1100 by 600 gets min(0.1, 0.075) = 0.075, is 825 pixels wide and leaves 137.5 on either
    // side.
    const double scale = fScaleMode == NoScale ? 1.0 / kTwipsPerPixel : std::min(width() / w, height() / h);
    QTransform t;
    // Qt applies the call made last to a point first: the stage's corner goes to the origin, then
    // the scale applies, then the centring margin.
    t.translate((width() - w * scale) / 2, (height() - h * scale) / 2);
    t.scale(scale, scale);
    t.translate(-s.xMin, -s.yMin);
    return t;
}

QPointF TShockwaveFlash::toStage(QPointF p) const
{
    return stageTransform().inverted().map(p);
}

void TShockwaveFlash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (fPlayer) {
        const SwfFrameWorker::Frame frame { fMovieNumber, fPlayer->sceneVersion(), size(), stageTransform() };
        // A repaint for any other reason, such as the window being uncovered, finds the same frame
        // whole and reuses the picture.
        fFramePending = !(fShownWhole && fShownFrame == frame);
        if (fFramePending)
            drawFrame(frame);
    } else {
        fFramePending = false;
    }
    // A picture of the movie shown stands in, fitted to the window, until its current frame is
    // drawn.
    if (fPlayer && !fShown.isNull() && fShownFrame.movie == fMovieNumber)
        painter.drawImage(rect(), fShown);
    else
        painter.fillRect(rect(), Qt::white);
}

void TShockwaveFlash::drawFrame(const SwfFrameWorker::Frame& frame)
{
    fFramePending = true;
    if (frame.size.isEmpty())
        return;
    // Drawn here when it is quick: into a picture of the window's size kept from paint to paint.
    if (fCanvas.size() != frame.size)
        fCanvas = QImage(frame.size, QImage::Format_ARGB32_Premultiplied);
    fCanvas.fill(Qt::white);
    QPainter painter(&fCanvas);
    const auto outcome = fPlayer->renderer()->tryRender(
        painter, fPlayer->scene(), frame.stageToDevice, SwfPlayer::kEdgesPerRender, kPaintCost);
    // The painter must let go of the canvas before the images are swapped. The swap keeps the last
    // picture intact until a new one is ready and lets the two buffers take turns.
    painter.end();
    if (outcome == SwfRenderer::Outcome::Drawn || outcome == SwfRenderer::Outcome::DrawnInPart) {
        std::swap(fShown, fCanvas);
        fShownFrame = frame;
        fShownWhole = outcome == SwfRenderer::Outcome::Drawn;
        fFramePending = !fShownWhole;
        // An outline left out is joined by the next paints.
        if (fFramePending)
            QTimer::singleShot(0, this, qOverload<>(&QWidget::update));
        return;
    }
    // Otherwise on the worker, unless it has this very frame in hand.
    if (fAsked == frame)
        return;
    if (!fWorker)
        fWorker = std::make_unique<SwfFrameWorker>([this](QImage picture, SwfFrameWorker::Frame done) {
            // Queued to the window's thread; dropped if the window is gone by then.
            QMetaObject::invokeMethod(
                this, [this, picture = std::move(picture), done] { showFinished(picture, done); },
                Qt::QueuedConnection);
        });
    // Remembered so that repaints before the picture arrives do not ask for the same frame again.
    fAsked = frame;
    fWorker->draw({ frame, fPlayer->renderer(), fPlayer->scene() });
}

void TShockwaveFlash::showFinished(QImage picture, SwfFrameWorker::Frame frame)
{
    // Cleared only for the frame last asked for; an earlier one finishing must leave the newer
    // request standing.
    if (fAsked == frame)
        fAsked.reset();
    // A picture of another movie, or of a size or a place of the stage the window no longer
    // has, is stale, and so is one of a frame older than the one shown.
    if (frame.movie != fMovieNumber || frame.size != size() || frame.stageToDevice != stageTransform())
        return;
    if (fShownFrame.movie != frame.movie || fShownFrame.version < frame.version
        || (fShownFrame.version == frame.version && !fShownWhole)) {
        fShown = std::move(picture);
        fShownFrame = frame;
        fShownWhole = true;
    }
    update();
}

void TShockwaveFlash::mouseMoveEvent(QMouseEvent* event)
{
    if (!fPlayer)
        return;
    // The player has to learn the new position before it is asked whether a button lies under it.
    fPlayer->mouseMove(toStage(event->position()));
    setCursor(fPlayer->overButton() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void TShockwaveFlash::mousePressEvent(QMouseEvent* event)
{
    if (fPlayer && event->button() == Qt::LeftButton) {
        fPlayer->mousePress(toStage(event->position()));
        update();
    }
}

void TShockwaveFlash::mouseReleaseEvent(QMouseEvent* event)
{
    if (fPlayer && event->button() == Qt::LeftButton) {
        fPlayer->mouseRelease(toStage(event->position()));
        update();
    }
}

} // namespace platform::swf
