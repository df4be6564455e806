#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QFrame>

namespace tellora {

class ZavSkin;

// A small panel of the recorder window's side bar. It is made in two steps, so that buildPanel
// runs as the panel's own class: make (which places it) and then buildPanel with the skin.
class TELLORA_ADDIN_PAGES_EXPORT AbstractPanel : public QFrame {
    Q_OBJECT
public:
    // Makes the panel with the given parent at bounds, then builds its controls.
    template <class Panel> static Panel* make(QWidget* aParent, const QRect& bounds, const ZavSkin& skin)
    {
        auto* panel = new Panel(aParent);
        panel->setGeometry(bounds);
        panel->buildPanel(skin);
        return panel;
    }

    // Makes the panel's controls.
    virtual void buildPanel(const ZavSkin& skin) = 0;
    // The tray's background, then the skin on every control the panel holds.
    virtual void skinChanged(const ZavSkin& skin);
    // The panel's texts placed for the size they are drawn at; none to place here.
    virtual void fitTexts() { }

protected:
    explicit AbstractPanel(QWidget* aParent);
};

} // namespace tellora
