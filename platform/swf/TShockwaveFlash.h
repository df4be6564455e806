#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/swf/SwfAudioOutput.h"
#include "platform/swf/SwfFrameWorker.h"
#include "platform/swf/SwfPlayer.h"

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace platform::swf {

// The movie player control: shows a movie in the widget, steps it with a timer at the movie's
// frame rate (looping unless the movie stops itself), answers the mouse on its buttons and
// plays its sounds on the sound server. Movies come from a file: address, an http or https
// address (fetched with a size limit) or a stream. Without a sound server it shows the
// pictures and warns once. A movie that cannot be shown leaves the control empty, with
// lastError saying why. A frame that draws quickly is drawn as the window is painted; a frame
// that would hold the window up longer than a frame's time (outlines of many edges, pictures
// not yet decoded) is drawn on a thread of its own, the last picture finished shown meanwhile.
class TShockwaveFlash : public QWidget {
    Q_OBJECT
public:
    // Larger movies are not loaded, whether from a file, a stream or an address.
    static constexpr qint64 kMaxMovieBytes = 256 << 20;
    // A lower limit, for hosts that want one (and tests, which cannot serve 256 MB).
    void setSizeLimit(qint64 bytes) { fSizeLimit = std::min(bytes, kMaxMovieBytes); }
    enum ScaleModes { ShowAll = 0, NoScale = 3 };

    explicit TShockwaveFlash(QWidget* parent = nullptr);
    ~TShockwaveFlash() override;

    // The address of the movie last asked for.
    QString Movie() const { return fMovie; }
    int ScaleMode() const { return fScaleMode; }
    void setScaleMode(int mode);
    // Whether the control's own context menu may open (the control has none to offer).
    bool Menu() const { return fMenu; }
    void setMenu(bool on) { fMenu = on; }
    bool EmbedMovie() const { return fEmbedMovie; }
    void setEmbedMovie(bool on) { fEmbedMovie = on; }

    // Loads the movie at the address into the control (only layer 0 exists). A file: address
    // loads at once; http and https are fetched and shown when they arrive. loaded or failed
    // follows in either case.
    void LoadMovie(int layer, const QString& url);
    // Loads a movie from a stream (FWS or CWS), read to its end.
    bool loadMovieFromStream(QIODevice& source);
    // Loads movie bytes; movieUrl is what Movie answers afterwards.
    bool loadMovieData(const QByteArray& data, const QString& movieUrl);

    // Whether a movie is being fetched from an address; stopLoading ends the fetch, failed
    // telling that it was stopped.
    bool isLoading() const;
    void stopLoading();
    // A fetch that receives nothing for this long gives up, failed telling why.
    static constexpr std::chrono::milliseconds kStallTimeout { 60000 };
    void setStallTimeout(std::chrono::milliseconds timeout) { fStallTimeout = timeout; }
    // The whole fetch gives up after this long, also one that keeps receiving a trickle, failed
    // telling why.
    static constexpr std::chrono::milliseconds kLoadTimeout { 300000 };
    void setLoadTimeout(std::chrono::milliseconds timeout) { fLoadTimeout = timeout; }

    QString lastError() const { return fError; }
    SwfPlayer* player() const { return fPlayer.get(); }

    // Seams for tests and hosts: where sound goes (none given: the sound server), who opens
    // the addresses of clicked links (none given: the desktop, for http and https only), and
    // whether the timer steps the movie (tests step it themselves with stepFrame).
    void setAudioOutput(std::shared_ptr<SwfAudioOutput> output);
    void setUrlOpener(SwfPlayer::UrlOpener opener);
    void setAutoAdvance(bool on);
    void stepFrame();

    // The stage's place in the widget: stage twips to widget pixels.
    QTransform stageTransform() const;
    // Whether the window does not show the whole current frame yet (it is being drawn).
    bool framePending() const { return fFramePending; }

    // What a frame may cost to be drawn as the window is painted (see SwfRenderer::cost): about
    // 50 ms on the costliest outlines, a few milliseconds on ordinary ones.
    static constexpr std::size_t kPaintCost = 20000;

signals:
    // A fetch from the address began; loaded or failed follows.
    void loading(const QString& url);
    void loaded();
    void failed(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fail(const QString& reason);
    void startPlayer();
    void fetch(const QUrl& url);
    QPointF toStage(QPointF widgetPoint) const;
    // Draws the frame for the window, here or on the worker.
    void drawFrame(const SwfFrameWorker::Frame& frame);
    void showFinished(QImage picture, SwfFrameWorker::Frame frame);

    QString fMovie;
    int fScaleMode = ShowAll;
    bool fMenu = true;
    bool fEmbedMovie = false;
    QString fError;
    qint64 fSizeLimit = kMaxMovieBytes;
    std::unique_ptr<SwfPlayer> fPlayer;
    std::shared_ptr<SwfAudioOutput> fAudio;
    bool fAudioTried = false;
    SwfPlayer::UrlOpener fOpenUrl;
    QTimer fTimer;
    bool fAutoAdvance = true;
    QNetworkAccessManager* fNetwork = nullptr;
    QPointer<QNetworkReply> fReply;
    std::chrono::milliseconds fStallTimeout = kStallTimeout;
    QTimer fStallTimer; // restarted by every piece of the fetched movie
    std::chrono::milliseconds fLoadTimeout = kLoadTimeout;
    QTimer fLoadTimer; // started once per fetch

    std::uint64_t fMovieNumber = 0; // which movie a picture shows
    bool fFramePending = false;
    std::optional<SwfFrameWorker::Frame> fAsked; // asked of the worker and not yet finished
    QImage fShown; // the last picture drawn, and which frame it shows
    SwfFrameWorker::Frame fShownFrame;
    bool fShownWhole = false; // or some outlines were left out
    QImage fCanvas; // what the next frame drawn here is drawn into
    std::unique_ptr<SwfFrameWorker> fWorker; // last: stopped before the rest goes
};

} // namespace platform::swf
