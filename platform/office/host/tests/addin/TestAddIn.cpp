/*
 * Builds an add-in that writes what its host does to it into a log, one line per step, so that a
 * test can compare the order of events. The constructor declares the buttons, and the start-up
 * callbacks subscribe to the host's events. Button handlers act on the host's selection or open
 * windows of their own. A take begun by a button runs until the document's close or the shut-down
 * stores it, whichever comes first. The exported functions at the end let COM create the add-in
 * and enter it in the registry.
 */
#include "platform/office/host/tests/addin/TestAddIn.h"

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <stdexcept>

#include "platform/com/ServerExports.h"
#include "platform/com/ServerRegistration.h"
#include "platform/office/pack/AddInModule.h"
#include "platform/office/pack/EventSink.h"
#include "platform/office/pack/Registration.h"

using namespace platform::com;
using namespace platform::office;

namespace {

// The file is opened for appending and closed again for each line, so earlier lines are kept and
// are on disk even if the host ends abruptly. With the variable unset the name is empty, the open
// fails and the line is dropped silently.
void note(const QString& line)
{
    QFile log(QString::fromLocal8Bit(qgetenv("OFFICE_TEST_ADDIN_LOG")));
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write(line.toUtf8() + '\n');
}

class TestAddIn final : public pack::AddInModule {
public:
    TestAddIn()
    {
        addCommandBar({ "Test Bar", msoBarTop, { ohtWord },
            { { "Bar button", kTestBarButtonTag, "Types a name", false, [this] { typeName(); } } } });
        // The handlers capture this and run long after the constructor, so they may use the host
        // application, which the constructor itself does not touch. One button throws on each
        // click, which lets a test see how a failing handler is dealt with.
        addRibbonTab({ "Microsoft.Word.Document", "TestTab", "", "Test",
            { { "TestGroup", "Test",
                { { "TestRibbonButton", "Dialog", true, [this] { openDialog(); } },
                    { "TestFailingButton", "Fail", false,
                        [] { throw std::runtime_error("the test add-in refused"); } },
                    { "TestTakeButton", "Take", false, [this] { openTake(); } } } } } });
    }

protected:
    void onAddInInitialize() override
    {
        ComBstr version;
        hostApplication()->get_Version(version.out());
        note(QStringLiteral("initialize host=%1 version=%2")
                 .arg(hostType())
                 .arg(QString::fromStdString(version.toUtf8())));
        // The spreadsheet's sheet events, with their arguments as the program passes them; the
        // window's close and the session's end as every program raises them.
        adviseApplicationEvents([this](DISPID id, const VARIANT* arguments, UINT count) {
            // The line is written before the take ends, so the log shows "before close" ahead of
            // "take stored".
            if (id == kApplicationDocumentBeforeClose) {
                note(QStringLiteral("before close"));
                endTake();
                return S_OK;
            }
            if (id == kApplicationSessionEnd) {
                note(QStringLiteral("session end"));
                return S_OK;
            }
            // Other events must not get past this check: the loop below reads each argument as a
            // string without looking at its type.
            if (id != kApplicationSheetActivate && id != kApplicationSheetSelectionChange)
                return S_OK;
            QString line = id == kApplicationSheetActivate ? QStringLiteral("sheet activate")
                                                           : QStringLiteral("selection change");
            // The arguments are added in the order received, with a space before each: a sheet
            // activation with the one argument Notes gives "sheet activate Notes".
            for (UINT i = 0; i < count; ++i)
                line += QLatin1Char(' ') + QString::fromStdString(bstrToUtf8(arguments[i].bstrVal));
            note(line);
            return S_OK;
        });
    }
    void onAddInStartupComplete() override
    {
        note(QStringLiteral("startup complete"));
        // The presentation events need a second connection beside the one made at initialization.
        // Each handler ignores the other's events, so nothing is logged twice.
        if (hostType() == ohtPowerPoint)
            fEvents.connect(hostApplication(), DIID_ApplicationEvents,
                [](DISPID id, const VARIANT* arguments, UINT count) {
                    return notePresentationEvent(id, arguments, count);
                });
    }
    void onAddInBeginShutdown() override
    {
        // Starts at -1 so that a call that fills in nothing can be told from a count of zero
        // documents.
        LONG documents = -1;
        hostApplication()->get_DocumentCount(&documents);
        note(QStringLiteral("begin shutdown documents=%1").arg(documents));
        // Does nothing if the take already ended at the document's close; otherwise this is the
        // last chance to store it while the host is still there.
        endTake();
    }
    void onAddInFinalize() override { note(QStringLiteral("finalize")); }

private:
    // The presentation program's events, each with what its object says.
    static HRESULT notePresentationEvent(DISPID id, const VARIANT* arguments, UINT count)
    {
        // Events without exactly one object, such as the one before a close, also arrive here and
        // are passed over.
        if (count != 1 || arguments[0].vt != VT_UNKNOWN)
            return S_OK;
        IUnknown* object = arguments[0].punkVal;
        if (id == kApplicationSlideSelectionChanged) {
            ComPtr<IPowerSlideRange> range;
            // Stays 0 in the log if the object does not offer the slide range.
            LONG slideId = 0;
            if (SUCCEEDED(object->QueryInterface(IPowerSlideRange::iid, range.putVoid())))
                range->get_SlideID(&slideId);
            note(QStringLiteral("slide selection %1").arg(slideId));
        } else if (id == kApplicationSlideShowNextSlide) {
            ComPtr<IPowerSlideShowWindow> window;
            ComPtr<IPowerSlideShowView> view;
            LONG position = 0;
            // The chain stops at the first failure, so the view is used only once it was obtained;
            // otherwise the position is logged as 0.
            if (SUCCEEDED(object->QueryInterface(IPowerSlideShowWindow::iid, window.putVoid()))
                && SUCCEEDED(window->get_View(view.put())))
                view->get_CurrentShowPosition(&position);
            note(QStringLiteral("slide show at %1").arg(position));
        } else if (id == kApplicationPresentationClose)
            note(QStringLiteral("presentation close"));
        return S_OK;
    }

