#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace testing_support {

// The controls Tab reaches in an active window, in the order it reaches them: Tab is pressed on
// the focused control (on the window while none has the focus) until the focus comes back to a
// control it reached before, at most `limit` times.
inline std::vector<QWidget*> tabStops(QWidget& window, int limit = 60)
{
    std::vector<QWidget*> stops;
    for (int i = 0; i < limit; ++i) {
        QWidget* const target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_Tab);
        QWidget* const now = QApplication::focusWidget();
        if (!now || std::find(stops.begin(), stops.end(), now) != stops.end())
            break;
        stops.push_back(now);
    }
    return stops;
}

// What the window shows where the control stands (with what shines through a control without a
// background of its own).
inline QImage shownAt(QWidget& control)
{
    QWidget* const window = control.window();
    return window->grab(QRect(control.mapTo(window, QPoint(0, 0)), control.size())).toImage();
}

// Whether the control shows that it has the keyboard focus: the window shows it otherwise with the
// focus on it than with the focus on `elsewhere`.
inline bool showsFocusMark(QWidget& control, QWidget& elsewhere)
{
    control.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage focused = shownAt(control);
    elsewhere.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    return shownAt(control) != focused;
}

} // namespace testing_support
