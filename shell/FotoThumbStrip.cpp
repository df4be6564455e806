/*
 * Shows a row of photo thumbnails that are read only when they are painted. Painting a cell goes
 * through thumbForPainting, which asks requestThumb for whatever the cache lacks; the finished
 * read lands in fThumbs and triggers a repaint. A generation number per file decides whether a
 * result still counts, so a read that was reloaded or scrolled past cannot overwrite anything. The
 * paint clock stamps each cached picture, and trimThumbs evicts by those stamps. Reordering uses
 * the strip's own drag, which ends in dropAt.
 */
#include "shell/FotoThumbStrip.h"

#include "shell/controls/ButtonFocus.h"

#include "shell/FotoImageView.h"
#include "shell/FotoPictureLoader.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

namespace tellora {

namespace {

const char* const kThumbMime = "application/x-tellora-foto-thumb";
// Used both as the list's spacing and in the grid size, so the two must stay in step.
constexpr int kSpacing = 2;

} // namespace

// Draws a cell from the strip's own fields at the moment of painting, so a changed colour or
// decorator needs only a viewport update, while a changed size also needs updateGridSize.
class FotoThumbStrip::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(FotoThumbStrip* strip)
        : QStyledItemDelegate(strip)
        , fStrip(strip)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Room for the selection frame plus one pixel of air on both sides: a frame of 3 gives 8,
        // so an 80 x 80 thumbnail needs 88 x 88.
        const int edge = 2 * (fStrip->fFrameWidth + 1);
        return fStrip->fThumbSize + QSize(edge, edge);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect cell = option.rect;
        painter->fillRect(cell, fStrip->fBackground);
        const int edge = fStrip->fFrameWidth + 1;
        const QRect box = cell.adjusted(edge, edge, -edge, -edge);
        // Also starts the read when the picture is not cached; the cell is painted again once it
        // arrives.
        const QImage thumb = fStrip->thumbForPainting(index.row());
        QRect drawn = box;
        if (!thumb.isNull()) {
            drawn = FotoImageView::fitRect(thumb.size(), box, FotoImageView::Fit::ShrinkOnly);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(drawn, thumb);
        } else {
            // With no picture the whole box is shaded, and the border and the decorator below then
            // go round the box instead of a picture.
            painter->fillRect(box, fStrip->fBackground.darker(108));
        }
        painter->setPen(fStrip->fBorderColour);
        painter->setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel larger than its size to the right and below,
        // hence the -1 to stay on the picture.
        painter->drawRect(drawn.adjusted(0, 0, -1, -1));
        if (fStrip->fDecorator)
            fStrip->fDecorator(*painter, drawn, index.row());
        if (option.state & QStyle::State_Selected) {
            const int w = fStrip->fFrameWidth;
            QPen pen(fStrip->fFrameColour, w);
            pen.setJoinStyle(Qt::MiterJoin);
            painter->setPen(pen);
            // A pen is centred on its path, so the path moves in by half the width: with 3 pixels
            // it runs 1.5 inside the cell and the stroke ends at the cell's edge.
            const qreal half = w / 2.0;
            painter->drawRect(QRectF(cell).adjusted(half, half, -half, -half));
        }
        // The keyboard's place in the strip, so that the user sees where Tab left it.
        if (fStrip->hasFocus() && index.row() == fStrip->currentRow())
            paintFocusRing(*painter, cell.adjusted(edge - 1, edge - 1, -(edge - 1), -(edge - 1)));
        painter->restore();
    }

private:
    FotoThumbStrip* fStrip;
};

FotoThumbStrip::FotoThumbStrip(QWidget* parent)
    : QListWidget(parent)
    , fBackground(palette().color(QPalette::Base))
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(kSpacing);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Our own drag: the list's would move or remove items by itself.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setItemDelegate(new Delegate(this));
    setBackground(fBackground);
    updateGridSize();
    connect(this, &QListWidget::currentRowChanged, this, &FotoThumbStrip::thumbSelected);
    // Thumbnails passed over as the strip moves on are not read any more.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &FotoThumbStrip::dropPassedReads);
}

void FotoThumbStrip::dropPassedReads()
{
    // Runs at every scroll step, so it leaves at once when nothing is being read.
    if (fLoading.isEmpty())
        return;
    // The thumbnails in view, the one before them and those read ahead after them stay wanted.
    const QRect view = viewport()->rect();
    // Looks up the items at mid-height, just inside both edges. Where a point hits a gap or empty
    // space, the range widens to that end of the list, so too much is kept rather than too little.
    const QModelIndex first = indexAt(QPoint(view.left() + 1, view.center().y()));
    const QModelIndex last = indexAt(QPoint(view.right() - 1, view.center().y()));
    const int from = first.isValid() ? first.row() : 0;
    const int to = last.isValid() ? last.row() : count() - 1;
    QSet<QString> wanted;
    // With rows 4 to 9 in view and 2 read ahead, rows 3 to 11 stay wanted.
    for (int row = std::max(0, from - 1); row <= std::min(count() - 1, to + fLoadAhead); ++row)
        wanted.insert(fileAt(row));
    for (auto it = fLoading.begin(); it != fLoading.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // The new generation makes the callback of the dropped read return early, even if the same
        // file has been asked for again by then; without the erase, requestThumb would take it as
        // still being read.
        it.value()->drop();
        ++fGeneration[it.key()];
        it = fLoading.erase(it);
    }
}