    void typeName()
    {
        ComPtr<IWordSelection> selection;
        // A call can succeed and still give no selection, so both are checked before the pointer
        // is used.
        if (FAILED(hostApplication()->get_Selection(selection.put())) || !selection)
            throw std::runtime_error("no selection");
        if (FAILED(selection->TypeText(ComBstr(std::string_view("Bernd")).get())))
            throw std::runtime_error("TypeText failed");
        // Reached only after the text was typed, so this line in the log also tells that the
        // document took it.
        note(QStringLiteral("bar click"));
    }

    // A window of the add-in's own beside the document's, as the recorder window is: a take runs
    // while it shows.
    void openTake()
    {
        // One take at a time: a further click leaves the running one alone. Closing the window by
        // hand merely hides it, so the take still counts as running.
        if (fTake)
            return;
        fTake = new QWidget;
        fTake->setObjectName(QStringLiteral("TestTakeWindow"));
        fTake->setWindowTitle(QStringLiteral("Take"));
        fTake->resize(200, 80);
        fTake->show();
        note(QStringLiteral("take started"));
    }

    // As the recorder window's take ends before the window's question and at shut-down: stopped
    // and stored into the document, and its window closed.
    void endTake()
    {
        if (!fTake)
            return;
        // Stored before the window goes: if storing throws, fTake is still set and the next call
        // tries again.
        storeTake();
        delete fTake.data();
    }

    void storeTake()
    {
        ComPtr<IWordSelection> selection;
        if (FAILED(hostApplication()->get_Selection(selection.put())) || !selection
            || FAILED(selection->TypeText(ComBstr(std::string_view("[take]")).get())))
            throw std::runtime_error("the take cannot be stored");
        note(QStringLiteral("take stored"));
    }

    void openDialog()
    {
        // The result is not checked: without a selection the text stays empty and the dialog opens
        // all the same.
        ComPtr<IWordSelection> selection;
        hostApplication()->get_Selection(selection.put());
        ComBstr text;
        if (selection)
            selection->get_Text(text.out());
        note(QStringLiteral("ribbon click selection=%1").arg(QString::fromStdString(text.toUtf8())));
        QDialog dialog;
        // Test scripts find the dialog and its button by these object names, as in "press
        // TestDialog/TestDialogOk"; renaming them breaks the scripts.
        dialog.setObjectName(QStringLiteral("TestDialog"));
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setObjectName(QStringLiteral("TestDialogOk"));
        (new QVBoxLayout(&dialog))->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        // exec returns once the dialog is closed, so this line follows the click's own line only
        // then. Escape or closing the window gives "rejected".
        note(QStringLiteral("dialog %1").arg(dialog.exec() == QDialog::Accepted ? "accepted" : "rejected"));
    }

    pack::Connection fEvents;
    // Has no parent, so endTake deletes it. The QPointer turns null with the deletion, which is
    // what lets a new take start.
    QPointer<QWidget> fTake;
};

} // namespace

COM_SERVER_EXPORT HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** object)
{
    return getClassObject<TestAddIn>(CLSID_TestAddIn, clsid, iid, object);
}

COM_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return ServerModule::canUnloadNow();
}

COM_SERVER_EXPORT HRESULT DllRegisterServer()
{
    // Each step runs only if the one before it succeeded, and the first failure is the result. The
    // add-in is entered for Word alone.
    HRESULT hr = registerInprocServer(CLSID_TestAddIn, "Test add-in", ServerModule::path());
    if (SUCCEEDED(hr))
        hr = registerProgId(kTestAddInProgId, "Test add-in", CLSID_TestAddIn);
    if (SUCCEEDED(hr))
        hr = pack::registerAddIn(
            { "Word" }, { kTestAddInProgId, "Test add-in", "Counts what happens to it", 3 });
    return hr;
}

COM_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    // All three entries are removed whatever the first call returns, so a registration that
    // stopped halfway is cleared too; the result is that of the first call.
    const HRESULT hr = unregisterInprocServer(CLSID_TestAddIn);
    unregisterProgId(kTestAddInProgId);
    pack::unregisterAddIn({ "Word" }, kTestAddInProgId);
    return hr;
}
