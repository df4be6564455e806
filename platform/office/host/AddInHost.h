#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/com/Com.h"
#include "platform/office/host/OfficeHostWindow.h"
#include "platform/office/om/WordApplication.h"

namespace platform::office {

// The add-ins of one office program process: created through the registry by ProgID, connected
// to the application object, their ribbons put into the window, started; and shut down again
// while the document is still open (Quit, begin shut-down, disconnect, in that order).
class AddInHost {
public:
    AddInHost(WordApplication& application, OfficeHostWindow& window);
    ~AddInHost();

    // Creates and connects the add-in; a failure is reported and the add-in left out.
    bool load(const QString& progId);
    // Connects an add-in made already (as load does once it has made it); a failure is reported
    // and the add-in left out. The same ProgID twice connects once.
    bool connect(const QString& progId, const com::ComPtr<IDTExtensibility2>& extensibility);
    // Start-up complete, to every add-in loaded.
    void startupComplete();
    void shutDown();
    // The desktop's session ends the program: the add-ins hear of it (SessionEnd) and are shut
    // down at once, the documents still open; nobody is asked anything and nothing is saved.
    void endSession();

    // How a failure is reported: the text names the add-in and what it said.
    std::function<void(const QString& text)> onFailure;
    QStringList loaded() const;

private:
    struct AddIn {
        QString progId;
        com::ComPtr<IDTExtensibility2> extensibility;
    };
    bool isLoaded(const QString& progId) const;
    void report(const AddIn& addIn, const char* call, HRESULT hr);

    WordApplication& fApplication;
    OfficeHostWindow& fWindow;
    std::vector<AddIn> fAddIns;
    bool fShutDown = false;
};

} // namespace platform::office