FotoThumbStrip::~FotoThumbStrip()
{
    for (const auto& request : std::as_const(fLoading))
        request->drop();
}

void FotoThumbStrip::setBackground(const QColor& value)
{
    fBackground = value;
    QPalette pal = palette();
    // The palette colours what lies behind the items, while the delegate fills the cells from
    // fBackground; both are set so that no seam shows.
    pal.setColor(QPalette::Base, value);
    pal.setColor(QPalette::Window, value);
    setPalette(pal);
    viewport()->update();
}

void FotoThumbStrip::setThumbSize(QSize value)
{
    fThumbSize = value;
    // The cached pictures were read to fit the old size; painting asks for new ones.
    fThumbs.clear();
    updateGridSize();
}

void FotoThumbStrip::setSelectionFrame(int width, const QColor& colour)
{
    fFrameWidth = width;
    fFrameColour = colour;
    updateGridSize();
}

void FotoThumbStrip::setThumbBorderColor(const QColor& value)
{
    fBorderColour = value;
    viewport()->update();
}

void FotoThumbStrip::setDecorator(Decorator value)
{
    fDecorator = std::move(value);
    viewport()->update();
}

void FotoThumbStrip::updateGridSize()
{
    // The grid step is the delegate's cell plus the spacing: 80 + 8 + 2 = 90 pixels with the first
    // settings.
    const int edge = 2 * (fFrameWidth + 1);
    setIconSize(fThumbSize);
    setGridSize(fThumbSize + QSize(edge + kSpacing, edge + kSpacing));
    doItemsLayout();
    viewport()->update();
}

void FotoThumbStrip::setFiles(const QStringList& paths)
{
    // Clearing and refilling would otherwise send thumbSelected for rows the user never chose.
    const QSignalBlocker quiet(this);
    clear();
    for (const QString& path : paths)
        appendFile(path);
    setCurrentRow(-1);
}

void FotoThumbStrip::appendFile(const QString& path)
{
    insertFile(count(), path);
}

void FotoThumbStrip::insertFile(int index, const QString& path)
{
    auto* item = new QListWidgetItem;
    item->setData(Qt::UserRole, path);
    item->setToolTip(path.section(QLatin1Char('/'), -1));
    insertItem(index, item);
}

void FotoThumbStrip::removeFileAt(int index)
{
    // takeItem passes ownership to the caller, and gives null for a row out of range, which delete
    // accepts.
    delete takeItem(index);
}

QString FotoThumbStrip::fileAt(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(Qt::UserRole).toString() : QString();
}

QStringList FotoThumbStrip::files() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result << fileAt(i);
    return result;
}

void FotoThumbStrip::reloadThumb(int index)
{
    const QString path = fileAt(index);
    if (path.isEmpty())
        return;
    // The loading entry must go, or requestThumb would refuse the file as already being read. The
    // generation rises before the new request captures it: a read begun under 0 finds 1 on its
    // return and is ignored.
    fThumbs.remove(path);
    fLoading.remove(path);
    ++fGeneration[path];
    requestThumb(path);
    viewport()->update();
}

QImage FotoThumbStrip::thumbnailAt(int index) const
{
    return fThumbs.value(fileAt(index)).image;
}

QImage FotoThumbStrip::thumbForPainting(int row)
{
    // Painting row 5 with 2 ahead touches rows 5, 6 and 7. Cached rows ahead are stamped too, so
    // that trimming does not evict what is about to come into view.
    for (int i = row; i <= row + fLoadAhead && i < count(); ++i) {
        const QString path = fileAt(i);
        const auto cached = fThumbs.find(path);
        if (cached == fThumbs.end())
            requestThumb(path);
        else
            cached->painted = ++fPaintClock;
    }
    return fThumbs.value(fileAt(row)).image;
}

int FotoThumbStrip::thumbCacheBound() const
{
    // At least one pixel each way, since the grid is divided by below.
    const QSize grid = gridSize().expandedTo(QSize(1, 1));
    const QSize view = viewport()->size();
    // Counts partly visible cells generously: a 900 x 90 viewport with a 90-pixel grid gives (10 +
    // 2) * (1 + 1) = 24, so the bound is 3 * 24 + 2 = 74.
    const int shown = (view.width() / grid.width() + 2) * (view.height() / grid.height() + 1);
    return std::max(kMinCachedThumbs, 3 * shown + fLoadAhead);
}

