#pragma once

#include "shell/ShellExport.h"

#include "common/FileStamp.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <memory>

namespace tellora {

struct FotoPicture;
class FotoLoadRequest;

// Shows one picture, shrunk to fit and smoothly scaled, on a plain background. Pictures are read
// off the main thread, turned upright by their orientation mark, at the size the view shows them
// (in a window not on the screen yet, once it is; read again, sharper, once in, when the view has
// grown past a step of 256 pixels). When several
// pictures are asked for in a row the newest request wins: reads start once the requests of the
// moment are in, and those replaced are dropped before they are read. A few pictures asked for
// ahead (preload) are read once the picture shown has been painted (at once in a hidden view) and
// wait in a small cache, so stepping through photos shows them at once. A read no longer wanted (another
// picture asked for, the view gone) is read no further than the piece of the file under way
// (PictureFileBytes), and the view does not wait for it: a photo on a slow disk delays only itself.
//
// Nothing here waits on a file: a picture waiting in the cache shows at once, and its file's stamp
// is taken on another thread; a file changed since its picture was read (a turned photo) is then
// read again. A picture that cannot be read is not asked for again, ahead or shown, until its file
// changes: the view says why at once.
//
// Windows that show photos (the photo frame, the preview, the photo viewer) draw their own marks
// over the picture in drawOverlay and react to mouse releases through `released`.
class TELLORA_SHELL_EXPORT FotoImageView : public QWidget {
    Q_OBJECT
public:
    enum class Fit {
        ShrinkOnly, // a picture smaller than the view keeps its size
        Fit, // a smaller picture is enlarged to fit too
    };

    explicit FotoImageView(QWidget* parent = nullptr);
    ~FotoImageView() override;

    // Starts reading path; the picture shown so far stays until the new one is in (one waiting in
    // the cache shows at once). An empty path blanks the view.
    void loadAsync(const QString& path);
    // Reads the current file again, for a picture that changed on disk (a turned photo).
    void reload();
    // Blanks the view and forgets any request still under way.
    void clear();
    // Reads these pictures into the cache without showing them.
    void preload(const QStringList& paths);

    // The file asked for last (empty when blank).
    QString fileName() const { return fFileName; }
    // True while the file asked for last has not been read yet.
    bool isLoading() const { return fLoading; }
    bool hasPicture() const { return !fPicture.isNull(); }
    // The picture shown, upright, maybe decoded smaller than its file.
    const QImage& picture() const { return fPicture; }
    // The shown picture's own size.
    QSize pictureFullSize() const { return fFullSize; }
    // Why the file asked for last could not be shown; empty when it was, or is still loading.
    QString loadError() const { return fError; }
    // Where the picture is drawn in the view; empty without one.
    QRect pictureRect() const;

    QColor background() const { return fBackground; }
    void setBackground(const QColor& value);
    Fit fit() const { return fFit; }
    void setFit(Fit value);
    // How many pictures the cache keeps besides the one shown.
    void setCacheSize(int value) { fCacheSize = value; }
    // The bytes of the pictures the cache holds.
    qint64 cacheBytes() const;

    // Where a picture of size picture lies in area: centred, fitted keeping its proportions.
    static QRect fitRect(QSize picture, const QRect& area, Fit fit);
    // The red cross at the top-right corner of a picture drawn at pictureRect, and the 20 x 20
    // pixels there that take a click on it.
    static void drawRedCross(QPainter& painter, const QRect& pictureRect);
    static bool hitsRedCross(const QRect& pictureRect, QPoint point);

signals:
    // The file asked for last is shown.
    void pictureLoaded(const QString& path);
    // The file asked for last could not be read as a picture; the view shows why (loadError) in
    // its middle.
    void pictureFailed(const QString& path, const QString& error);
    // A mouse button was released over the view, at pos in view coordinates.
    void released(QPoint pos, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window's expose, for reads that wait for it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Drawn over the picture, and over the blank view; the default draws nothing.
    virtual void drawOverlay(QPainter& painter);

private:
    struct Cached {
        QImage image;
        QSize fullSize;
        // The file version the picture was read from: a photo replaced or rewritten since is read
        // again.
        FileStamp stamp;
    };
    // A file that could not be read as a picture, in the version that failed.
    struct Failed {
        QString error;
        FileStamp stamp;
    };
    // Starts the reads wanted now and drops those no longer wanted, once the requests of the
    // moment are in.
    void scheduleReads();
    void startReads();
    void arrived(const FotoPicture& picture, const std::shared_ptr<FotoLoadRequest>& request);
    void handle(const FotoPicture& picture);
    // Whether image, read from a picture of fullSize, is sharp enough for the view as it is.
    bool sharpEnough(const QImage& image, QSize fullSize) const;
    void sharpenIfNeeded();
    void showImage(const QImage& image, QSize fullSize);
    void remember(const FotoPicture& picture);
    void rememberFailure(const FotoPicture& picture);
    // The picture waiting for path, as read; whether its file changed since is checked apart
    // (checkStamp).
    const Cached* cached(const QString& path) const;
    // Takes path's stamp off this thread; a cached picture or a failure of another version of the
    // file is then forgotten, and read again if shown.
    void checkStamp(const QString& path);
    void stampArrived(const QString& path, const FileStamp& stamp);
    void readShownAgain();
    // Whether the view is shown in a window not on the screen yet (its size not its own yet).
    bool waitsForItsWindow() const;
    // The view's size in device pixels: what pictures are read for.
    QSize readBound() const;
    // The same rounded up to whole steps, so that dragging the window's edge does not read the
    // picture again at every pixel.
    QSize steppedBound() const;
    void dropRead(const QString& path);

    QString fFileName;
    QImage fPicture;
    QSize fFullSize;
    QString fError;
    bool fLoading = false;
    QColor fBackground;
    Fit fFit = Fit::ShrinkOnly;
    // The picture as drawn at the last painted size: the picture itself when read at that size.
    QImage fScaled;
    int fCacheSize = 3;
    QHash<QString, Cached> fCache;
    QStringList fCacheOrder; // oldest first
    // The reads under way that are still wanted, by file.
    QHash<QString, std::shared_ptr<FotoLoadRequest>> fReads;
    bool fReadsScheduled = false;
    bool fReadsWaitForWindow = false; // until the window is on the screen (waitsForItsWindow)
    QSize fWantedBound; // the stepped size the file asked for last was last read for
    QStringList fReadAhead; // pictures to read ahead, in order
    // The picture asked for last is in but not painted yet: the reads ahead wait for its paint.
    bool fAheadWaitsForPaint = false;
    QHash<QString, Failed> fFailed; // by file; a few, the oldest forgotten first
    QStringList fFailedOrder;
    // The files whose stamps are being taken, each with whether another was asked for meanwhile.
    QHash<QString, bool> fStampChecks;
};

} // namespace tellora
