/*
 * Lets the user pick where an export goes and notes that choice in the wizard manager. doLayout
 * fills the page from the manager's file counts and the configured service address. Each
 * destination button then sets the process variant, and whatever else its route needs, before it
 * activates the next step, because control passes to that step with the manager as the shared
 * state.
 */
#include "wizards/TStepSelectAnyAction.h"

#include "common/ProgramStarts.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "shell/ReportFailures.h"
#include "wizards/StepControls.h"
#include "wizards/WizardManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tellora {

void TStepSelectAnyAction::addComponents()
{
    lblImages = new QLabel(this);
    lblImages->setObjectName(QStringLiteral("lblNumberOfImages"));
    lblImages->setGeometry(40, 24, 160, 24);
    lblImageCount = new QLabel(this);
    lblImageCount->setObjectName(QStringLiteral("lblImageCount"));
    lblImageCount->setGeometry(200, 20, 80, 30);
    QFont bold = lblImageCount->font();
    bold.setBold(true);
    bold.setPixelSize(19);
    lblImageCount->setFont(bold);

    cbVoiceComments = new QCheckBox(this);
    cbVoiceComments->setObjectName(QStringLiteral("cbVoiceComments"));
    cbVoiceComments->setGeometry(40, 56, 300, 20);
    cbVoiceComments->hide();

    btnEmail = makeStepButton(this, "btnEmail", QRect(40, 96, 220, 40));
    // Qt does not support exceptions leaving a slot, so the handlers run inside reportFailures.
    connect(btnEmail, &QPushButton::clicked, this, [this] { reportFailures([this] { btnEmailClick(); }); });
    lblCompress = new QLabel(this);
    lblCompress->setObjectName(QStringLiteral("lblCompress"));
    lblCompress->setGeometry(40, 144, 130, 22);
    cbSize = new QComboBox(this);
    cbSize->setObjectName(QStringLiteral("cbSize"));
    cbSize->setGeometry(170, 144, 90, 22);
    // The order matters: btnEmailClick takes index 1 for the larger size and any other index for
    // 800 x 600.
    cbSize->addItems({ QStringLiteral("800x600"), QStringLiteral("1024x768") });
    cbSize->setCurrentIndex(0);

    btnFacebook = makeStepButton(this, "btnFacebook", QRect(40, 196, 220, 40));
    btnFacebook->setEnabled(false);
    connect(
        btnFacebook, &QPushButton::clicked, this, [this] { reportFailures([this] { btnFacebookClick(); }); });

    btnUpload = makeStepButton(this, "btnUpload", QRect(40, 262, 220, 40));
    connect(btnUpload, &QPushButton::clicked, this, [this] { reportFailures([this] { btnUploadClick(); }); });
    btnInfo = makeStepButton(this, "btnInfo", QRect(268, 270, 24, 24));
    btnInfo->setText(QStringLiteral("?"));
    connect(btnInfo, &QPushButton::clicked, this, [this] { reportFailures([this] { btnInfoClick(); }); });

    // Never shown, yet in use: it holds the service address from doLayout until btnUploadClick or
    // btnInfoClick reads it.
    edHost = new QLineEdit(this);
    edHost->setObjectName(QStringLiteral("edHost"));
    edHost->setGeometry(300, 270, 200, 22);
    edHost->hide();
}

void TStepSelectAnyAction::doLayout()
{
    fTitle = translate("Choose a destination");
    fButtonState = wbsCancel;
    const int audioFiles = fMgr->getAudioFileCount();
    // The number is put in after translation, so a translation may place %d where its grammar
    // wants it. With 3 recordings the untranslated text reads "Include 3 voice comments".
    cbVoiceComments->setText(
        translate("Include %d voice comments").replace(QStringLiteral("%d"), QString::number(audioFiles)));
    cbVoiceComments->setChecked(audioFiles > 0);
    lblImageCount->setText(QString::number(fMgr->getImageFileCount()));
    lblImages->setText(translate("Number of images") + QLatin1Char(':'));
    btnEmail->setText(translate("Send via email"));
    lblCompress->setText(translate("Compress images to "));
    btnUpload->setText(translate("Upload to web"));
    btnFacebook->setText(translate("Post to Facebook"));
    btnInfo->setToolTip(translate("More information..."));
    // The whole address: a service on a port of its own or under a path is reached there.
    edHost->setText(ServiceAddresses::uploadService().toString());
}

// Starts from the manager's present image settings and changes only width and height, so the
// quality, which the shrinking step reads later, is kept. The variant has to be set before the
// activation, as TStepPrepareFiles raises an error for one it does not know.
void TStepSelectAnyAction::btnEmailClick()
{
    TImageProps props = fMgr->ImageProps();
    const bool larger = cbSize->currentIndex() == 1;
    props.width = larger ? 1024 : 800;
    props.height = larger ? 768 : 600;
    fMgr->setImageProps(props);
    fMgr->setProcessVariant(wpEmail);
    fMgr->activate(QStringLiteral("TStepPrepareFiles"), this);
}

void TStepSelectAnyAction::btnUploadClick()
{
    fMgr->setProcessVariant(wpUpload);
    // Host is handed over before the activation, so the upload's first step already finds the
    // address.
    fMgr->Host = edHost->text();
    fMgr->activate(QStringLiteral("TStepUploadInitialize"), this);
}

void TStepSelectAnyAction::btnFacebookClick()
{
    fMgr->setProcessVariant(wpFacebook);
    fMgr->activate(QStringLiteral("TStepFacebookTitle"), this);
}

void TStepSelectAnyAction::btnInfoClick()
{
    // Built on the same address an upload would use, so the page describes the service the files
    // would go to.
    openUrl(ServiceAddresses::joined(QUrl(edHost->text()), QStringLiteral("/ZAV-info.php")));
}

// Nothing to confirm: the page has only Cancel, and the way forward is through the destination
// buttons.
void TStepSelectAnyAction::onOkButtonClicked() { }

QString TStepSelectAnyAction::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepPrepareFiles, TStepFacebookTitle, TStepUploadInitialize");
}

} // namespace tellora
