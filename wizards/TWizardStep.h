#pragma once

#include "wizards/WizardsExport.h"

#include "common/WindowMessageEvent.h"
#include "wizards/TWizardButtonState.h"

#include <QFrame>
#include <QPointer>
#include <QString>

namespace tellora {

class WizardManager;

// One page of a wizard: a frame owned by the wizard window, made by the manager's factory and
// known to it by its class name. Steps stay alive after they are left; activating one again
// shows the same frame with its controls as they were. The virtual functions keep this order;
// a step class may add further ones behind them.
class TELLORA_WIZARDS_EXPORT TWizardStep : public QFrame {
    Q_OBJECT
public:
    // The frame is made with the owner as parent and filled by the window; the title is the class
    // name until the step sets its own (as a rule in doLayout), the button state
    // wbsContinueCancel. The factory runs addComponents right after construction.
    TWizardStep(QWidget* aOwner, WizardManager* mgr);
    ~TWizardStep() override;

    // How the factory makes a step: constructed, then addComponents.
    template <class Step> static TWizardStep* create(QWidget* aOwner, WizardManager* mgr)
    {
        TWizardStep* step = new Step(aOwner, mgr);
        step->addComponents();
        return step;
    }

    // Builds the step's own controls; empty here.
    virtual void addComponents();
    virtual void onError(const QString& msg);
    virtual void onBrowserNavigateError();
    virtual void onBrowserDocumentComplete();
    // A download's progress message that reached the wizard window; ignored here.
    virtual void onProgress(WindowMessageEvent& msg);
    // Cancel ("Done", "Back") was pressed: in the options wizard every step but the menu goes back
    // to the menu; otherwise the wizard closes.
    virtual void onCancelButtonClicked();
    virtual void showMyControls(bool visible);
    // The step becomes the shown one; oldStep asked for it (or none). Here: doLayout, then the
    // manager's display.
    virtual void activate(TWizardStep* oldStep);
    virtual void doLayout();
    virtual void onOkButtonClicked();
    // The steps that may follow, ", "-separated; documents the flow, nothing asks for it.
    virtual QString getPotentialSuccessorSteps();

    // The name the manager finds the step by: its class name without namespace.
    virtual QString className() const;

    // Stores the state and passes it to the window at once (while the step shows).
    void setButtonStateNow(TWizardButtonState state);

    WizardManager* manager() const { return fMgr; }
    // The class name until the step sets a title of its own.
    QString title() const { return fTitle.isEmpty() ? className() : fTitle; }
    TWizardButtonState buttonState() const { return fButtonState; }
    QString okCaption() const { return fOkCaption; }
    QString cancelCaption() const { return fCancelCaption; }
    TWizardStep* PreCondition() const { return fPrecondition; }
    void setPreCondition(TWizardStep* value) { fPrecondition = value; }

protected:
    WizardManager* fMgr;
    QPointer<TWizardStep> fPrecondition;
    QString fTitle;
    TWizardButtonState fButtonState = wbsContinueCancel;
    QString fOkCaption;
    QString fCancelCaption;
};

} // namespace tellora
