#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/IWizardContainer.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QPushButton;

namespace tellora {

class WizardManager;

// The wizard window: a header with the step's title, the step frames between, a footer with OK
// and Cancel. Modeless, owned by the form that opened it (a child window that goes with it) and
// centred on it. Closing frees it: the manager first, then the step frames. Once it is closed
// progress messages are dropped, and a worker's end handler tied to one of its steps never runs.
class TELLORA_WIZARDS_EXPORT TfoWizard : public QDialog, public IWizardContainer {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 585;
    static constexpr int kClientHeight = 549;
    static constexpr int kHeaderHeight = 65;
    static constexpr int kFooterHeight = 74;
    // The footer's Cancel (or Done) button ends 443 pixels in; the least width keeps a margin
    // after it.
    static constexpr int kMinClientWidth = 443 + 24;

    explicit TfoWizard(QWidget* owner);
    ~TfoWizard() override;

    // The window owns the manager from here on; set before the first step is activated.
    WizardManager* Manager() const { return fMgr.get(); }
    void setManager(std::unique_ptr<WizardManager> mgr);
    void setColors(const QColor& darkBackground, const QColor& lightBackground);

    void setHeader(const QString& title) override;
    void setButtonState(TWizardButtonState state) override;
    void setButtonCaptions(const QString& okCaption, const QString& cancelCaption) override;
    void displayStep(QFrame* aFrame) override;
    QWidget* getContainer() override { return this; }
    void setUploadProgressListener(TOzMessageEvent listener) override;
    QObject* getMessageTarget() override { return this; }
    void forwardAction(int actionId) override;
    void finish() override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The presses and messages reach the manager here; what a step raises is reported and the
    // wizard stays as it was.
    void okButtonClick();
    void cancelButtonClick();
    void placeFrame();

    // Freed before the step frames (the window's children) go.
    std::unique_ptr<WizardManager> fMgr;
    QPointer<QFrame> fActiveFrame;
    TWizardButtonState fButtonState = wbsContinueCancel;
    TOzMessageEvent fOnUploadProgress;
    bool fClosed = false;
    bool fCentred = false;
    QWidget* pnlHeader;
    QLabel* lblHeader;
    QWidget* pnlFooter;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

} // namespace tellora
