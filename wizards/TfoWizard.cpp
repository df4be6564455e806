#include "wizards/TfoWizard.h"

#include "common/RecorderMessages.h"
#include "common/Translation.h"
#include "shell/ReportFailures.h"
#include "shell/ShellLook.h"
#include "shell/controls/WindowPlacement.h"
#include "sounds/IZavForm.h"
#include "wizards/WizardManager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace tellora {

namespace {

void fill(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TfoWizard::TfoWizard(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , pnlHeader(new QWidget(this))
    , lblHeader(new QLabel(pnlHeader))
    , pnlFooter(new QWidget(this))
    , btnOk(new QPushButton(pnlFooter))
    , btnCancel(new QPushButton(pnlFooter))
{
    setObjectName(QStringLiteral("TfoWizard"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setSizeGripEnabled(true);
    setFont(ShellLook::formFont());
    fill(this, Qt::white);
    resize(kClientWidth, kClientHeight);
    keepFrameInWorkArea(this);
    // Shrunk by its grip, the window still shows the whole footer with both buttons.
    setMinimumSize(kMinClientWidth, kHeaderHeight + kFooterHeight);

    QFont headerFont = ShellLook::formFont();
    headerFont.setPixelSize(19);
    lblHeader->setFont(headerFont);
    QPalette headerText = lblHeader->palette();
    headerText.setColor(QPalette::WindowText, Qt::white);
    lblHeader->setPalette(headerText);
    lblHeader->move(24, 23);
    setColors(ShellLook::kDarkBlue, ShellLook::kWindowBackground);

    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setGeometry(136, 24, 75, 25);
    btnCancel->setGeometry(368, 24, 75, 25);
    // Return presses the button that has the focus (the dialog's buttons press themselves on it);
    // anywhere else on the page it presses Continue or OK while that shows.
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &TfoWizard::okButtonClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfoWizard::cancelButtonClick);
    setButtonState(wbsContinueCancel);
}

TfoWizard::~TfoWizard()
{
    fClosed = true;
    fMgr.reset();
}

void TfoWizard::setManager(std::unique_ptr<WizardManager> mgr)
{
    fMgr = std::move(mgr);
}

void TfoWizard::setColors(const QColor& darkBackground, const QColor& lightBackground)
{
    fill(pnlHeader, darkBackground);
    fill(pnlFooter, lightBackground);
}

void TfoWizard::setHeader(const QString& title)
{
    lblHeader->setText(title);
    lblHeader->adjustSize();
}

void TfoWizard::setButtonState(TWizardButtonState state)
{
    const WizardButtons buttons = wizardButtons(state);
    fButtonState = state;
    btnOk->setText(buttons.okCaption);
    btnOk->setVisible(buttons.okShown);
    btnCancel->setText(buttons.cancelCaption);
    btnCancel->setVisible(buttons.cancelShown);
}

void TfoWizard::setButtonCaptions(const QString& okCaption, const QString& cancelCaption)
{
    btnOk->setText(okCaption);
    btnOk->setVisible(!okCaption.isEmpty());
    btnCancel->setText(cancelCaption);
}

void TfoWizard::displayStep(QFrame* aFrame)
{
    if (fActiveFrame && fActiveFrame != aFrame)
        fActiveFrame->hide();
    fActiveFrame = aFrame;
    if (!aFrame)
        return;
    placeFrame();
    aFrame->show();
}

void TfoWizard::setUploadProgressListener(TOzMessageEvent listener)
{
    fOnUploadProgress = std::move(listener);
}

void TfoWizard::forwardAction(int actionId)
{
    postWindowMessage(parentWidget(), WM_EXECUTE_ACTION, actionId, 0);
}

void TfoWizard::finish()
{
    // Like a posted WM_CLOSE: a window freed meanwhile gets nothing.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TfoWizard::event(QEvent* e)
{
    const int type = static_cast<int>(e->type());
    if (type == WM_WORKER_PROGRESS || type == WM_STEP_PROGRESS) {
        auto& msg = static_cast<WindowMessageEvent&>(*e);
        if (fClosed)
            return true;
        if (type == WM_WORKER_PROGRESS) {
            if (fOnUploadProgress)
                reportFailures([&] { fOnUploadProgress(msg); });
        } else if (fMgr) {
            reportFailures([&] { fMgr->onProgress(msg); });
        }
        return true;
    }
    return QDialog::event(e);
}

void TfoWizard::closeEvent(QCloseEvent* e)
{
    // QDialog would reject(); the window has no result, it only goes.
    fClosed = true;
    e->accept();
}

void TfoWizard::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape is the Cancel of the whole wizard. A page of the options menu goes back to the
        // menu by its Cancel: once the page has cancelled what it was doing, the window closes.
        if (!btnCancel->isVisible())
            return;
        cancelButtonClick();
        if (fMgr && fMgr->ProcessVariant() == wpMenu)
            close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfoWizard::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    pnlHeader->setGeometry(0, 0, width(), kHeaderHeight);
    pnlFooter->setGeometry(0, height() - kFooterHeight, width(), kFooterHeight);
    placeFrame();
}

void TfoWizard::showEvent(QShowEvent* e)
{
    if (!fCentred) {
        fCentred = true;
        QRect area;
        if (QWidget* owner = parentWidget())
            area = owner->window()->frameGeometry();
        else if (const QScreen* screen = this->screen())
            area = screen->availableGeometry();
        if (area.isValid()) {
            // Centred with its title bar and borders, which the window manager adds once shown.
            const QMargins frame = expectedFrame(this);
            QRect outer = geometry().marginsAdded(frame);
            outer.moveCenter(area.center());
            QRect placed = outer.marginsRemoved(frame);
            // A small owner near a screen edge would push the header off the screen; an owner
            // whose middle lies on no screen (moved off a small one) leaves the wizard on the
            // screen it opens on.
            const QScreen* screen = QGuiApplication::screenAt(area.center());
            if (!screen)
                screen = this->screen();
            if (screen)
                placed = frameInside(placed, frame, screen->availableGeometry());
            setGeometry(placed);
        }
    }
    QDialog::showEvent(e);
    // A tool window gets no focus from the window manager when it appears; the keys the user
    // presses next (Escape, Alt+F4) are meant for the wizard, not for the window behind it.
    activateWindow();
}

void TfoWizard::placeFrame()
{
    if (fActiveFrame)
        fActiveFrame->setGeometry(0, kHeaderHeight, width(), height() - kHeaderHeight - kFooterHeight);
}

void TfoWizard::okButtonClick()
{
    if (fMgr)
        reportFailures([this] { fMgr->onOkButtonClicked(); });
}

void TfoWizard::cancelButtonClick()
{
    if (fMgr)
        reportFailures([this] { fMgr->onCancelButtonClicked(); });
}

} // namespace tellora
