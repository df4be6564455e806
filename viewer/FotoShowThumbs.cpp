/*
 * Adapts the shared strip to the viewer through two callbacks the window sets. One is asked for
 * speaker marks during painting, the other whether user input may change the selection. Selection
 * set through setCurrentIndex stays silent, and drops end in the base's dropAt.
 */
#include "viewer/FotoShowThumbs.h"

#include "shell/PictureHelper.h"

#include <QDropEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace tellora {

FotoShowThumbs::FotoShowThumbs(QWidget* parent)
    : FotoThumbStrip(parent)
{
    setThumbSize(QSize(kThumbSize, kThumbSize));
    setSelectionFrame(3, Qt::red);
    setLoadAhead(2);
    setMinimumHeight(40);
    connect(this, &FotoThumbStrip::thumbSelected, this, &FotoShowThumbs::userSelected);
    // Asked at each paint and never cached, so rebuild() is enough after a comment changes.
    setDecorator([this](QPainter& painter, const QRect& thumb, int index) {
        if (fHasSound && fHasSound(index))
            painter.drawImage(
                QRect(thumb.topLeft(), QSize(44, 44)), PictureHelper::getInstance().getSpeakerIcon38());
    });
}

void FotoShowThumbs::setItems(const QStringList& files)
{
    if (files != this->files())
        setFiles(files);
}

void FotoShowThumbs::setCurrentIndex(int index)
{
    // Holds back thumbSelected too, or the window's own selection would return as userSelected.
    const QSignalBlocker quiet(this);
    // With 5 items, index 5 clears the current row just as -1 does.
    setCurrentRow(index >= 0 && index < count() ? index : -1);
    viewport()->update();
}

void FotoShowThumbs::scrollToIndexAtTop(int index)
{
    if (index < 0 || index >= count())
        return;
    if (!viewport()->rect().contains(visualItemRect(item(index))))
        scrollToItem(item(index), QAbstractItemView::PositionAtTop);
}

void FotoShowThumbs::rebuild(int index)
{
    if (index >= 0 && index < count())
        update(indexFromItem(item(index)));
}

bool FotoShowThumbs::drop(const QPoint& position)
{
    // Helps a drop just past the last thumbnail: if that ends at x = 200, a drop at 205 finds
    // nothing there or at 215, so dropAt gets 195.
    const QPoint left = position - QPoint(10, 0);
    return !itemAt(position) && !itemAt(position + QPoint(10, 0)) && itemAt(left) ? dropAt(left)
                                                                                  : dropAt(position);
}

QItemSelectionModel::SelectionFlags FotoShowThumbs::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    // Without an event the change comes from code and passes even while choices are refused.
    if (event && fChoiceAllowed && !fChoiceAllowed())
        return QItemSelectionModel::NoUpdate;
    return FotoThumbStrip::selectionCommand(index, event);
}

void FotoShowThumbs::dropEvent(QDropEvent* event)
{
    drop(event->position().toPoint());
    event->acceptProposedAction();
}

} // namespace tellora
