/*
 * Builds the title page of a Facebook post and turns its choices into wizard state. One table of
 * targets drives both the creation of the radio buttons and their captions, and rbTargets maps
 * each target to its button. Continue finds the checked button, changes a copy of the wizard's
 * FacebookInfo through withSecrets, and goOn then stores the result together with title and text.
 * From there the session step is activated, with the recipient page hooked in front of the file
 * preparation when the target needs one. The preview is a side path that builds a movie from the
 * wizard's sounds and changes nothing in the post.
 */
#include "wizards/TStepFacebookTitle.h"

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "photos/FlashWorker.h"
#include "shell/ReportFailures.h"
#include "shell/TFoDownloadProgress.h"
#include "wizards/SecretStoreWait.h"
#include "wizards/StepControls.h"
#include "wizards/WizardManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tellora {

namespace {

// One row feeds two methods: addComponents takes the object name, doLayout takes the caption as
// the English key for translate. A new target therefore needs just a new row, unless it has to
// stay hidden.
struct TargetButton {
    FacebookTarget target;
    const char* name;
    const char* caption;
    // Followed by "...": the user picks the recipient on a page of its own.
    bool picksRecipient;
};

// In the order the page shows them. A friend's wall and a friend list stay hidden: the service
// no longer posts there.
const TargetButton kTargetButtons[] = {
    { FacebookTarget::OwnWall, "rbOwnWall", "My own wall", false },
    { FacebookTarget::FriendsWall, "rbFriendsWall", "A friend's wall", true },
    { FacebookTarget::FriendList, "rbFriendList", "A friend list", true },
    { FacebookTarget::LikedPage, "rbLikedPage", "A page I have liked", true },
    { FacebookTarget::AdministeredPage, "rbAdministeredPage", "A page I administer", true },
    { FacebookTarget::FanPage, "rbFanPage", "The Tellora fan page", false },
};

} // namespace

