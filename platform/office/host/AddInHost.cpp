/*
 * Takes add-ins from a ProgID to a connected object, gives their ribbon XML to the window, and
 * brings clicks, start-up and shut-down to them. load() creates the object and passes it to
 * connect(), which callers may also use directly. An add-in enters fAddIns once its OnConnection
 * has succeeded, and the later calls walk that list. A failure goes to onFailure as text and does
 * not keep the other add-ins from their turn. Once fShutDown is set, ribbon clicks and further
 * shut-downs do nothing.
 */
#include "platform/office/host/AddInHost.h"

#include <string_view>
#include <vector>

namespace platform::office {

using com::ComBstr;
using com::ComPtr;

AddInHost::AddInHost(WordApplication& application, OfficeHostWindow& window)
    : fApplication(application)
    , fWindow(window)
{
}

AddInHost::~AddInHost()
{
    // Does nothing if the host was shut down before. Otherwise it still calls the application,
    // which must therefore outlive this object.
    shutDown();
}

void AddInHost::report(const AddIn& addIn, const char* call, HRESULT hr)
{
    ComBstr text;
    // The add-in's own words come first. The test is for S_OK itself, since other success codes
    // need not come with a text.
    if (addIn.extensibility && addIn.extensibility->GetUnhandledError(text.out()) == S_OK && !text.empty()) {
        if (onFailure)
            onFailure(QStringLiteral("%1: %2").arg(addIn.progId, QString::fromStdString(text.toUtf8())));
        return;
    }
    // The cast to unsigned and the width of 8 give the usual form of an HRESULT: -2147467259 is
    // shown as 0x80004005.
    if (onFailure)
        onFailure(QStringLiteral("%1: %2 failed (0x%3)")
                      .arg(addIn.progId, QLatin1String(call))
                      .arg(quint32(hr), 8, 16, QLatin1Char('0')));
}

bool AddInHost::isLoaded(const QString& progId) const
{
    for (const AddIn& addIn : fAddIns)
        if (addIn.progId.compare(progId, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool AddInHost::load(const QString& progId)
{
    if (isLoaded(progId))
        return true;
    const auto clsid = com::clsidFromProgId(progId.toStdString());
    if (!clsid) {
        if (onFailure)
            onFailure(QStringLiteral("%1: no such add-in is registered").arg(progId));
        return false;
    }
    ComPtr<IDTExtensibility2> extensibility;
    const HRESULT created = CoCreateInstance(*clsid, IDTExtensibility2::iid, extensibility.putVoid());
    if (FAILED(created)) {
        if (onFailure)
            onFailure(QStringLiteral("%1: cannot be created (%2)")
                          .arg(progId, QString::fromStdString(com::lastCreationError())));
        return false;
    }
    return connect(progId, extensibility);
}

bool AddInHost::connect(const QString& progId, const ComPtr<IDTExtensibility2>& extensibility)
{
    // Checked here as well as in load(), because connect() can be called on its own.
    if (isLoaded(progId))
        return true;
    AddIn addIn { progId, extensibility };
    const HRESULT connected = addIn.extensibility->OnConnection(fApplication.identity(), ext_cm_Startup);
    if (FAILED(connected)) {
        report(addIn, "OnConnection", connected);
        // The add-in is not yet in fAddIns, so it gets no start-up or disconnect call for a
        // connection it refused.
        return false;
    }
    ComPtr<IRibbonExtensibility> ribbon;
    LONG hostType = ohtWord;
    fApplication.get_HostType(&hostType);
    // The ribbon is optional: an add-in without this interface stays connected and nothing is
    // reported.
    if (SUCCEEDED(addIn.extensibility->QueryInterface(IRibbonExtensibility::iid, ribbon.putVoid()))) {
        // The click handler keeps its own copy, because an entry of fAddIns may move when the
        // vector grows and goes when it is cleared.
        const AddIn copy = addIn;
        const auto onAction = [this, copy, ribbon](const QString& id) {
            // Shut down while its tab still shows (the window closes, or the session ended): the
            // add-in no longer answers.
            if (fShutDown)
                return;
            const HRESULT clicked = ribbon->OnAction(ComBstr(id.toStdString()).get());
            if (FAILED(clicked))
                report(copy, "OnAction", clicked);
        };
        // Each program asks for the ribbon of its own window: a document's, a workbook's or a
        // presentation's; the mail program's explorer has none, only its mail windows have one,
        // one for a mail being written and one for a mail read.
        struct Asked {
            std::string_view ribbonId;
            QString mailKind; // empty: the main window's
        };
        std::vector<Asked> asked;
        if (hostType == ohtOutlook)
            asked = { { "Microsoft.Outlook.Mail.Compose", QStringLiteral("compose") },
                { "Microsoft.Outlook.Mail.Read", QStringLiteral("read") } };
        else
            asked = { { fApplication.workbook() ? "Microsoft.Excel.Workbook"
                    : hostType == ohtPowerPoint ? "Microsoft.PowerPoint.Presentation"
                                                : "Microsoft.Word.Document",
                {} } };
        for (const Asked& each : asked) {
            ComBstr xml;
            const HRESULT hr = ribbon->GetCustomUI(ComBstr(each.ribbonId).get(), xml.out());
            // No text means the add-in has no ribbon for this window. That is no failure, and the
            // next kind is still asked for.
            if (hr != S_OK || xml.empty())
                continue;
            const QString customUi = QString::fromStdString(xml.toUtf8());
            const bool read = each.mailKind.isEmpty()
                ? fWindow.addRibbon(customUi, onAction)
                : fWindow.addMailRibbon(each.mailKind, customUi, onAction);
            // The add-in stays loaded even when its ribbon is refused.
            if (!read && onFailure)
                onFailure(QStringLiteral("%1: its ribbon cannot be read").arg(progId));
        }
    }
    fAddIns.push_back(std::move(addIn));
    return true;
}

void AddInHost::startupComplete()
{
    for (const AddIn& addIn : fAddIns) {
        const HRESULT hr = addIn.extensibility->OnStartupComplete();
        if (FAILED(hr))
            report(addIn, "OnStartupComplete", hr);
    }
}

void AddInHost::shutDown()
{
    if (fShutDown)
        return;
    // Set before the first call out, so that a call leading back here returns at once and a click
    // no longer reaches an add-in.
    fShutDown = true;
    fApplication.quit();
    for (const AddIn& addIn : fAddIns) {
        const HRESULT hr = addIn.extensibility->OnBeginShutdown();
        if (FAILED(hr))
            report(addIn, "OnBeginShutdown", hr);
    }
    // A loop of its own: every add-in hears that shut-down begins before the first one is
    // disconnected.
    for (const AddIn& addIn : fAddIns) {
        const HRESULT hr = addIn.extensibility->OnDisconnection(ext_dm_HostShutdown);
        if (FAILED(hr))
            report(addIn, "OnDisconnection", hr);
    }
    // Drops this list's references to the add-ins; loaded() is empty from here on.
    fAddIns.clear();
}

void AddInHost::endSession()
{
    if (fShutDown)
        return;
    // Has to come before shutDown(), which disconnects the add-ins that are to hear of it.
    fApplication.endSession();
    shutDown();
}

QStringList AddInHost::loaded() const
{
    QStringList names;
    for (const AddIn& addIn : fAddIns)
        names.append(addIn.progId);
    return names;
}

} // namespace platform::office
