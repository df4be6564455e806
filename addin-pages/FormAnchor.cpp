#include "addin-pages/FormAnchor.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>

namespace tellora {

namespace {

class ParentEdgeAnchor : public QObject {
public:
    explicit ParentEdgeAnchor(QWidget* panel)
        : QObject(panel)
        , fPanel(panel)
    {
        const QWidget* parent = panel->parentWidget();
        fRight = parent->width() - panel->geometry().right() - 1;
        fBottom = parent->height() - panel->geometry().bottom() - 1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == fPanel->parentWidget() && event->type() == QEvent::Resize) {
            const QWidget* parent = fPanel->parentWidget();
            fPanel->resize(parent->width() - fPanel->x() - fRight, parent->height() - fPanel->y() - fBottom);
        }
        return false;
    }

private:
    QWidget* fPanel;
    int fRight = 0;
    int fBottom = 0;
};

} // namespace

void anchorToParentEdges(QWidget* panel)
{
    if (QWidget* parent = panel->parentWidget())
        parent->installEventFilter(new ParentEdgeAnchor(panel));
}

} // namespace tellora
