/*
 * Draws a row of two-colour tabs with round tops, the selected one overlapping its neighbours, and
 * a frame with the same outline. Each visible caption is a child label whose geometry feeds both
 * painting and hit testing: spans() reads it, tabEdges() turns it into outlines and hitRanges()
 * into click ranges. Changing the tabs or their visibility rebuilds the labels through
 * layoutTabs(), while a new selection only moves them up or down. Mouse and keyboard both end in
 * setTabIndex(), which emits OnChange.
 */
#include "addin-pages/controls/OzBiColorTabControl.h"

#include "shell/controls/ButtonFocus.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace tellora {

namespace {

// Room left and right of a caption inside its tab.
constexpr int kCaptionMargin = 15;
// How far the selected tab reaches over each neighbour.
constexpr int kSelectedOverlap = 6;
// Tabs other than the selected one stand this much lower.
constexpr int kUnselectedTop = 10;

// An outline from (left, top) to (right, bottom + radiusY) with round corners: the bottom corners
// lie below the widget, so only the top ones show. Right and bottom are the first pixels past the
// outline. The radii give the size of the corner ellipse, as the tray's pictures were drawn.
void drawRoundTop(QPainter& painter, int left, int top, int right, int bottom, int radiusX, int radiusY)
{
    // The half pixels put a one-pixel pen on pixel centres: left 0 and right 100 give sides at 0.5
    // and 99.5, which fill pixels 0 and 99. With bottom 40 and radiusY 20 the outline ends at 59.5
    // and its lower corners begin at 49.5, out of sight.
    const QRectF outline(left + 0.5, top + 0.5, right - left - 1, bottom + radiusY - top - 1);
    painter.drawRoundedRect(outline, radiusX / 2.0, radiusY / 2.0);
}

} // namespace

OzBiColorTabControl::OzBiColorTabControl(QWidget* parent, const QColor& foreground, const QColor& background)
    : QWidget(parent)
{
    resize(289, 193);
    // The bold font is set on the control rather than on each label, because the labels inherit it
    // and placeLabels() measures the captions with the control's font.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setColors(foreground, background);
    setFocusPolicy(Qt::TabFocus);
}

OzBiColorTabControl::~OzBiColorTabControl() = default;

void OzBiColorTabControl::setTabs(const QStringList& tabs)
{
    setTabsInvisible(tabs, 0xFFFFFFFFu);
}

void OzBiColorTabControl::setTabsInvisible(const QStringList& newTabs, std::uint32_t visibleFlags)
{
    FVisibleTabs = visibleFlags;
    FTabs = newTabs;
    // New captions put the selection back to tab 0, or to -1 when there are none, without emitting
    // OnChange.
    FTabIndex = FTabs.isEmpty() ? -1 : 0;
    layoutTabs();
}

void OzBiColorTabControl::setTabIndex(int value)
{
    // Choosing the current tab again emits nothing. Otherwise the index is stored and the labels
    // are moved before OnChange goes out, so a listener already finds the new selection.
    if (value == FTabIndex)
        return;
    selectQuietly(value);
    emit OnChange();
}

void OzBiColorTabControl::selectQuietly(int value)
{
    FTabIndex = value;
    selectionChanged();
}

void OzBiColorTabControl::selectionChanged()
{
    for (const auto& label : fLabels)
        if (label)
            placeLabel(label, label->property("tabIndex").toInt() == FTabIndex);
    update();
}

// Changes only the top and the height, so the bottom edge stays where it is: in a control 40 high,
// an unselected caption starts at 10 and is 30 high, a selected one starts at 0 and is 40 high.
void OzBiColorTabControl::placeLabel(QLabel* label, bool selected)
{
    const int top = selected ? 0 : kUnselectedTop;
    label->setGeometry(label->x(), top, label->width(), height() - top);
}

void OzBiColorTabControl::setRadiusX(int value)
{
    fRadiusX = value;
    update();
}

void OzBiColorTabControl::setRadiusY(int value)
{
    fRadiusY = value;
    update();
}

void OzBiColorTabControl::setColors(const QColor& foreground, const QColor& background)
{
    fForeground = foreground;
    fBackground = background;
    // The labels take the font colour from the control.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, foreground);
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    update();
}

void OzBiColorTabControl::showTab(int tabIndex)
{
    if (isTabVisible(tabIndex))
        return;
    FVisibleTabs |= 1u << (tabIndex % 32);
    layoutTabs();
}

void OzBiColorTabControl::hideTab(int tabIndex)
{
    if (!isTabVisible(tabIndex))
        return;
    // The bit has to be cleared before firstVisibleTab() searches, or the tab being hidden could
    // be found again. Hiding tab 0 of three visible tabs while it is selected moves the selection
    // to 1; hiding the last visible one leaves -1. OnChange is not emitted.
    FVisibleTabs &= ~(1u << (tabIndex % 32));
    if (tabIndex == FTabIndex)
        FTabIndex = firstVisibleTab();
    layoutTabs();
}

