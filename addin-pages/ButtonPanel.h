#pragma once

#include "addin-pages/AbstractPanel.h"

class QLabel;

namespace tellora {

class OzBiColorTransButton;
class TOzSpeedButton;

// A side-bar panel with a title, an optional info line and a skin button, with an optional icon
// button beside it; both run their action on the current host window.
class TELLORA_ADDIN_PAGES_EXPORT ButtonPanel : public AbstractPanel {
    Q_OBJECT
public:
    explicit ButtonPanel(QWidget* aParent);

    void buildPanel(const ZavSkin& skin) override;
    void setTitle(const QString& value);
    // aGlyph names a picture of the library's resources; empty for no icon button.
    void setButtonInfo(const ZavSkin& skin, const QString& aCaption, const QString& aInfoLine, int actionId,
        const QString& aGlyph);

private:
    // The action in the tag on the current host window, later; only a beep without one.
    void runTag(QWidget* sender);

    QLabel* lblTitle = nullptr;
    QLabel* lblInfo = nullptr;
    TOzSpeedButton* btn = nullptr;
    OzBiColorTransButton* iconBtn = nullptr;
};

} // namespace tellora
