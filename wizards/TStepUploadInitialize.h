#pragma once

#include "wizards/WizardsExport.h"

#include "wizards/RFacebookInfo.h"
#include "wizards/TWizardStep.h"

#include <QHash>

class QLabel;

namespace tellora {

// Opens an upload session with the web service: asks "/Tellora.php?" under the wizard's Host (the
// service's address; the service's scheme when it names none) with the user part, reads the reply's settings
// into the wizard (photo sizes, cookies, where to post, the activation page) and goes where the reply's next
// action says: "upload" to the preparation of the files. A service that cannot be reached or a reply that
// names no known action is reported on the page, which then offers only Cancel.
class TELLORA_WIZARDS_EXPORT TStepUploadInitialize : public TWizardStep {
    Q_OBJECT
public:
    using TWizardStep::TWizardStep;

    void addComponents() override;
    // Lays out, shows the page, then starts the session: the upload or, for a post to the social
    // network, the sign-in step first when this installation has no reference identifier at the
    // service or the wizard has not yet asked for the permissions the target needs. Any other
    // variant raises "unexpected processvariant: N(594718)".
    void activate(TWizardStep* oldStep) override;
    // "Processing...", only Cancel.
    void doLayout() override;
    // The reported text in red under the status; the page stays with Cancel.
    void onError(const QString& msg) override;
    void onBrowserDocumentComplete() override;
    void onBrowserNavigateError() override;
    QString getPotentialSuccessorSteps() override;

    // The user part of the session address: empty without a user name, else "user=" and the
    // encoded name, then "&password=" and the encoded password when there is one.
    static QString userPart(const QString& username, const QString& password);
    // A reply's lines as names (lower case) and values; the first line of a name counts.
    static QHash<QString, QString> replyValues(const QString& text, const QString& separator);

    // The reference identifier of this installation at the service as 32 lower-case hexadecimal
    // digits; empty when none is stored or the stored value is no GUID.
    static QString storedFacebookReference();
    // Every permission the target needs (comma-separated) was asked for in a sign-in.
    static bool hasPermissions(const RFacebookInfo& info);

private:
    void startUpload();
    void startFacebook();
    void startFacebook(const QString& reference);
    // The words for a navigation that got no answer, from the browser's error page.
    static QString noAnswerText(const QString& errorPage);
    // The wizard's service address (Host; the service's own when empty) with a scheme and
    // without a "/" at its end.
    QString serviceBase();
    void setActivationPage();
    void navigateSession(const QString& address);
    void applySessionReply();

    // The navigation this step started failed: the error page that completes it is no reply.
    bool fNavigateFailed = false;
    QLabel* lblStatus = nullptr;
    QLabel* lblError = nullptr;
};

} // namespace tellora
