#include "wizards/TStepUploadInitialize.h"

#include "common/AppProps.h"
#include "common/Exception.h"
#include "common/ServiceAddresses.h"
#include "common/Translation.h"
#include "platform/web/HiddenBrowser.h"
#include "wizards/FileUploader.h"
#include "wizards/SecretStoreWait.h"
#include "wizards/StepErrorLabel.h"
#include "wizards/WizardManager.h"

#include <QLabel>
#include <QRegularExpression>
#include <QStringList>

namespace tellora {

namespace {

// A positive number kept in value; anything else leaves value as it was.
void takePositive(const QHash<QString, QString>& values, const QString& key, int& value)
{
    bool ok = false;
    const int number = values.value(key).toInt(&ok);
    if (ok && number > 0)
        value = number;
}

} // namespace

void TStepUploadInitialize::addComponents()
{
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(24, 24, 400, 17);
    lblError = makeStepErrorLabel(this, 56);
}

void TStepUploadInitialize::doLayout()
{
    fTitle = translate("Processing...");
    lblStatus->setText(translate("Processing..."));
    lblError->hide();
    fOkCaption.clear();
    fButtonState = wbsCancel;
}

void TStepUploadInitialize::activate(TWizardStep*)
{
    doLayout();
    fMgr->display(this);
    if (fMgr->ProcessVariant() == wpUpload)
        startUpload();
    else if (fMgr->ProcessVariant() == wpFacebook)
        startFacebook();
    else
        throw Exception(QStringLiteral("unexpected processvariant: %1(594718)")
                            .arg(static_cast<int>(fMgr->ProcessVariant())));
}

QString TStepUploadInitialize::userPart(const QString& username, const QString& password)
{
    if (username.isEmpty())
        return QString();
    QString part = QStringLiteral("user=") + QString::fromLatin1(urlEncode(username.toUtf8()));
    if (!password.isEmpty())
        part += QStringLiteral("&password=") + QString::fromLatin1(urlEncode(password.toUtf8()));
    return part;
}

QString TStepUploadInitialize::storedFacebookReference()
{
    // Braces and hyphens as a GUID may be written; anything but 32 hexadecimal digits is none.
    QString digits = AppProps::getFacebookReference().trimmed();
    if (digits.startsWith(u'{') && digits.endsWith(u'}'))
        digits = digits.mid(1, digits.size() - 2);
    digits.remove(u'-');
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return hex.match(digits).hasMatch() ? digits.toLower() : QString();
}

bool TStepUploadInitialize::hasPermissions(const RFacebookInfo& info)
{
    for (const QString& permission : info.PermissonsNeeded.split(u',', Qt::SkipEmptyParts)) {
        if (!info.PermissionsRequested.contains(permission))
            return false;
    }
    return true;
}

void TStepUploadInitialize::startFacebook()
{
    // The reference is read from the user's secrets away from the window; the session starts after.
    withSecrets<QString>(this, &storedFacebookReference, [this](const QString& reference) {
        if (fMgr->Step() != this)
            return; // the user left the page meanwhile
        startFacebook(reference);
    });
}

void TStepUploadInitialize::startFacebook(const QString& reference)
{
    const RFacebookInfo& info = fMgr->FacebookInfo();
    if (reference.isEmpty() || !hasPermissions(info)) {
        fMgr->activate(QStringLiteral("TStepFacebookAuthorize"), this);
        return;
    }
    setActivationPage();
    fMgr->ActivationUrlSuffix.clear();
    QString session = QStringLiteral("/facebook/Tellora.php?nextaction=upload&ref=") + reference;
    // Posts to pages need the service to look at the sign-in's permissions again.
    if (info.ListType == u"likes" || info.ListType == u"pages")
        session += QStringLiteral("&checktoken=1");
    navigateSession(ServiceAddresses::uploadPage(session).toString());
}

QString TStepUploadInitialize::serviceBase()
{
    // The service's scheme (https unless the installation says otherwise) for every address of
    // the session: the reference and the cookies must not travel in the clear.
    const QUrl service = ServiceAddresses::uploadService();
    // The export chooser names the whole address; a wizard started here directly uses the
    // service's.
    if (fMgr->Host.isEmpty())
        fMgr->Host = service.toString();
    QString base = platform::web::HiddenBrowser::addressOf(fMgr->Host, service.scheme())
                       .toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

void TStepUploadInitialize::setActivationPage()
{
    fMgr->ActivationUrl = serviceBase() + QStringLiteral("/activateUpload.php");
}

void TStepUploadInitialize::navigateSession(const QString& address)
{
    platform::web::HiddenBrowser* browser = fMgr->Browser();
    if (!browser)
        throw Exception(QStringLiteral("The wizard has no window for its browser."));
    fNavigateFailed = false;
    browser->navigate(address);
}

void TStepUploadInitialize::startUpload()
{
    setActivationPage();
    fMgr->ActivationUrlSuffix = userPart(fMgr->Username, fMgr->Password);
    navigateSession(serviceBase() + QStringLiteral("/Tellora.php?") + fMgr->ActivationUrlSuffix);
}

QHash<QString, QString> TStepUploadInitialize::replyValues(const QString& text, const QString& separator)
{
    QString lines = text;
    lines.replace(separator, QStringLiteral("\n"));
    QHash<QString, QString> values;
    for (const QString& line : lines.split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString name = line.left(equals).trimmed().toLower();
        if (!values.contains(name))
            values.insert(name, line.mid(equals + 1).trimmed());
    }
    return values;
}

void TStepUploadInitialize::onBrowserDocumentComplete()
{
    if (fNavigateFailed) {
        // A navigation that got no answer completes with the browser's error page, which says
        // why: a server that fell silent, or trickled past the deadline, is told apart from one
        // that could not be reached, and one whose answer was too large answered.
        if (fMgr->Browser()->statusCode() == 0)
            onError(noAnswerText(fMgr->Browser()->innerText()));
        return;
    }
    try {
        applySessionReply();
    } catch (const std::exception&) {
        onError(translate("Connection error"));
    }
}

void TStepUploadInitialize::applySessionReply()
{
    platform::web::HiddenBrowser* browser = fMgr->Browser();
    const QHash<QString, QString> values = replyValues(browser->innerText(), QStringLiteral("| "));
    fMgr->HttpCookie = browser->cookie();

    TImageProps props = fMgr->ImageProps();
    const QString originals = values.value(QStringLiteral("includeoriginals"));
    props.original = originals.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || originals == u"1";
    takePositive(values, QStringLiteral("imagewidth"), props.width);
    takePositive(values, QStringLiteral("imageheight"), props.height);
    takePositive(values, QStringLiteral("thumbwidth"), props.thumbwidth);
    takePositive(values, QStringLiteral("thumbheight"), props.thumbheight);
    fMgr->setImageProps(props);

    if (values.contains(QStringLiteral("activationurl"))) {
        QString activation = values.value(QStringLiteral("activationurl"));
        if (!activation.contains(u'?'))
            activation += u'?';
        fMgr->ActivationUrl = activation + QStringLiteral("nohtml=1&id=");
    }
    if (values.contains(QStringLiteral("posturl")))
        fMgr->PostUrl = values.value(QStringLiteral("posturl"));

    const QString next = values.value(QStringLiteral("nextaction"));
    if (next == u"upload")
        fMgr->activate(QStringLiteral("TStepPrepareFiles"), this);
    else if (next == u"verifylogin")
        fMgr->activate(QStringLiteral("TStepUploadLogin"), this);
    else if (next == u"login")
        onError(translate("Server now requires login. Please update Tellora to the latest version"));
    else if (next == u"busy")
        onError(translate("Server is busy please try again later"));
    else if (next == u"facebook-auth")
        fMgr->activate(QStringLiteral("TStepFacebookAuthorize"), this);
    else
        onError(translate("Error reading upload actions."));
}

void TStepUploadInitialize::onBrowserNavigateError()
{
    fNavigateFailed = true;
    // A service that answered with an error status was reached: say what it answered.
    const int status = fMgr->Browser()->statusCode();
    if (status == 401 || status == 403)
        onError(translate("The server refused the request (HTTP %1).").arg(status));
    else if (status >= 500)
        onError(translate("The server failed on the request (HTTP %1). Please try again later.").arg(status));
    else if (status >= 400)
        onError(translate("The server answered the request with an error (HTTP %1).").arg(status));
    // Without an answer the error page that completes the navigation tells why.
}

QString TStepUploadInitialize::noAnswerText(const QString& errorPage)
{
    if (errorPage.contains(u"did not answer in time"))
        return translate("The server did not answer in time. Please try again later.");
    if (errorPage.contains(u"larger than"))
        return translate("The server answered with more than a reply of the service can hold.");
    return translate("Can not reach server. ");
}

void TStepUploadInitialize::onError(const QString& msg)
{
    lblError->setText(msg);
    lblError->show();
    fOkCaption.clear();
    fMgr->display(this);
}

QString TStepUploadInitialize::getPotentialSuccessorSteps()
{
    return QStringLiteral("TStepTranferring, TStepUploadLogin, TStepFacebookAuthorize");
}

} // namespace tellora
