/*
 * Picks the side panel for a page by the page's class name. For the recording page a drawn number
 * selects a tip, whose translated title and text fill a new panel that is handed to the page to
 * own; other pages get null, and no number is drawn.
 */
#include "addin-pages/PanelMgr.h"

#include "addin-pages/AbstractPage.h"
#include "addin-pages/MemoPanel.h"
#include "addin-pages/RecordingPageRules.h"
#include "common/Translation.h"

#include <QRandomGenerator>

namespace tellora {

PanelMgr& PanelMgr::getInstance()
{
    static PanelMgr instance;
    return instance;
}

int PanelMgr::draw() const
{
    return fDraw ? fDraw() : int(QRandomGenerator::global()->bounded(100));
}

AbstractPanel* PanelMgr::getPanel(
    AbstractPage& page, QWidget* aParent, const QRect& bounds, const ZavSkin& skin)
{
    if (page.pageClassName() != QLatin1String("RecordingPage"))
        return nullptr;
    const recording_page_rules::Tip tip = recording_page_rules::tipForDraw(draw());
    auto* panel = page.own(AbstractPanel::make<MemoPanel>(aParent, bounds, skin));
    panel->setObjectName(QStringLiteral("fSidePanel"));
    panel->setTitle(translate(tip.title));
    // The text is translated before its breaks are converted, because the lookup needs the text as
    // the tip holds it.
    panel->setText(recording_page_rules::withLineBreaks(translate(tip.text)));
    return panel;
}

} // namespace tellora
