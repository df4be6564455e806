/*
 * Anchoring works through an event filter on the parent: when created it measures the child's gaps
 * to the parent's right and bottom edges, and on each parent resize it works out the child's size
 * or place from them. Set the child's geometry before anchoring, since the gaps are never measured
 * again. The filter is owned by the child and goes with it; a widget without a parent is left
 * alone.
 */
#include "addin-pages/FormAnchor.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>

namespace tellora {

namespace {

class ParentEdgeAnchor : public QObject {
public:
    // With stretch the panel grows with its parent to the right and down; without, it moves with
    // the right edge and keeps its size.
    ParentEdgeAnchor(QWidget* panel, bool stretch)
        : QObject(panel)
        , fPanel(panel)
        , fStretch(stretch)
    {
        const QWidget* parent = panel->parentWidget();
        // A panel at x 10, 300 wide, in a 400 wide parent has right() 309, so the gap is 90.
        fRight = parent->width() - panel->geometry().right() - 1;
        fBottom = parent->height() - panel->geometry().bottom() - 1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == fPanel->parentWidget() && event->type() == QEvent::Resize) {
            const QWidget* parent = fPanel->parentWidget();
            if (fStretch)
                fPanel->resize(
                    parent->width() - fPanel->x() - fRight, parent->height() - fPanel->y() - fBottom);
            else
                fPanel->move(parent->width() - fRight - fPanel->width(), fPanel->y());
        }
        return false;
    }

private:
    QWidget* fPanel;
    bool fStretch = true;
    int fRight = 0;
    int fBottom = 0;
};

} // namespace

void anchorToParentEdges(QWidget* panel)
{
    if (QWidget* parent = panel->parentWidget())
        parent->installEventFilter(new ParentEdgeAnchor(panel, true));
}

void keepAtParentsRightEdge(QWidget* control)
{
    if (QWidget* parent = control->parentWidget())
        parent->installEventFilter(new ParentEdgeAnchor(control, false));
}

} // namespace tellora
