#include "shell/controls/EscapeCloses.h"

#include <QShortcut>
#include <QWidget>

namespace tellora {

void closeOnEscape(QWidget* window, std::function<void()> close)
{
    // A shortcut of the window rather than a key handler: a focused control that takes every key
    // it gets (a browser's page) would keep Escape from a handler.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window,
        [window, close = std::move(close)] { close ? close() : void(window->close()); });
}

} // namespace tellora