void OzBiColorTabControl::setVisibleFlags(std::uint32_t visibleFlags)
{
    if (visibleFlags == FVisibleTabs)
        return;
    // Stored first, since isTabVisible() and firstVisibleTab() both read the new flags. A
    // selection that is still visible is kept.
    FVisibleTabs = visibleFlags;
    if (FTabIndex >= 0 && !isTabVisible(FTabIndex))
        FTabIndex = firstVisibleTab();
    layoutTabs();
}

bool OzBiColorTabControl::isTabVisible(int tabIndex) const
{
    // Each tab has one bit: flags of 5 show tabs 0 and 2 and hide tab 1. The index wraps at 32, so
    // tab 32 shares its bit with tab 0.
    return tabIndex >= 0 && (FVisibleTabs >> (tabIndex % 32) & 1u) != 0;
}

// Null for a hidden tab as well as for an index out of range. The label lasts only until the next
// layoutTabs(), which deletes it.
QLabel* OzBiColorTabControl::tabLabel(int tabIndex) const
{
    if (tabIndex < 0 || tabIndex >= int(fLabels.size()))
        return nullptr;
    return fLabels[tabIndex];
}

int OzBiColorTabControl::firstVisibleTab() const
{
    for (int i = 0; i < FTabs.size(); ++i)
        if (isTabVisible(i))
            return i;
    return -1;
}

void OzBiColorTabControl::layoutTabs()
{
    for (const auto& label : fLabels)
        delete label.data();
    // One slot for each tab, hidden ones staying null, so that a position in fLabels is also the
    // tab's index.
    fLabels.assign(FTabs.size(), nullptr);
    for (int i = 0; i < FTabs.size(); ++i) {
        if (!isTabVisible(i))
            continue;
        auto* label = new QLabel(FTabs[i], this);
        label->setObjectName(QStringLiteral("tabLabel%1").arg(i));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setAttribute(Qt::WA_TranslucentBackground);
        // selectionChanged() and eventFilter() have only the label in hand and learn its tab from
        // this property.
        label->setProperty("tabIndex", i);
        label->installEventFilter(this);
        // A child made after its parent is already on screen stays hidden until it is shown
        // explicitly.
        label->show();
        fLabels[i] = label;
    }
    placeLabels();
}

void OzBiColorTabControl::placeLabels()
{
    // Each caption as wide as its text, with its margins on both sides.
    const QFontMetrics metrics(font());
    // x is the left edge of the next tab. Captions 40 and 60 wide get labels at 15 and 85, and
    // their tabs span 0 to 70 and 70 to 160; a hidden tab takes no room.
    int x = 0;
    for (int i = 0; i < int(fLabels.size()); ++i) {
        QLabel* label = fLabels[i];
        if (!label)
            continue;
        const int left = x + kCaptionMargin;
        const int width = metrics.horizontalAdvance(FTabs[i]);
        label->setGeometry(left, 0, width, height());
        placeLabel(label, i == FTabIndex);
        x = left + width + kCaptionMargin;
    }
    update();
}

std::vector<OzBiColorTabControl::TabSpan> OzBiColorTabControl::spans() const
{
    std::vector<TabSpan> result;
    for (int i = 0; i < int(fLabels.size()); ++i)
        if (fLabels[i])
            result.push_back({ i, fLabels[i]->x(), fLabels[i]->width() });
    return result;
}

// Puts the selected tab last, so that it is painted over its neighbours and paintEvent() can find
// it at the back. For tabs spanning 0 to 70 and 70 to 160 with the first selected, the second
// keeps its edges and the first runs from 0 to 76.
std::vector<OzBiColorTabControl::TabEdges> OzBiColorTabControl::tabEdges(
    const std::vector<TabSpan>& spans, int selected, int height)
{
    std::vector<TabEdges> result;
    const TabSpan* selectedSpan = nullptr;
    for (const TabSpan& span : spans) {
        if (span.index == selected) {
            selectedSpan = &span;
            continue;
        }
        result.push_back({ span.index, span.left - kCaptionMargin, kUnselectedTop,
            span.left + span.width + kCaptionMargin, height });
    }
    if (selectedSpan) {
        // The first tab has no neighbour on its left to reach over.
        const bool first = selectedSpan == &spans.front();
        const int reach = kCaptionMargin + kSelectedOverlap;
        result.push_back({ selected, selectedSpan->left - (first ? kCaptionMargin : reach), 0,
            selectedSpan->left + selectedSpan->width + reach, height });
    }
    return result;
}

// Gives each unselected tab the part of its width that the selected one leaves free. With tabs
// spanning 0 to 70 and 70 to 160, selecting the first leaves 76 to 160 for the second; selecting
// the second leaves 0 to 64 for the first.
std::vector<OzBiColorTabControl::HitRange> OzBiColorTabControl::hitRanges(
    const std::vector<TabSpan>& spans, int selected)
{
    std::vector<HitRange> result;
    for (const TabSpan& span : spans) {
        const int i = span.index;
        if (i == selected)
            continue;
        const int right = span.left + span.width;
        if (selected == i + 1)
            result.push_back({ i, span.left - kCaptionMargin, right + kCaptionMargin - kSelectedOverlap });
        else if (i == selected + 1)
            result.push_back({ i, span.left - kCaptionMargin + kSelectedOverlap, right + kCaptionMargin });
        else
            result.push_back({ i, span.left - kCaptionMargin, right + kCaptionMargin });
    }
    return result;
}

