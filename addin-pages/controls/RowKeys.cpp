/*
 * An event filter on the list turns key presses on its current row into the two callbacks, and
 * keeps the keys it acts on from the list's own handling.
 */
#include "addin-pages/controls/RowKeys.h"

#include "shell/controls/ButtonFocus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>

namespace tellora {

namespace {

class RowKeys : public QObject {
public:
    RowKeys(QListWidget* list, std::function<void()> click, std::function<void()> doubleClick)
        : QObject(list)
        , fList(list)
        , fClick(std::move(click))
        , fDoubleClick(std::move(doubleClick))
    {
        list->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != fList || event->type() != QEvent::KeyPress)
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (!pressesButton(key) || !fList->currentItem())
            return false;
        // A held key acts once: its repeats are swallowed here, not passed on.
        if (key.isAutoRepeat())
            return true;
        // Calling an empty std::function throws, so each callback is tested first.
        if (fClick)
            fClick();
        if (key.key() != Qt::Key_Space && fDoubleClick)
            fDoubleClick();
        return true;
    }

private:
    QListWidget* fList;
    std::function<void()> fClick;
    std::function<void()> fDoubleClick;
};

} // namespace

void actOnRowKeys(QListWidget* list, std::function<void()> click, std::function<void()> doubleClick)
{
    // The list, as QObject parent, deletes the filter, so no pointer is kept; a null list gets
    // none.
    if (list)
        new RowKeys(list, std::move(click), std::move(doubleClick));
}

} // namespace tellora
