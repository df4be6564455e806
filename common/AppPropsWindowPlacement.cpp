/*
 * Keeps the placement of top-level forms in the settings, one set of integers per form class under
 * a subkey the caller chooses. One pair of methods stores and restores position, size and window
 * state, the other only the position. Both pairs build the same ".x" and ".y" names from the class
 * name, so under one subkey they read and overwrite each other's position.
 */
#include "common/AppProps.h"

#include "common/SettingsValues.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tellora {

using namespace settings;

namespace {

// The class name without its namespace: in "tellora::Form" the last "::" is at 7, so the text from
// 9 on, "Form", is kept. Forms of one class under one subkey therefore share their values.
QString formClassName(const QWidget* form)
{
    const QString name = QString::fromLatin1(form->metaObject()->className());
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

// False for a point in a gap between screens or on a screen since unplugged.
bool onSomeScreen(const QPoint& point)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(),
        [&point](const QScreen* screen) { return screen->geometry().contains(point); });
}

} // namespace

void AppProps::savePosition(const QWidget* form, const QString& subkey)
{
    if (!form)
        return;
    const QString name = formClassName(form);
    const Qt::WindowStates state = form->windowState();
    // The restored rectangle, so that a window closed maximized comes back to its old size.
    const QRect rect
        = state & (Qt::WindowMaximized | Qt::WindowFullScreen) ? form->normalGeometry() : form->geometry();
    // Minimized wins over maximized; a full-screen window without either flag is stored as 0, like
    // a normal one.
    const int stateValue = state & Qt::WindowMinimized ? 1 : state & Qt::WindowMaximized ? 2 : 0;
    setIntegerProperty(subkey, name + QStringLiteral(".x"), rect.x());
    setIntegerProperty(subkey, name + QStringLiteral(".y"), rect.y());
    setIntegerProperty(subkey, name + QStringLiteral(".w"), rect.width());
    setIntegerProperty(subkey, name + QStringLiteral(".h"), rect.height());
    setIntegerProperty(subkey, name + QStringLiteral(".state"), stateValue);
}

void AppProps::restorePosition(QWidget* form, const QString& subkey)
{
    if (!form)
        return;
    const QString name = formClassName(form);
    const auto x = intValue(subkey, name + QStringLiteral(".x"));
    const auto y = intValue(subkey, name + QStringLiteral(".y"));
    const auto w = intValue(subkey, name + QStringLiteral(".w"));
    const auto h = intValue(subkey, name + QStringLiteral(".h"));
    const auto state = intValue(subkey, name + QStringLiteral(".state"));
    // All five values must be there, so a form stored only by saveXyPosition() keeps its default
    // placement here.
    if (!x || !y || !w || !h || !state)
        return;
    // The geometry is set before maximizing, so that the window has this rectangle to return to. A
    // stored state of 1 opens as a normal window, not minimized.
    form->setGeometry(*x, *y, *w, *h);
    if (*state == 2)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
    else if (!onSomeScreen(QPoint(*x, *y)))
        form->move(0, 0);
}

void AppProps::saveXyPosition(const QWidget* form, const QString& subkey)
{
    if (!form)
        return;
    const QString name = formClassName(form);
    setIntegerProperty(subkey, name + QStringLiteral(".x"), form->geometry().x());
    setIntegerProperty(subkey, name + QStringLiteral(".y"), form->geometry().y());
}

void AppProps::restoreXyPosition(QWidget* form, const QString& subkey)
{
    if (!form)
        return;
    const QString name = formClassName(form);
    const auto x = intValue(subkey, name + QStringLiteral(".x"));
    const auto y = intValue(subkey, name + QStringLiteral(".y"));
    // Off-screen coordinates leave the form where it is, whereas restorePosition() moves it to 0,
    // 0.
    if (!x || !y || !onSomeScreen(QPoint(*x, *y)))
        return;
    // Only the position changes; the size is the form's current one.
    form->setGeometry(QRect(QPoint(*x, *y), form->size()));
}

} // namespace tellora
