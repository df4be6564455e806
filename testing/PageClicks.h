#pragma once

#include "platform/web/BrowserControl.h"
#include "testing/EventLoopWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace testing_support {

// The result of script in the control's page; invalid when none comes within the time.
inline QVariant evaluateInPage(
    platform::web::BrowserControl& control, const QString& script, int milliseconds = 10000)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    control.runScript(script, [result](const QVariant& value) { *result = value; });
    processEventsUntil([&] { return result->has_value(); }, milliseconds);
    return result->value_or(QVariant());
}

// Clicks the middle of the page's element of that id with the mouse, as the user does, until
// landed() holds; false when the page never held the element or nothing the click does came to
// pass. The engine takes a click only once it knows where the document that shows there lies,
// which a frame of the page (a process of its own) may tell it late: a click that does not land
// does nothing, and the element is clicked again while the page still holds it.
inline bool clickPageElement(
    platform::web::BrowserControl& control, const QString& id, const std::function<bool()>& landed);

// As clickPageElement, for the first element of the page that the CSS selector finds.
inline bool clickPageSelector(
    platform::web::BrowserControl& control, const QString& selector, const std::function<bool()>& landed)
{
    const QString where
        = QStringLiteral("(function() { const e = document.querySelector(%1);"
                         " if (!e) return []; const r = e.getBoundingClientRect();"
                         " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
              .arg(QString::fromUtf8(QJsonDocument(QJsonArray { selector }).toJson(QJsonDocument::Compact))
                       .mid(1)
                       .chopped(1));
    // The engine's view takes the mouse through the widget it draws in; the page's pixels are the
    // view's at the page's zoom.
    QWidget* view = control.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
    if (!view)
        return false;
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    for (int click = 0; click < 5; ++click) {
        QVariantList centre;
        if (!processEventsUntil(
                [&] {
                    centre = evaluateInPage(control, where).toList();
                    return centre.size() == 2 || (click > 0 && landed());
                },
                20000))
            return false;
        if (centre.size() != 2)
            break;
        const QPoint at(qRound(centre[0].toDouble() * control.zoomFactor()),
            qRound(centre[1].toDouble() * control.zoomFactor()));
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        if (processEventsUntil(landed, 10000))
            return true;
    }
    return processEventsUntil(landed, 20000);
}

inline bool clickPageElement(
    platform::web::BrowserControl& control, const QString& id, const std::function<bool()>& landed)
{
    return clickPageSelector(control, QStringLiteral("[id=\"%1\"]").arg(id), landed);
}

} // namespace testing_support