void FotoThumbStrip::trimThumbs()
{
    const int bound = thumbCacheBound();
    if (fThumbs.size() <= bound)
        return;
    std::vector<quint64> painted;
    painted.reserve(fThumbs.size());
    for (const CachedThumb& thumb : std::as_const(fThumbs))
        painted.push_back(thumb.painted);
    // Everything painted before the bound's newest ones goes.
    const auto keepFrom = painted.end() - bound;
    // Only the stamp at the cut is needed, not a full sort. With 70 cached and a bound of 64 the
    // cut is at position 6, so the six oldest go; the stamps are all different because each comes
    // from a fresh step of the clock.
    std::nth_element(painted.begin(), keepFrom, painted.end());
    const quint64 oldestKept = *keepFrom;
    for (auto it = fThumbs.begin(); it != fThumbs.end();)
        it = it->painted < oldestKept ? fThumbs.erase(it) : std::next(it);
}

void FotoThumbStrip::requestThumb(const QString& path)
{
    // At most one entry is being read per file, however often its cell is painted meanwhile.
    if (path.isEmpty() || fLoading.contains(path))
        return;
    const int generation = fGeneration.value(path);
    // Asked for in device pixels to stay sharp on dense screens: 80 x 80 at a ratio of 2 reads up
    // to 160 x 160.
    const QSize bound = fThumbSize * devicePixelRatioF();
    fLoading[path]
        = loadFotoPictureAsync(this, path, bound, [this, path, generation](const FotoPicture& picture) {
              // Checked before fLoading is touched, because the entry there may by now belong to a
              // newer read of the same file.
              if (fGeneration.value(path) != generation)
                  return;
              fLoading.remove(path);
              // Dropped as the strip moved on: read again when it comes back into view.
              if (picture.dropped)
                  return;
              // A picture that cannot be read keeps an empty box (stored null, so it is not asked again).
              fThumbs.insert(path, CachedThumb { picture.image, ++fPaintClock });
              trimThumbs();
              viewport()->update();
          });
}

bool FotoThumbStrip::dropAt(QPoint pos)
{
    const int from = currentRow();
    QListWidgetItem* target = itemAt(pos);
    // The point may lie in the gap between two thumbnails; then the one just to its right is
    // taken.
    if (!target)
        target = itemAt(pos + QPoint(10, 0));
    const int to = target ? row(target) : -1;
    if (from < 0 || from >= count() || to < 0 || to == from)
        return false;
    // Taken out and put in at the target's row: behind the target when moving right, before it
    // when moving left. The current row passes over other thumbnails meanwhile: listeners hear
    // only the move.
    {
        const QSignalBlocker quiet(this);
        // With A B C D, moving 0 to 2 leaves B C D and inserts at 2: B C A D. Moving 3 to 1 gives
        // A D B C. The same index serves both directions.
        QListWidgetItem* moving = takeItem(from);
        insertItem(to, moving);
        setCurrentRow(to);
    }
    // Sent after the inner block has ended, since the blocker would have silenced this signal too.
    emit thumbMoved(from, to);
    return true;
}

void FotoThumbStrip::mousePressEvent(QMouseEvent* event)
{
    // The list handles the press first, so the pressed thumbnail is already the current row when a
    // drag starts; dropAt moves the current row.
    QListWidget::mousePressEvent(event);
    fPressPos = event->position().toPoint();
    fPressOnItem = event->button() == Qt::LeftButton && itemAt(fPressPos);
}

void FotoThumbStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!fPressOnItem || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - fPressPos).manhattanLength() < QApplication::startDragDistance()) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // Cleared before exec, which returns only when the drag is over, so that one press starts one
    // drag.
    fPressOnItem = false;
    auto* mime = new QMimeData;
    // The format alone marks the drag as a thumbnail's; dropAt takes the row from the selection,
    // not from this data.
    mime->setData(QString::fromLatin1(kThumbMime), QByteArray::number(currentRow()));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QImage thumb = thumbnailAt(currentRow());
    if (!thumb.isNull())
        drag->setPixmap(
            QPixmap::fromImage(thumb.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::MoveAction);
}

namespace {

// Only a thumbnail dragged in the strip moves anything: files or text from another program do not.
bool acceptThumbDrag(QDropEvent* event)
{
    // Serves enter, move and drop alike, as both drag events derive from QDropEvent. None of the
    // three handlers calls the base class, so the list's own drop handling does not run.
    if (!event->mimeData() || !event->mimeData()->hasFormat(QString::fromLatin1(kThumbMime))) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

} // namespace

void FotoThumbStrip::dragEnterEvent(QDragEnterEvent* event)
{
    acceptThumbDrag(event);
}

void FotoThumbStrip::dragMoveEvent(QDragMoveEvent* event)
{
    acceptThumbDrag(event);
}

void FotoThumbStrip::dropEvent(QDropEvent* event)
{
    if (acceptThumbDrag(event))
        dropAt(event->position().toPoint());
}

} // namespace tellora
