#pragma once

#include "shell/ShellExport.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QSet>
#include <functional>
#include <memory>

namespace tellora {

class FotoLoadRequest;

// A row of photo thumbnails, read off the main thread as they come into view (and a few ahead),
// with a coloured frame round the selected one. The user reorders them by dragging a thumbnail
// onto another: the dragged one goes behind the target when moved right, before it when moved
// left, and `thumbMoved` tells the owner, who moves the photo in its own list alike.
//
// Each item holds one file; the owner keeps the order of its photos and the strip's the same.
// Windows decorate thumbnails through setDecorator (the photo viewer's speaker mark).
class TELLORA_SHELL_EXPORT FotoThumbStrip : public QListWidget {
    Q_OBJECT
public:
    // Draws over one thumbnail: thumb is where the picture is drawn, index the item's row.
    using Decorator = std::function<void(QPainter& painter, const QRect& thumb, int index)>;

    explicit FotoThumbStrip(QWidget* parent = nullptr);
    ~FotoThumbStrip() override;

    // Replaces every item by these files, in order; nothing is selected.
    void setFiles(const QStringList& paths);
    void appendFile(const QString& path);
    void insertFile(int index, const QString& path);
    void removeFileAt(int index);
    QString fileAt(int index) const;
    QStringList files() const;
    // Reads the thumbnail of the item again (its file changed on disk).
    void reloadThumb(int index);

    // The box thumbnails are fitted into (80 x 80 at first).
    QSize thumbSize() const { return fThumbSize; }
    void setThumbSize(QSize value);
    // The frame round the selected thumbnail (3 pixels, red at first).
    void setSelectionFrame(int width, const QColor& colour);
    int selectionFrameWidth() const { return fFrameWidth; }
    // The thin line round each picture (black at first).
    void setThumbBorderColor(const QColor& value);
    void setDecorator(Decorator value);
    // How many thumbnails beyond the last painted one are read ahead (2 at first).
    void setLoadAhead(int value) { fLoadAhead = value; }
    void setBackground(const QColor& value);

    // The thumbnail read for the item; null while it is still being read or could not be.
    QImage thumbnailAt(int index) const;
    // True while thumbnails that were asked for are still being read.
    bool thumbnailsPending() const { return !fLoading.isEmpty(); }
    // The thumbnails kept: those in view and around them, up to thumbCacheBound; the ones painted
    // longest ago go first, and are read again when they come back into view.
    int cachedThumbCount() const { return int(fThumbs.size()); }
    // Three times as many as the strip shows, and never fewer than kMinCachedThumbs.
    int thumbCacheBound() const;
    static constexpr int kMinCachedThumbs = 64;

    // The drop of a dragged thumbnail at pos (viewport coordinates): the selected thumbnail
    // moves onto the one at pos, or at pos plus 10 pixels to the right when pos lies between two.
    // False when the selection or the target is missing or they are the same.
    bool dropAt(QPoint pos);

signals:
    // The thumbnail at from now stands at to (the owner does moveImage(from, to) alike).
    void thumbMoved(int from, int to);
    // The user selected the thumbnail at index (-1: none).
    void thumbSelected(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Delegate;
    friend class Delegate;
    // The thumbnail for painting row, asked for (with the ones ahead) when not read yet.
    QImage thumbForPainting(int row);
    void requestThumb(const QString& path);
    // Drops the reads of thumbnails the strip has moved past (or not yet reached).
    void dropPassedReads();
    // Keeps the cache within thumbCacheBound, dropping the thumbnails painted longest ago.
    void trimThumbs();
    void updateGridSize();

    QSize fThumbSize { 80, 80 };
    int fFrameWidth = 3;
    QColor fFrameColour { Qt::red };
    QColor fBorderColour { Qt::black };
    QColor fBackground;
    Decorator fDecorator;
    int fLoadAhead = 2;
    struct CachedThumb {
        QImage image;
        quint64 painted = 0; // when it was last asked for painting, on fPaintClock
    };
    QHash<QString, CachedThumb> fThumbs;
    quint64 fPaintClock = 0;
    // The thumbnails being read; the reads of thumbnails the strip moved away from, and those still
    // under way when the strip goes, are dropped.
    QHash<QString, std::shared_ptr<FotoLoadRequest>> fLoading;
    // A generation for every file, so that a reload drops a read that was still running.
    QHash<QString, int> fGeneration;
    QPoint fPressPos;
    bool fPressOnItem = false;
};

} // namespace tellora
