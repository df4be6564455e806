#include "viewer/FotoShowThumbs.h"

#include "shell/PictureHelper.h"

#include <QDropEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tellora {

namespace {

// Draws a thumbnail centred in its cell, the red frame around the selected one and the speaker
// mark over a photo with a comment.
class ThumbDelegate : public QStyledItemDelegate {
public:
    explicit ThumbDelegate(FotoShowThumbs* strip)
        : QStyledItemDelegate(strip)
        , fStrip(strip)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return { FotoShowThumbs::kThumbSize + 8, FotoShowThumbs::kThumbSize + 8 };
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect cell = option.rect;
        const QRect thumb(cell.x() + 4, cell.y() + 4, FotoShowThumbs::kThumbSize, FotoShowThumbs::kThumbSize);
        const QPixmap pixmap = index.data(Qt::DecorationRole).value<QIcon>().pixmap(thumb.size());
        if (!pixmap.isNull()) {
            QSize size = pixmap.size();
            size.scale(thumb.size().boundedTo(size), Qt::KeepAspectRatio);
            p->drawPixmap(QRect(thumb.center() - QPoint(size.width() / 2, size.height() / 2), size), pixmap);
        }
        if (fStrip->hasSound(index.row()))
            p->drawImage(QRect(thumb.topLeft(), QSize(44, 44)), PictureHelper::getInstance().getSpeakerIcon38());
        if (option.state & QStyle::State_Selected) {
            p->setPen(QPen(Qt::red, 3));
            p->setBrush(Qt::NoBrush);
            p->drawRect(thumb.adjusted(-1, -1, 0, 0));
        }
    }

private:
    FotoShowThumbs* fStrip;
};

} // namespace

FotoShowThumbs::FotoShowThumbs(QWidget* parent)
    : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setIconSize(QSize(kThumbSize, kThumbSize));
    setSpacing(2);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragEnabled(true);
    setAcceptDrops(true);
    setItemDelegate(new ThumbDelegate(this));
    setMinimumHeight(40);
}

QIcon FotoShowThumbs::thumbnailOf(const QString& file) const
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid()) {
        size.scale(QSize(kThumbSize, kThumbSize).boundedTo(size), Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void FotoShowThumbs::setItems(const QStringList& files)
{
    const int selected = currentRow();
    fSettingSelection = true;
    for (int i = 0; i < files.size(); ++i) {
        if (i < fFiles.size() && fFiles[i] == files[i])
            continue;
        if (i < count())
            item(i)->setIcon(thumbnailOf(files[i]));
        else
            addItem(new QListWidgetItem(thumbnailOf(files[i]), QString()));
        item(i)->setToolTip(files[i]);
    }
    while (count() > files.size())
        delete takeItem(count() - 1);
    fFiles = files;
    if (selected < count())
        setCurrentRow(selected);
    fSettingSelection = false;
    viewport()->update();
}

void FotoShowThumbs::setCurrentIndex(int index)
{
    fSettingSelection = true;
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
    } else {
        setCurrentRow(index);
    }
    fSettingSelection = false;
}

void FotoShowThumbs::scrollToIndexAtTop(int index)
{
    if (index < 0 || index >= count())
        return;
    const QRect r = visualItemRect(item(index));
    if (!viewport()->rect().contains(r))
        scrollToItem(item(index), QAbstractItemView::PositionAtTop);
}

void FotoShowThumbs::rebuild(int index)
{
    if (index >= 0 && index < count())
        update(indexFromItem(item(index)));
}

int FotoShowThumbs::dropTarget(const QPoint& position) const
{
    for (const QPoint& p : { position, position + QPoint(10, 0), position - QPoint(10, 0) }) {
        if (QListWidgetItem* hit = itemAt(p))
            return row(hit);
    }
    return -1;
}

void FotoShowThumbs::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void FotoShowThumbs::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void FotoShowThumbs::dropEvent(QDropEvent* event)
{
    // The strip itself stays as it is: the show moves the photo and the strip follows it.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (event->source() != this)
        return;
    const int source = currentRow();
    const int target = dropTarget(event->position().toPoint());
    if (source >= 0 && target >= 0 && source != target)
        emit moved(source, target);
}

void FotoShowThumbs::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !fSettingSelection) {
        if (QListWidgetItem* hit = itemAt(event->position().toPoint()))
            emit userSelected(row(hit));
    }
}

} // namespace tellora
