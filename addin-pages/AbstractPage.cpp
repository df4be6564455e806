/*
 * Lets a page manage controls that are children of the host's form. They come in through own or
 * createBoldLabel and reach adopt, which notes them in fComponents as guarded pointers; showing,
 * hiding, skinning and focus then work on components(), the ones still alive. fVisible is the
 * shared state: adopt applies it to a new control, showComponents and hideComponents switch it for
 * the rest. The end has two steps: release hides the controls and defers the delete, and the
 * destructor frees them later.
 */
#include "addin-pages/AbstractPage.h"

#include "addin-pages/PageLook.h"
#include "addin-pages/SkinApplication.h"
#include "shell/ZavSkin.h"
#include "sounds/IZavForm.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>

namespace tellora {

namespace {

constexpr int kCloseTrayAction = 73;
constexpr int kRightMargin = 40;

} // namespace

AbstractPage::AbstractPage(IZavForm& dialog)
    : QObject(dialog.getForm())
    , fDialog(dialog)
{
}

AbstractPage::~AbstractPage()
{
    // Last made, first freed: a later control may lean on an earlier one (a label on its frame).
    while (!fComponents.empty()) {
        // The form may have deleted a control before the page goes; its QPointer is then null and
        // delete does nothing. The entry leaves the list first, so code that runs during the
        // delete does not meet it in components.
        QPointer<QObject> control = fComponents.back();
        fComponents.pop_back();
        delete control.data();
    }
}

QWidget* AbstractPage::form() const
{
    return fDialog.getForm();
}

const ZavSkin& AbstractPage::hostSkin() const
{
    return page_look::hostSkin(getDialog());
}

QLabel* AbstractPage::createBoldLabel(const QString& text, const QRect& place, int pointSize)
{
    auto* label = own(new QLabel(text, form()));
    label->setGeometry(place);
    label->setWordWrap(false);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(pointSize);
    label->setFont(font);
    skin_application::applyToComponent(hostSkin(), label);
    return label;
}

QLabel* AbstractPage::createPageTitle(const QString& text)
{
    QLabel* title = createBoldLabel(text, QRect(kPageLeft, 76, 350, 30), 14);
    title->setObjectName(QStringLiteral("lblPage"));
    return title;
}

void AbstractPage::adopt(QObject* control)
{
    // A control follows its page's visibility, also when the form is on the screen already (a
    // child added to a shown widget would otherwise stay hidden).
    if (auto* widget = qobject_cast<QWidget*>(control)) {
        // A control that already has a parent, such as a label inside an owned frame, keeps it.
        // setParent hides a widget, so the visibility has to be set after it.
        if (!widget->parent())
            widget->setParent(form());
        widget->setVisible(fVisible);
    }
    fComponents.emplace_back(control);
}

std::vector<QObject*> AbstractPage::components() const
{
    // A snapshot of raw pointers: a loop over it stays valid when adopt grows fComponents, but it
    // must not be kept across anything that can delete a control.
    std::vector<QObject*> alive;
    for (const auto& control : fComponents)
        if (control)
            alive.push_back(control.data());
    return alive;
}

void AbstractPage::setVisible(bool value)
{
    if (value)
        showComponents();
    else
        hideComponents();
}

void AbstractPage::notifyMicLevel(double) { }

void AbstractPage::skinChanged(const ZavSkin& skin)
{
    for (QObject* control : components())
        skin_application::applyToComponent(skin, control);
}

void AbstractPage::playListChanged(const IPlaylistPtr&) { }

void AbstractPage::executeAction(int actionId, bool async)
{
    // The host posts the action to itself for async and runs it from its event loop.
    fDialog.executeAction(actionId, async);
}

void AbstractPage::showComponents()
{
    if (fVisible)
        return;
    fVisible = true;
    for (QObject* control : components())
        if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setVisible(true);
}

void AbstractPage::hideComponents()
{
    if (!fVisible)
        return;
    fVisible = false;
    for (QObject* control : components())
        if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setVisible(false);
}

void AbstractPage::onStateChanged(SoundMgrState*) { }

void AbstractPage::onContextPopup(QObject*, QPoint, bool&) { }

void AbstractPage::release()
{
    if (fReleased)
        return;
    fReleased = true;
    hideComponents();
    deleteLater();
}

void AbstractPage::followHostTextSize()
{
    skin_application::applyTextSize(form());
    fitTexts();
}

void AbstractPage::closeTray()
{
    fDialog.executeAction(kCloseTrayAction, false);
}

void AbstractPage::tagButtonClick(QObject* sender)
{
    if (qobject_cast<QWidget*>(sender))
        executeAction(sender->property("Tag").toInt(), false);
}

bool AbstractPage::takeKeyboardFocus()
{
    const QWidget* focused = QApplication::focusWidget();
    QWidget* first = nullptr;
    for (QObject* control : components()) {
        auto* widget = qobject_cast<QWidget*>(control);
        if (!widget || !widget->isVisible())
            continue;
        if (focused && (focused == widget || widget->isAncestorOf(focused)))
            return true;
        // The search goes on after a candidate is found, because a later control may hold the
        // focus already, and then it must stay there.
        if (first)
            continue;
        QList<QWidget*> candidates { widget };
        candidates += widget->findChildren<QWidget*>();
        for (QWidget* candidate : candidates)
            if (candidate->isVisible() && candidate->isEnabled()
                && (candidate->focusPolicy() & Qt::TabFocus)) {
                first = candidate;
                break;
            }
    }
    if (!first)
        return false;
    first->setFocus(Qt::TabFocusReason);
    return true;
}

int AbstractPage::widthToRightMargin(int left) const
{
    // On a form 800 wide, a control at 402 gets 358. The result is not clamped: it turns negative
    // when the form is narrower than left + 40.
    return form()->width() - left - kRightMargin;
}

QString AbstractPage::pageClassName() const
{
    // The C++ class name without its namespace, as the tray manager compares it.
    const QString name = QString::fromLatin1(metaObject()->className());
    // For "tellora::MenuPage" the last colon is at 8, so the name starts at 9; without a colon
    // lastIndexOf gives -1 and the whole name stays.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace tellora