// Creates and places the widgets without their texts, which doLayout sets, so that a layout can be
// repeated without creating anything again.
void TStepFacebookTitle::addComponents()
{
    lblTitle = new QLabel(this);
    lblTitle->setGeometry(24, 12, 300, 18);
    edTitle = new QLineEdit(this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setGeometry(24, 32, 530, 22);

    lblMessage = new QLabel(this);
    lblMessage->setGeometry(24, 62, 120, 18);
    lblOptional = new QLabel(this);
    lblOptional->setGeometry(144, 62, 200, 18);
    memMessage = new QPlainTextEdit(this);
    memMessage->setObjectName(QStringLiteral("memMessage"));
    memMessage->setGeometry(24, 82, 530, 72);

    memInfo = new QLabel(this);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setGeometry(24, 162, 380, 34);
    memInfo->setWordWrap(true);
    btnPreview = makeStepButton(this, "btnPreview", QRect(430, 162, 124, 28));
    // The click goes through reportFailures because an exception must not travel back through Qt's
    // signal delivery.
    connect(
        btnPreview, &QPushButton::clicked, this, [this] { reportFailures([this] { btnPreviewClick(); }); });

    lblUploadTo = new QLabel(this);
    lblUploadTo->setGeometry(24, 204, 300, 18);
    // The top moves on by 24 for visible buttons alone, so hidden ones leave no gap: own wall 226,
    // liked page 250, administered page 274, fan page 298. It ends at 322, which puts the check
    // box below at 334.
    int top = 226;
    for (const TargetButton& b : kTargetButtons) {
        auto* radio = new QRadioButton(this);
        radio->setObjectName(QLatin1String(b.name));
        radio->setGeometry(40, top, 400, 20);
        // Hidden buttons enter the map too. The loop in doLayout looks up each table row with
        // operator[], which would insert a null pointer for a missing target and then dereference
        // it.
        rbTargets[b.target] = radio;
        if (b.target == FacebookTarget::FriendsWall || b.target == FacebookTarget::FriendList) {
            radio->setEnabled(false);
            radio->hide();
        } else {
            top += 24;
        }
    }
    // Radio buttons with the same parent exclude each other, so from here on one target is checked
    // and onOkButtonClicked finds it.
    rbTargets[FacebookTarget::OwnWall]->setChecked(true);

    cbChangeUser = new QCheckBox(this);
    cbChangeUser->setObjectName(QStringLiteral("cbChangeUser"));
    cbChangeUser->setGeometry(24, top + 12, 400, 20);
}

void TStepFacebookTitle::doLayout()
{
    fTitle = translate("Upload to Facebook");
    fButtonState = wbsContinueCancel;
    lblTitle->setText(translate("Title"));
    lblMessage->setText(translate("Text message"));
    lblOptional->setText(QStringLiteral("(") + translate("Optional") + QStringLiteral(")"));
    memInfo->setText(translate("The current skin image will be shown with your message."));
    btnPreview->setText(translate("Preview") + QStringLiteral("..."));
    lblUploadTo->setText(translate("Upload to"));
    for (const TargetButton& b : kTargetButtons)
        rbTargets[b.target]->setText(
            translate(b.caption) + (b.picksRecipient ? QStringLiteral("...") : QString()));
    cbChangeUser->setText(translate("Change Facebook user"));
    // A layout refills the title from the wizard, while message, target and check box keep what
    // the page holds.
    edTitle->setText(fMgr->Title);
}

void TStepFacebookTitle::onOkButtonClicked()
{
    const auto checked = std::find_if(
        rbTargets.begin(), rbTargets.end(), [](const auto& entry) { return entry.second->isChecked(); });
    // The end iterator must not be dereferenced below, so a page without a checked target stops
    // here.
    if (checked == rbTargets.end())
        throw Exception(QStringLiteral("Facebook item type not found"));
    if (fAskingSecrets)
        return; // Continue was pressed already; the wizard goes on once the secrets are changed
    // A change of user drops the sign-in from the user's secrets: the info is changed on a copy
    // away from the window, and taken back when that is done.
    const FacebookTarget target = checked->first;
    // Read here, before the work starts, because widgets may be used on the window's thread only.
    const bool changeUser = cbChangeUser->isChecked();
    fAskingSecrets = true;
    using Applied = std::pair<RFacebookInfo, bool>;
    // The first function owns its copy of the info and is mutable so that it can change it; it
    // touches neither the page nor fMgr. The second one gets the pair back and applies it.
    withSecrets<Applied>(
        this,
        [info = fMgr->FacebookInfo(), target, changeUser]() mutable {
            const bool recipientFirst = applyFacebookTarget(info, target, changeUser);
            return Applied { std::move(info), recipientFirst };
        },
        [this](Applied applied) {
            // Cleared before the check of the current step, so that a user who left and later
            // returns can press Continue again.
            fAskingSecrets = false;
            if (fMgr->Step() != this)
                return; // the user left the page meanwhile
            goOn(applied.first, applied.second);
        });
}

void TStepFacebookTitle::goOn(const RFacebookInfo& info, bool recipientFirst)
{
    fMgr->FacebookInfo() = info;
    fMgr->Title = edTitle->text();
    fMgr->Text = memMessage->toPlainText();
    // The precondition is set in both cases: passing null removes the recipient page that an
    // earlier pass may have left there, for example when a liked page was chosen first and the own
    // wall afterwards.
    if (TWizardStep* preparation = fMgr->getStep(QStringLiteral("TStepPrepareFiles")))
        preparation->setPreCondition(
            recipientFirst ? fMgr->getStep(QStringLiteral("TStepFacebookFriendsEtc")) : nullptr);
    fMgr->activate(QStringLiteral("TStepUploadInitialize"), this);
}

QString TStepFacebookTitle::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepUploadInitialize, TStepPrepareFiles, TStepFacebookFriendsEtc");
}

void TStepFacebookTitle::btnPreviewClick()
{
    // Continue need not have been pressed for a preview: sounds and start picture come from the
    // wizard, and the title and message typed here are not used.
    const IFileInfoPtr target = SystemInfo::getTemporaryFile(
        QStringLiteral("Tellora\\FotoMail"), QStringLiteral("preview"), QStringLiteral(".swf"));
    const IFileInfoPtr startImage = fMgr->MovieStartImage();
    // With a start picture the movie is 300 by 300, otherwise 800 by 800. The same pointer, null
    // in the second case, goes to the worker below.
    const int side = startImage ? 300 : 800;
    auto* worker = new FlashWorker({}, {}, side, side, 20, target);
    worker->setSounds(fMgr->Sounds());
    worker->setStartImage(startImage);
    worker->setOpenOnFinish(true);
    // The notice comes before start, so the build begins after info() has returned.
    if (startImage)
        ErrorHandler::instance().info(translate("You did not attach a photo while recording your message. ")
            + QStringLiteral("\n")
            + translate("Therefore an image of the recorder (skin) will be displayed instead.  "));
    worker->start();
}

} // namespace tellora