// Both ends of a range count, so a point on the edge shared by two unselected tabs goes to the
// earlier one. The selected tab has no range, so a click on it gives -1, as does one beyond the
// tabs.
int OzBiColorTabControl::tabAt(const std::vector<TabSpan>& spans, int selected, int x)
{
    for (const HitRange& range : hitRanges(spans, selected))
        if (x >= range.from && x <= range.to)
            return range.index;
    return -1;
}

void OzBiColorTabControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fForeground, 1, Qt::SolidLine));
    painter.setBrush(fBackground);
    const std::vector<TabEdges> edges = tabEdges(spans(), FTabIndex, height());
    for (const TabEdges& tab : edges)
        drawRoundTop(painter, tab.left, tab.top, tab.right, tab.bottom, fRadiusX, fRadiusY);

    // Without antialiasing the base line fills exactly one row of pixels instead of blending into
    // the next.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int bottom = height() - 1;
    painter.drawLine(0, bottom, width(), bottom);
    // The selected tab opens into the content below it: the bottom line is cleared between its
    // sides.
    if (!edges.empty() && edges.back().index == FTabIndex) {
        // The sides keep their own pixels: a tab from 0 to 76 has them at 0 and 75, so the line is
        // cleared from 1 to 74.
        painter.setPen(fBackground);
        painter.drawLine(edges.back().left + 1, bottom, edges.back().right - 2, bottom);
        painter.setPen(fForeground);
    }
    if (QLabel* selected = hasFocus() ? tabLabel(FTabIndex) : nullptr)
        paintFocusRing(painter, selected->geometry().adjusted(-3, 3, 3, -2));
}

void OzBiColorTabControl::keyPressEvent(QKeyEvent* event)
{
    // The arrows select the visible tab before or after the selected one; Space, Return and
    // Enter the one after it, from the last going round to the first.
    const bool pressed = pressesButton(*event);
    // Arrow keys on the number pad carry the keypad modifier, which must not make them count as
    // modified.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool next = pressed || (plain && event->key() == Qt::Key_Right);
    const bool previous = plain && event->key() == Qt::Key_Left;
    if (!next && !previous) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int count = int(FTabs.size());
    int i = FTabIndex;
    // At most one step per tab, so the search ends even when no other tab is visible. Of three
    // tabs with the last selected, Space goes from 2 to 3 and wraps to 0, while Right reaches 3
    // and stops without a change.
    for (int tried = 0; tried < count; ++tried) {
        i += next ? 1 : -1;
        if (pressed)
            i = (i + count) % count;
        if (i < 0 || i >= count)
            return;
        if (isTabVisible(i)) {
            setTabIndex(i);
            return;
        }
    }
}

// Serves the margins beside the captions, since eventFilter() consumes a left click on a caption
// itself. Only x is compared, so the height of the click does not matter.
void OzBiColorTabControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int hit = tabAt(spans(), FTabIndex, event->position().toPoint().x());
    if (hit >= 0)
        setTabIndex(hit);
}

bool OzBiColorTabControl::eventFilter(QObject* watched, QEvent* event)
{
    // A click on a caption selects its tab.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is relative to the label, so a release after the pointer has left the
        // caption fails this test and passes on unconsumed.
        if (label && mouse->button() == Qt::LeftButton
            && label->rect().contains(mouse->position().toPoint())) {
            setTabIndex(label->property("tabIndex").toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OzBiColorTabControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The labels stay: a caption's own click may be what led to the new font.
    if (event->type() == QEvent::FontChange)
        placeLabels();
}

// Keeps its colours in fields and not in the palette, so its child widgets do not inherit them as
// the tab captions do.
OzBiColorRoundedTopFrame::OzBiColorRoundedTopFrame(
    QWidget* parent, const QColor& foreground, const QColor& background)
    : QWidget(parent)
    , fForegroundColor(foreground)
    , fBackgroundColor(background)
{
}

void OzBiColorRoundedTopFrame::setRadiusX(int value)
{
    fRadiusX = value;
    update();
}

void OzBiColorRoundedTopFrame::setRadiusY(int value)
{
    fRadiusY = value;
    update();
}

void OzBiColorRoundedTopFrame::setColors(const QColor& foreground, const QColor& background)
{
    fForegroundColor = foreground;
    fBackgroundColor = background;
    update();
}

void OzBiColorRoundedTopFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(fForegroundColor);
    painter.setBrush(fBackgroundColor);
    // The outline reaches below the widget, so the sides run straight to its lower edge: at height
    // 50 and radiusY 20 it ends at 69.5.
    drawRoundTop(painter, 0, 0, width(), height(), fRadiusX, fRadiusY);
}

} // namespace tellora
