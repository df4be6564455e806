#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/Com.h"
#include "platform/office/om/OfficeInterfaces.h"
#include "platform/office/pack/AddInDescriptors.h"
#include "platform/office/pack/EventSink.h"

namespace platform::office::pack {

// The base of an add-in's module: what the office program calls (connect, start-up complete,
// begin shut-down, disconnect; the ribbon) becomes the module's four lifecycle events
// (AddInInitialize, AddInStartupComplete, AddInBeginShutdown, AddInFinalize), its command bars
// are built into the host after AddInInitialize and their clicks and the ribbon's call the
// handlers of the descriptors.
//
// No exception leaves an interface method: one thrown by an event or a handler goes to OnError;
// when that leaves Handled false, the call fails with E_FAIL and the host asks GetUnhandledError
// for the text to show.
class AddInModule : public com::ComObject<IDTExtensibility2, IRibbonExtensibility> {
public:
    HRESULT OnConnection(IUnknown* application, LONG connectMode) override;
    HRESULT OnDisconnection(LONG removeMode) override;
    HRESULT OnStartupComplete() override;
    HRESULT OnBeginShutdown() override;
    HRESULT GetUnhandledError(BSTR* text) override;
    HRESULT GetCustomUI(BSTR ribbonId, BSTR* xml) override;
    HRESULT OnAction(BSTR controlId) override;

    // The host's application object while connected (null otherwise) and its type (-1 before).
    IOfficeApplication* hostApplication() const { return fApplication.get(); }
    LONG hostType() const { return fHostType; }

protected:
    AddInModule() = default;

    void addCommandBar(CommandBarDescriptor bar) { fBars.push_back(std::move(bar)); }
    void addRibbonTab(RibbonTabDescriptor tab) { fTabs.push_back(std::move(tab)); }
    // Connects handler to the application's events for as long as the module is connected.
    void adviseApplicationEvents(EventSink::Handler handler);

    virtual void onAddInInitialize() { }
    virtual void onAddInStartupComplete() { }
    virtual void onAddInBeginShutdown() { }
    virtual void onAddInFinalize() { }
    // Handled starts false; a module that deals with the error itself sets it.
    virtual void onError(const std::exception& error, bool& handled) { }

private:
    HRESULT run(const std::function<void()>& body) noexcept;
    void buildCommandBars();

    com::ComPtr<IOfficeApplication> fApplication;
    LONG fHostType = -1;
    std::vector<CommandBarDescriptor> fBars;
    std::vector<RibbonTabDescriptor> fTabs;
    std::vector<Connection> fConnections;
    std::string fUnhandledError;
};

} // namespace platform::office::pack
