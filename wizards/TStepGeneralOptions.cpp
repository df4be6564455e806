/*
 * Shows and stores the general options: language, webmail and a reset of remembered answers.
 * Activation fills the language list with its signals blocked, then lays out and displays the
 * page. Later selections run listLangClick, which shows or hides the restart notice without
 * storing anything. Ok writes webmail and language through applyGeneralOptions and closes the
 * wizard if the writes succeeded, while the reset button writes at once, independent of Ok. Both
 * paths report a failed write in lblError.
 */
#include "wizards/TStepGeneralOptions.h"

#include "common/AppProps.h"
#include "common/Translation.h"
#include "shell/ReportFailures.h"
#include "wizards/StepErrorLabel.h"
#include "wizards/WizardManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace tellora {

namespace {

// The green check mark that confirms the reset, drawn as a thick tick.
class CheckMark : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The corner points are fractions of the widget's size, so the tick scales with it. At 63 by
    // 89 it runs from about (9, 46) down to (26, 64) and up to (54, 25).
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(0, 128, 0), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const qreal w = width();
        const qreal h = height();
        QPainterPath tick;
        tick.moveTo(w * 0.15, h * 0.52);
        tick.lineTo(w * 0.42, h * 0.72);
        tick.lineTo(w * 0.85, h * 0.28);
        painter.drawPath(tick);
    }
};

// Sets the position but no size: the language and email labels are fitted to their text in
// translateControls, the restart notice is resized by its users. The parent owns the label.
QLabel* labelAt(QWidget* parent, const char* name, int left, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    return label;
}

} // namespace

void TStepGeneralOptions::addComponents()
{
    lblLang = labelAt(this, "lblLang", 16, 16);
    listLang = new QListWidget(this);
    listLang->setObjectName(QStringLiteral("listLang"));
    listLang->setGeometry(112, 16, 121, 57);
    connect(listLang, &QListWidget::itemSelectionChanged, this,
        [this] { reportFailures([this] { listLangClick(); }); });

    lblRestart = labelAt(this, "lblRestart", 112, 79);
    // The width of 262 is also the lower limit that listLangClick applies when it fits the label
    // to a translated notice.
    lblRestart->resize(262, 13);
    QPalette red = lblRestart->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblRestart->setPalette(red);
    lblRestart->hide();

    lblEmail = labelAt(this, "lblEmail", 16, 115);
    checkWebmail = new QCheckBox(this);
    checkWebmail->setObjectName(QStringLiteral("checkWebmail"));
    checkWebmail->setGeometry(112, 114, 321, 17);

    btnFileAssoc = new QPushButton(this);
    btnFileAssoc->setObjectName(QStringLiteral("btnFileAssoc"));
    btnFileAssoc->setGeometry(80, 192, 225, 25);
    btnFileAssoc->hide();
    btnResetDefaults = new QPushButton(this);
    btnResetDefaults->setObjectName(QStringLiteral("btnResetDefaults"));
    btnResetDefaults->setGeometry(80, 232, 225, 25);
    connect(btnResetDefaults, &QPushButton::clicked, this,
        [this] { reportFailures([this] { btnResetDefaultsClick(); }); });

    lblOk = new CheckMark(this);
    lblOk->setObjectName(QStringLiteral("lblOk"));
    lblOk->setGeometry(311, 226, 63, 89);
    lblOk->hide();
    lblError = makeStepErrorLabel(this, 142);
}

void TStepGeneralOptions::activate(TWizardStep*)
{
    {
        // Clearing and selecting would otherwise emit itemSelectionChanged and run listLangClick
        // on a half-filled list. The block ends with this scope, before the page is laid out.
        const QSignalBlocker quiet(listLang);
        listLang->clear();
        const QStringList names = AppProps::getSupportedLanguages();
        listLang->addItems(names);
        // Four rows of 13 pixels take 52 of the list's 57 pixels in height.
        for (int i = 0; i < listLang->count(); ++i)
            listLang->item(i)->setSizeHint(QSize(listLang->viewport()->width(), 13));
        listLang->setCurrentRow(AppProps::getCurrentLanguageIndex(names));
    }
    doLayout();
    fMgr->display(this);
}

