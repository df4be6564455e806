/*
 * Connects an add-in to its host: it builds the declared command bars, supplies the ribbon XML and
 * brings clicks and events back to the handlers. OnConnection must come first, since it sets the
 * application and host type that the bars and event connections need. Handlers and the lifecycle
 * hooks pass through run, which turns exceptions into results and keeps the error text for
 * GetUnhandledError. The event connections collect in fConnections until OnDisconnection drops
 * them.
 */
#include "platform/office/pack/AddInModule.h"

#include <algorithm>
#include <stdexcept>

namespace platform::office::pack {

using com::bstrFromUtf8;
using com::bstrToUtf8;
using com::ComBstr;
using com::ComPtr;

namespace {

// Only failure codes throw; S_FALSE passes, so callers still test the pointer they got. The
// exception is meant to end in run.
void check(HRESULT hr, const char* what)
{
    if (FAILED(hr))
        throw std::runtime_error(std::string(what) + " failed");
}

} // namespace

// Keeps exceptions from crossing into the host. onError is asked first; if it sets handled the
// caller sees S_OK and no text is recorded, otherwise the text is stored and the result is E_FAIL.
HRESULT AddInModule::run(const std::function<void()>& body) noexcept
{
    auto unhandled = [this](const std::exception& error) -> HRESULT {
        bool handled = false;
        try {
            onError(error, handled);
        } catch (...) {
            // onError may have set the flag before it threw itself, and such an error does not
            // count as handled.
            handled = false;
        }
        if (handled)
            return S_OK;
        try {
            fUnhandledError = error.what();
        } catch (...) {
        }
        return E_FAIL;
    };
    try {
        // Each run starts with no error, so a later successful call wipes the text of an earlier
        // failure.
        fUnhandledError.clear();
        body();
        return S_OK;
    } catch (const std::exception& error) {
        return unhandled(error);
    } catch (...) {
        return unhandled(std::runtime_error("unknown error"));
    }
}

HRESULT AddInModule::OnConnection(IUnknown* application, LONG /*connectMode*/)
{
    if (!application)
        return E_POINTER;
    return run([&] {
        check(application->QueryInterface(IOfficeApplication::iid, fApplication.putVoid()),
            "the application object");
        // Read before the hook and the bars, because buildCommandBars chooses the bars by host
        // type.
        check(fApplication->get_HostType(&fHostType), "Application.HostType");
        onAddInInitialize();
        buildCommandBars();
    });
}

void AddInModule::buildCommandBars()
{
    ComPtr<ICommandBars> bars;
    for (const CommandBarDescriptor& descriptor : fBars) {
        // A bar that lists no host types is built nowhere.
        if (std::find(descriptor.hostTypes.begin(), descriptor.hostTypes.end(), fHostType)
            == descriptor.hostTypes.end())
            continue;
        // Fetched at the first matching bar, so a host for which no bar is declared is never asked
        // for its collection.
        if (!bars)
            check(fApplication->get_CommandBars(bars.put()), "Application.CommandBars");
        ComPtr<ICommandBar> bar;
        const ComBstr name(descriptor.name);
        check(bars->Item(name.get(), bar.put()), "CommandBars.Item");
        if (!bar)
            check(bars->Add(name.get(), descriptor.position, VARIANT_TRUE, bar.put()), "CommandBars.Add");
        for (const BarButton& button : descriptor.buttons) {
            ComPtr<ICommandBarButton> control;
            const ComBstr tag(button.tag);
            // A button already in the host is found by its tag and reused, which avoids a
            // duplicate; its caption and tooltip are then left as they are.
            check(bars->FindControl(tag.get(), control.put()), "CommandBars.FindControl");
            if (!control)
                check(bar->AddButton(ComBstr(button.caption).get(), tag.get(), ComBstr(button.tooltip).get(),
                          button.temporary ? VARIANT_TRUE : VARIANT_FALSE, control.put()),
                    "CommandBar.AddButton");
            // A face the host cannot take leaves the caption; the button works either way.
            if (!button.picture.empty())
                control->put_Picture(ComBstr(button.picture).get());
            Connection connection;
            // The handler is copied into the sink, so a click does not depend on the descriptor.
            // Other events, or a button without a handler, answer S_OK.
            const auto onClick = button.onClick;
            check(connection.connect(control.get(), DIID_CommandBarButtonEvents,
                      [this, onClick](DISPID dispId, const VARIANT*, UINT) {
                          return dispId == kCommandBarButtonClick && onClick ? run(onClick) : S_OK;
                      }),
                "the button's events");
            fConnections.push_back(std::move(connection));
        }
    }
}

// Needs fApplication, so it can be called from onAddInInitialize onwards. The handler's own result
// reaches the host: S_FALSE stays S_FALSE, while an unhandled exception gives E_FAIL.
void AddInModule::adviseApplicationEvents(EventSink::Handler handler)
{
    Connection connection;
    check(connection.connect(fApplication.get(), DIID_ApplicationEvents,
              [this, handler](DISPID dispId, const VARIANT* arguments, UINT count) {
                  HRESULT result = S_OK;
                  const HRESULT ran = run([&] { result = handler(dispId, arguments, count); });
                  return FAILED(ran) ? ran : result;
              }),
        "the application's events");
    fConnections.push_back(std::move(connection));
}

// Events are cut off before the finalizer runs, while the application is still there for it to
// use. The second clear drops connections the finalizer may have added, and the cleanup happens
// even if it fails.
HRESULT AddInModule::OnDisconnection(LONG /*removeMode*/)
{
    const HRESULT hr = run([&] {
        fConnections.clear();
        onAddInFinalize();
    });
    fConnections.clear();
    fApplication = nullptr;
    return hr;
}

HRESULT AddInModule::OnStartupComplete()
{
    return run([&] { onAddInStartupComplete(); });
}

HRESULT AddInModule::OnBeginShutdown()
{
    return run([&] { onAddInBeginShutdown(); });
}

// Does not use run, which would clear the very text being asked for. With no error stored the
// answer is S_FALSE and a null string.
HRESULT AddInModule::GetUnhandledError(BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return com::callGuarded([&] {
        if (fUnhandledError.empty())
            return S_FALSE;
        *text = bstrFromUtf8(fUnhandledError);
        return S_OK;
    });
}

// S_FALSE with a null string means that no tab is declared for this ribbon context.
HRESULT AddInModule::GetCustomUI(BSTR ribbonId, BSTR* xml)
{
    if (!xml)
        return E_POINTER;
    *xml = nullptr;
    return com::callGuarded([&] {
        const std::string text = customUiXml(fTabs, bstrToUtf8(ribbonId));
        if (text.empty())
            return S_FALSE;
        *xml = bstrFromUtf8(text);
        return S_OK;
    });
}

// The first button with the id wins, in order of declaration, so ids must be unique across all
// tabs. A known button without a handler answers S_OK; an unknown id gives DISP_E_MEMBERNOTFOUND.
HRESULT AddInModule::OnAction(BSTR controlId)
{
    return com::callGuarded([&] {
        const std::string id = bstrToUtf8(controlId);
        for (const RibbonTabDescriptor& tab : fTabs)
            for (const RibbonGroup& group : tab.groups)
                for (const RibbonButton& button : group.buttons)
                    if (button.id == id)
                        return button.onClick ? run(button.onClick) : S_OK;
        return DISP_E_MEMBERNOTFOUND;
    });
}

} // namespace platform::office::pack
