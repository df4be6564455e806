#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QRect>
#include <functional>

class QWidget;

namespace tellora {

class AbstractPage;
class AbstractPanel;
class ZavSkin;

// Chooses the side bar's panel for a page of the recorder window: a tip, drawn at random, for the
// recording page, and nothing for any other page. One per process.
class TELLORA_ADDIN_PAGES_EXPORT PanelMgr {
public:
    // A number from 0 to 99.
    using Draw = std::function<int()>;

    static PanelMgr& getInstance();

    // None unless page is the recording page; else a tip panel owned by the page, on aParent at
    // bounds, anchored left, top and bottom.
    AbstractPanel* getPanel(AbstractPage& page, QWidget* aParent, const QRect& bounds, const ZavSkin& skin);

    // For tests: how the tip is drawn; empty draws uniformly.
    void setDraw(Draw draw) { fDraw = std::move(draw); }

private:
    PanelMgr() = default;
    int draw() const;

    Draw fDraw;
};

} // namespace tellora