void TStepGeneralOptions::doLayout()
{
    fTitle = translate("General options");
    fButtonState = wbsOkCancel;
    // A layout takes the box back to the stored value, so a tick not yet confirmed is lost; the
    // language selection is left alone.
    checkWebmail->setChecked(AppProps::useWebmail());
    lblError->hide();
    // The desktop has no file-association dialog of its own to open.
    btnFileAssoc->hide();
    translateControls();
}

void TStepGeneralOptions::onOkButtonClicked()
{
    // Created before the first write, because settingsStoredOrSaid judges by it whether the writes
    // that follow went through.
    const AppProps::WriteCheck written;
    applyGeneralOptions();
    if (settingsStoredOrSaid(written, lblError, translate("The options were not stored.")))
        fMgr->finish();
}

QString TStepGeneralOptions::getPotentialSuccessorSteps()
{
    return QString();
}

QString TStepGeneralOptions::chosenLanguage() const
{
    const QList<QListWidgetItem*> selected = listLang->selectedItems();
    // Without a selection the second row counts, which is English only as long as
    // getSupportedLanguages lists it there. With fewer than two rows item() gives null, and an
    // empty name is looked up.
    const QListWidgetItem* item = selected.isEmpty() ? listLang->item(1) : selected.front();
    return AppProps::languageNameToAbbrev(item ? item->text() : QString());
}

void TStepGeneralOptions::listLangClick()
{
    const QString chosen = chosenLanguage();
    const QString preferred = AppProps::getPreferredLanguage();
    // Going back to the preferred language takes the notice away, since a restart would change
    // nothing.
    if (chosen == preferred) {
        lblRestart->hide();
        return;
    }
    // translate follows the current language, so it is switched for this one text and put back
    // right after. Any text translated between the two calls would come out in the chosen
    // language.
    setLanguage(chosen);
    lblRestart->setText(translate("Please restart the program for changes to take effect."));
    setLanguage(preferred);
    // Translations run longer than the English text the label was laid out for: it grows to the
    // right instead of cutting the notice off.
    lblRestart->resize(std::max(262, lblRestart->sizeHint().width()), lblRestart->height());
    lblRestart->show();
}

void TStepGeneralOptions::btnFileAssocClick() { }

// Deletes two values and leaves the language and webmail settings as they are. Cancel does not
// bring the values back.
void TStepGeneralOptions::btnResetDefaultsClick()
{
    const QString zudevavez = AppProps::subKey(QStringLiteral("Zudevavez"));
    const AppProps::WriteCheck written;
    AppProps::deleteProperty(zudevavez, QStringLiteral("DontShowDiaryFotoWarning"));
    AppProps::deleteProperty(zudevavez, QStringLiteral("DoDeleteImage"));
    // The result decides the visibility both ways, so a failed reset also hides the check mark of
    // an earlier successful one.
    lblOk->setVisible(settingsStoredOrSaid(written, lblError, translate("The settings were not reset.")));
}

// Sets all texts except the restart notice, which listLangClick writes in another language.
void TStepGeneralOptions::translateControls()
{
    lblLang->setText(translate("Language"));
    lblLang->adjustSize();
    lblEmail->setText(translate("Email"));
    lblEmail->adjustSize();
    checkWebmail->setText(translate("I use webmail") + QStringLiteral(" (Gmail, Yahoo mail, Hotmail,…)"));
    btnFileAssoc->setText(translate("File assocations") + QStringLiteral("…"));
    btnResetDefaults->setText(translate("Reset to default settings"));
}

void TStepGeneralOptions::applyGeneralOptions()
{
    AppProps::setUseWebmail(checkWebmail->isChecked());
    const QString chosen = chosenLanguage();
    // Read before the new preference is stored, as it is needed afterwards to set the running
    // language back.
    const QString before = AppProps::getPreferredLanguage();
    if (chosen != before) {
        AppProps::setPreferredLanguage(chosen);
        // Keeps the open program in its old language until the restart that the notice asks for.
        setLanguage(before);
    }
}

} // namespace tellora
