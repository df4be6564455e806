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
// does nothing, and the element is clicked again while the page still holds it. A click the page
// has seen is never clicked again, however long what it does takes to come to pass: a second
// click would send a form a second time, or start a navigation that ends the first one's.
inline bool clickPageElement(
    platform::web::BrowserControl& control, const QString& id, const std::function<bool()>& landed);

// As clickPageElement, for the first element of the page that the CSS selector finds.
inline bool clickPageSelector(
    platform::web::BrowserControl& control, const QString& selector, const std::function<bool()>& landed)
{
    const QString quoted
        = QString::fromUtf8(QJsonDocument(QJsonArray { selector }).toJson(QJsonDocument::Compact))
              .mid(1)
              .chopped(1);
    // The element's middle, and how many clicks of the user on it the document has seen (counted
    // from the first time it is asked, before any of the page's own listeners). A frame's clicks
    // go to the frame's document: one its page sees at the frame's place did not land.
    const QString where = QStringLiteral(
        "(function() { const s = %1; const e = document.querySelector(s); if (!e) return [];"
        " const seen = window.__clicksOn || (window.__clicksOn = {});"
        " if (seen[s] === undefined) { seen[s] = 0;"
        " if (!/^(IFRAME|FRAME|OBJECT|EMBED)$/.test(e.tagName)) addEventListener('click', function(c) {"
        " if (c.isTrusted && e.contains(c.target)) ++seen[s]; }, true); }"
        " const r = e.getBoundingClientRect();"
        " return [r.left + r.width / 2, r.top + r.height / 2, seen[s]]; })()")
                              .arg(quoted);
    // Whether the document has seen a click on the element since it had seen `before`, or another
    // document shows.
    const QString seenNow
        = QStringLiteral("(function() { const seen = window.__clicksOn;"
                         " return seen === undefined || seen[%1] === undefined ? -1 : seen[%1]; })()")
              .arg(quoted);
    const auto seenSince = [&control, &seenNow](int before) {
        bool known = false;
        const int now = evaluateInPage(control, seenNow).toInt(&known);
        return known && now != before;
    };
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
                    return centre.size() == 3 || (click > 0 && landed());
                },
                20000))
            return false;
        if (centre.size() != 3)
            break;
        const QPoint at(qRound(centre[0].toDouble() * control.zoomFactor()),
            qRound(centre[1].toDouble() * control.zoomFactor()));
        const int seenBefore = centre[2].toInt();
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        bool seen = false;
        if (processEventsUntil([&] { return landed() || (seen = seenSince(seenBefore)); }, 10000) && !seen)
            return true;
        // The page has the click: what it does comes to pass in its own time.
        if (seen)
            return processEventsUntil(landed, 30000);
    }
    return processEventsUntil(landed, 20000);
}

inline bool clickPageElement(
    platform::web::BrowserControl& control, const QString& id, const std::function<bool()>& landed)
{
    return clickPageSelector(control, QStringLiteral("[id=\"%1\"]").arg(id), landed);
}

} // namespace testing_support
