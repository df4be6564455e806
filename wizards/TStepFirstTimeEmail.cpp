/*
 * Asks once whether mail goes through a local program or the browser, and stores the answer in
 * AppProps. Each choice is a pair of a bare radio button and a clickable label that carries its
 * wrapped text. The layout preselects the stored setting, and Continue saves the choice before it
 * triggers the email action again and ends the wizard.
 */
#include "wizards/TStepFirstTimeEmail.h"

#include "common/AppProps.h"
#include "common/Translation.h"
#include "sounds/IZavForm.h"
#include "wizards/IWizardContainer.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

namespace tellora {

namespace {

// A word-wrapped label beside a radio button that selects the button when clicked.
class ChoiceLabel : public QLabel {
public:
    // The label keeps a plain pointer to the button and does not own it; both are children of the
    // page, so the button must be created first and live as long as the label takes clicks.
    ChoiceLabel(QWidget* parent, QRadioButton* choice)
        : QLabel(parent)
        , fChoice(choice)
    {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The left button alone selects; other presses just reach QLabel. Checking the button
        // unchecks its sibling, as both share one parent.
        if (e->button() == Qt::LeftButton)
            fChoice->setChecked(true);
        QLabel::mousePressEvent(e);
    }

private:
    QRadioButton* fChoice;
};

} // namespace

void TStepFirstTimeEmail::addComponents()
{
    lblIntro = new QLabel(this);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));
    lblIntro->setGeometry(40, 24, 500, 48);
    lblIntro->setWordWrap(true);
    lblIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The button is 20 pixels wide and has no text, since QRadioButton does not wrap; the label
    // starting at 68 shows the text instead.
    rbMailProgram = new QRadioButton(this);
    rbMailProgram->setObjectName(QStringLiteral("rbMailProgram"));
    rbMailProgram->setGeometry(40, 96, 20, 20);
    lblMailProgram = new ChoiceLabel(this, rbMailProgram);
    lblMailProgram->setObjectName(QStringLiteral("lblMailProgram"));
    lblMailProgram->setGeometry(68, 98, 460, 64);

    rbWebmail = new QRadioButton(this);
    rbWebmail->setObjectName(QStringLiteral("rbWebmail"));
    rbWebmail->setGeometry(40, 186, 20, 20);
    lblWebmail = new ChoiceLabel(this, rbWebmail);
    lblWebmail->setObjectName(QStringLiteral("lblWebmail"));
    lblWebmail->setGeometry(68, 188, 460, 64);

    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setGeometry(40, 360, 500, 20);
}

// The previous step is ignored, as the page depends on stored settings alone.
void TStepFirstTimeEmail::activate(TWizardStep*)
{
    fTitle = translate("Send your first email message");
    fButtonState = wbsContinueCancel;
    doLayout();
    fMgr->display(this);
}

void TStepFirstTimeEmail::doLayout()
{
    lblIntro->setText(translate("Many people prefer webmail over their local email client. Please select "
                                "what is appropriate for you:"));
    lblMailProgram->setText(
        translate("I use a local email application to access my email. For example: Thunderbird, "
                  "Outlook, Windows Live Mail, Pegasus, IncrediMail,... "));
    lblWebmail->setText(translate("I access my email always with my web browser. Example services: ")
        + QStringLiteral("Gmail, Outlook.com, Yahoo Mail, GMX, Web.de, AOL Mail, iCloud Mail,..."));
    lblNote->setText(translate("This dialog only appears the first time you want to send an email."));
    // Each layout sets the choice from the settings again, so a selection not yet confirmed is
    // replaced.
    if (AppProps::useWebmail())
        rbWebmail->setChecked(true);
    else
        rbMailProgram->setChecked(true);
}

void TStepFirstTimeEmail::onOkButtonClicked()
{
    // Both settings are written before the action is forwarded, because the email action run again
    // has to find the new mode and the mark that the question was answered.
    AppProps::setUseWebmail(rbWebmail->isChecked());
    AppProps::setEmailModeSelected(true);
    fMgr->View()->forwardAction(ACTION_EMAIL);
    fMgr->finish();
}

QString TStepFirstTimeEmail::getPotentialSuccessorSteps()
{
    // Empty because the wizard ends with this page.
    return QString();
}

} // namespace tellora
