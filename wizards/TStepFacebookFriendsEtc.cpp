/*
 * Fetches a list of possible Facebook recipients through the wizard's browser and hands the chosen
 * one's id to the file preparation step. activate() starts the navigation, and
 * onBrowserDocumentComplete() later parses the page's text into fItems and fills the list from it.
 * Row n of the list stands for fItems[n], so both must keep the same order. fLoaded is true only
 * while a valid reply is shown, and without it no row counts as chosen.
 */
#include "wizards/TStepFacebookFriendsEtc.h"

#include "common/Exception.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "platform/web/HiddenBrowser.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QListWidget>

namespace tellora {

void TStepFacebookFriendsEtc::addComponents()
{
    lblProcessing = new QLabel(this);
    lblProcessing->setObjectName(QStringLiteral("lblProcessing"));
    lblProcessing->setGeometry(24, 24, 530, 40);
    lblProcessing->setWordWrap(true);
    lbItems = new QListWidget(this);
    lbItems->setObjectName(QStringLiteral("lbItems"));
    lbItems->setGeometry(24, 24, 530, 360);
    lbItems->hide();
    // Continue posts to the chosen row: it is offered once a row is chosen, not before.
    connect(lbItems, &QListWidget::itemSelectionChanged, this, [this] {
        const TWizardButtonState wanted = chosenRow() >= 0 ? wbsContinueCancel : wbsCancel;
        // The page is shown again only when the button state changes, so moving from one row to
        // another does not redraw the wizard.
        if (fLoaded && fButtonState != wanted) {
            fButtonState = wanted;
            fMgr->display(this);
        }
    });
}

int TStepFacebookFriendsEtc::chosenRow() const
{
    const QList<QListWidgetItem*> chosen = lbItems->selectedItems();
    const int row = chosen.isEmpty() ? -1 : lbItems->row(chosen.first());
    // The result is used as an index into fItems, so a row past its end, or one left over from an
    // earlier reply, counts as no choice.
    return fLoaded && row < fItems.size() ? row : -1;
}

void TStepFacebookFriendsEtc::doLayout()
{
    fButtonState = wbsCancel;
    fTitle = translate("Select Facebook recipient");
    lblProcessing->setText(translate("Processing..."));
    lblProcessing->show();
    lbItems->hide();
}

void TStepFacebookFriendsEtc::activate(TWizardStep*)
{
    doLayout();
    fMgr->display(this);
    fLoaded = false;
    platform::web::HiddenBrowser* browser = fMgr->Browser();
    if (!browser)
        throw Exception(QStringLiteral("The wizard has no window for its browser."));
    fNavigateFailed = false;
    // The list type is percent-encoded so that it stays a single query value: "a&b" is sent as
    // "a%26b".
    browser->navigate(ServiceAddresses::uploadPage(QStringLiteral("/facebook/listItems.php?itemtype=")
        + QString::fromLatin1(QUrl::toPercentEncoding(fMgr->FacebookInfo().ListType)))
                          .toString());
}

// Accepts bars as well as line breaks between entries. "ok|Zoe=7|adam=3" sets ok and gives
// "adam=3", "Zoe=7", sorted without regard to case. If the first entry is not "ok", the lines come
// back unsorted, so that the caller can show the first as the error.
QStringList TStepFacebookFriendsEtc::recipientLines(const QString& reply, bool& ok)
{
    QStringList lines = QString(reply).replace(u'|', u'\n').split(u'\n');
    ok = !lines.isEmpty() && lines.first().trimmed().compare(QStringLiteral("ok"), Qt::CaseInsensitive) == 0;
    if (!ok)
        return lines;
    lines.removeFirst();
    lines.removeAll(QString());
    lines.sort(Qt::CaseInsensitive);
    return lines;
}

QString TStepFacebookFriendsEtc::rowName(const QString& line, const QString& listType)
{
    // Name and id part at the first equals sign: "Close Friends=12" gives "Close Friends" here and
    // "12" in rowId(). A line without the sign yields an empty name and an empty id.
    const qsizetype equals = line.indexOf(u'=');
    const QString name = equals < 0 ? QString() : line.left(equals);
    // Only these four names are translated, and only for this list type; other names are shown
    // exactly as they were received.
    if (listType == u"friendlists") {
        static const char* const ownLists[] = { "Family", "Acquaintances", "Close Friends", "Restricted" };
        for (const char* own : ownLists) {
            if (name == QLatin1String(own))
                return translate(own);
        }
    }
    return name;
}

QString TStepFacebookFriendsEtc::rowId(const QString& line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.mid(equals + 1);
}

void TStepFacebookFriendsEtc::onBrowserDocumentComplete()
{
    // A page may still complete after a failed navigation; ignoring it keeps the error on display.
    if (fNavigateFailed)
        return;
    bool ok = false;
    const QString text = fMgr->Browser()->innerText().trimmed();
    fItems = recipientLines(text, ok);
    if (!ok) {
        // A reply such as "denied|x" is shown as "Error: denied"; an empty one gives the plain
        // error word.
        const QString first = text.isEmpty() ? QString() : fItems.value(0).trimmed();
        fItems.clear();
        showError(first.isEmpty() ? translate("Error") : translate("Error") + QStringLiteral(": ") + first);
        return;
    }
    fLoaded = true;
    lbItems->clear();
    const QString listType = fMgr->FacebookInfo().ListType;
    for (const QString& line : fItems)
        lbItems->addItem(rowName(line, listType));
    lbItems->clearSelection();
    lbItems->show();
    lblProcessing->hide();
    // No row is selected yet, so only Cancel is offered; the selection handler adds Continue.
    fButtonState = wbsCancel;
    fMgr->display(this);
}

void TStepFacebookFriendsEtc::onBrowserNavigateError()
{
    fNavigateFailed = true;
    showError(translate("Error"));
}

void TStepFacebookFriendsEtc::showError(const QString& text)
{
    // Cleared so that chosenRow() returns -1 and rows still in the hidden list cannot be used.
    fLoaded = false;
    lbItems->hide();
    lblProcessing->setText(text);
    lblProcessing->show();
    fButtonState = wbsCancel;
    fMgr->display(this);
}

void TStepFacebookFriendsEtc::onOkButtonClicked()
{
    const int row = chosenRow();
    if (row < 0)
        return;
    fMgr->FacebookInfo().UserOrPageId = rowId(fItems[row]);
    if (TWizardStep* preparation = fMgr->getStep(QStringLiteral("TStepPrepareFiles")))
        preparation->setPreCondition(nullptr);
    fMgr->activate(QStringLiteral("TStepPrepareFiles"), this);
}

QString TStepFacebookFriendsEtc::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepPrepareFiles");
}

} // namespace tellora
