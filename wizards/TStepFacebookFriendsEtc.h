#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/TWizardStep.h"

#include <QStringList>

class QLabel;
class QListWidget;

namespace tellora {

// Lets the user pick the recipient of a post (a page liked or administered, a friend or a friend
// list) from the list the service returns for the wizard's list type, before the files are
// prepared. The list comes through the hidden browser as "ok|Name=id|Name=id..."; any other reply
// or a failed request leaves "Error" and its text on the page with only Cancel.
class TELLORA_WIZARDS_EXPORT TStepFacebookFriendsEtc : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    // Lays out, shows "Processing..." and asks the service for the list.
    void activate(TWizardStep* oldStep) override;
    void doLayout() override;
    void onBrowserDocumentComplete() override;
    void onBrowserNavigateError() override;
    // The chosen row's identifier goes to the wizard, then the preparation runs; without a chosen
    // row (Continue is not offered then) nothing happens.
    void onOkButtonClicked() override;
    QString getPotentialSuccessorSteps() override;

    // The recipient lines of a reply (its text with "|" between lines): with a first line "ok" in
    // any case the rest sorted ignoring case, else empty; ok tells which.
    static QStringList recipientLines(const QString& reply, bool& ok);
    // What a row shows and what it stands for: before and after the first "=" (all shown, no
    // identifier, without one). The friend lists the network makes itself show translated.
    static QString rowName(const QString& line, const QString& listType);
    static QString rowId(const QString& line);

private:
    void showError(const QString& text);
    // The selected row of a loaded list; -1 while none is.
    int chosenRow() const;

    QStringList fItems;
    bool fLoaded = false;
    // The request failed: the browser's error page that completes it is no list.
    bool fNavigateFailed = false;
    QLabel* lblProcessing = nullptr;
    QListWidget* lbItems = nullptr;
};

} // namespace tellora
