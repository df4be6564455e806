#pragma once

#include "addin-pages/AbstractPanel.h"

class QLabel;

namespace tellora {

// A tip in the side bar: a title and a text below it.
class TELLORA_ADDIN_PAGES_EXPORT MemoPanel : public AbstractPanel {
    Q_OBJECT
public:
    explicit MemoPanel(QWidget* aParent);

    QString title() const;
    void setTitle(const QString& value);
    QString text() const;
    void setText(const QString& value);

    void buildPanel(const ZavSkin& skin) override;
    void skinChanged(const ZavSkin& skin) override;
    // A title or a text wider than the panel wraps; the text follows below the title.
    void fitTexts() override;

private:
    QLabel* lblTitle = nullptr;
    QLabel* lblText = nullptr;
};

} // namespace tellora
