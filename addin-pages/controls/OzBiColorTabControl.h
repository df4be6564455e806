#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

class QLabel;

namespace tellora {

// The two-colour tab strip of the tray's pages: each visible tab is a bold label child drawn over
// a tab outline with round top corners; the selected tab stands taller, 6 pixels wider on each
// side, over its neighbours, and opens into the content below it. Only tabs 0 to 31 can be shown
// and hidden apart (one bit each). Tab reaches the strip, which then rings the selected caption;
// the arrows select the tab beside it, Space, Return and Enter the next one. Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT OzBiColorTabControl : public QWidget {
    Q_OBJECT
public:
    // Where a visible tab's label lies along the strip.
    struct TabSpan {
        int index = -1;
        int left = 0;
        int width = 0;
    };
    // A tab outline as the canvas draws it: right and bottom are the first pixels past it.
    struct TabEdges {
        int index = -1;
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const TabEdges&) const = default;
    };
    // The x values (both ends included) at which a click on the strip selects a tab.
    struct HitRange {
        int index = -1;
        int from = 0, to = 0;
        bool operator==(const HitRange&) const = default;
    };

    OzBiColorTabControl(QWidget* parent, const QColor& foreground, const QColor& background);
    ~OzBiColorTabControl() override;

    QStringList Tabs() const { return FTabs; }
    // Every tab visible.
    void setTabs(const QStringList& tabs);
    int TabIndex() const { return FTabIndex; }
    // A new index moves the labels, repaints and fires OnChange.
    void setTabIndex(int value);
    int RadiusX() const { return fRadiusX; }
    void setRadiusX(int value);
    int RadiusY() const { return fRadiusY; }
    void setRadiusY(int value);
    QColor foregroundColor() const { return fForeground; }
    QColor backgroundColor() const { return fBackground; }

    void setColors(const QColor& foreground, const QColor& background);
    void showTab(int tabIndex);
    // A hidden selected tab hands the selection to the first visible tab, without OnChange.
    void hideTab(int tabIndex);
    // The captions with bit i of visibleFlags showing tab i; the first tab is selected (without
    // OnChange), none without tabs.
    void setTabsInvisible(const QStringList& newTabs, std::uint32_t visibleFlags);
    void setVisibleFlags(std::uint32_t visibleFlags);
    bool isTabVisible(int tabIndex) const;
    // The label that shows the tab; null while the tab is hidden.
    QLabel* tabLabel(int tabIndex) const;

    // The outlines in the order they are drawn: the other visible tabs first, then the selected
    // one (when visible) over its neighbours.
    static std::vector<TabEdges> tabEdges(const std::vector<TabSpan>& spans, int selected, int height);
    // The ranges of the tabs other than the selected one; the selected tab's overlap of its
    // neighbours is left to it.
    static std::vector<HitRange> hitRanges(const std::vector<TabSpan>& spans, int selected);
    // The first tab whose range holds x, -1 for none.
    static int tabAt(const std::vector<TabSpan>& spans, int selected, int x);

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A new font (a larger one from a skin) places the captions anew at its widths.
    void changeEvent(QEvent* event) override;

private:
    void layoutTabs();
    void placeLabels();
    std::vector<TabSpan> spans() const;
    int firstVisibleTab() const;
    void selectionChanged();
    // The labels move to the selected tab's place; OnChange is the caller's.
    void selectQuietly(int value);
    void placeLabel(QLabel* label, bool selected);

    QStringList FTabs;
    // One entry per caption: the tab's label, or null for a hidden tab.
    std::vector<QPointer<QLabel>> fLabels;
    int FTabIndex = -1;
    std::uint32_t FVisibleTabs = 0xFFFFFFFFu;
    int fRadiusX = 25;
    int fRadiusY = 25;
    QColor fForeground;
    QColor fBackground;
};

// The frame drawn around a tab's content: an outline in the foreground colour over the
// background, only its top corners round (the bottom ones lie below the control).
class TELLORA_ADDIN_PAGES_EXPORT OzBiColorRoundedTopFrame : public QWidget {
    Q_OBJECT
public:
    OzBiColorRoundedTopFrame(QWidget* parent, const QColor& foreground, const QColor& background);

    int RadiusX() const { return fRadiusX; }
    void setRadiusX(int value);
    int RadiusY() const { return fRadiusY; }
    void setRadiusY(int value);
    QColor foregroundColor() const { return fForegroundColor; }
    QColor backgroundColor() const { return fBackgroundColor; }
    void setColors(const QColor& foreground, const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fForegroundColor;
    QColor fBackgroundColor;
    int fRadiusX = 5;
    int fRadiusY = 5;
};

} // namespace tellora
