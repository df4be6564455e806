/*
 * Loads the test server library and drives it both through its four exports and through
 * CoCreateInstance, which finds the library by the path in the registry. The fixture opens the
 * library and looks up the exports before each test. Tests that create objects by CLSID call
 * fRegister first, as creation reads what it wrote. Most checks on lifetime go through
 * fCanUnloadNow: S_FALSE while objects or locks are outstanding, S_OK again once they are gone.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>
#include <memory>

#include "platform/com/Com.h"
#include "platform/com/ServerExports.h"
#include "platform/com/tests/server/TestServerInterfaces.h"
#include "platform/registry/Registry.h"
#include "testing/TestEnvironment.h"

using namespace platform::com;
using platform::registry::Hive;
using platform::registry::Registry;
using platform::registry::Value;
namespace fs = std::filesystem;

namespace {

// The class's key below ClassesRoot: CLSID\{6E0C2E52-4C1B-4F4A-9D0B-2B8F7F3A91C4}, braces
// included.
const std::string kClassKey = "CLSID\\" + guidToString(CLSID_TestGreeter);

// unique_ptr calls this only for a handle that is not null, so a failed dlopen leaves nothing to
// close.
struct LibraryCloser {
    void operator()(void* handle) const { ::dlclose(handle); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

// The test server opened the way zavregsvr opens it, for its exports.
class TestServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a later call.
        // RTLD_LOCAL keeps the server's names out of the lookup of other libraries, so the tests
        // reach the exports through dlsym.
        fLibrary.reset(::dlopen(COM_TEST_SERVER_PATH, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(fLibrary) << ::dlerror();
        fRegister = exported<DllRegisterServerFunction>("DllRegisterServer");
        fUnregister = exported<DllUnregisterServerFunction>("DllUnregisterServer");
        fCanUnloadNow = exported<DllCanUnloadNowFunction>("DllCanUnloadNow");
        fGetClassObject = exported<DllGetClassObjectFunction>("DllGetClassObject");
        // A fatal failure in SetUp makes gtest skip the test body, so no test calls a null export.
        ASSERT_TRUE(fRegister && fUnregister && fCanUnloadNow && fGetClassObject);
    }

    // Gives null for a name the library does not export. The cast is unchecked: Function must
    // match the signature of the export.
    template <class Function> Function exported(const char* name)
    {
        return reinterpret_cast<Function>(::dlsym(fLibrary.get(), name));
    }

    // The function pointers below point into this library and hold only while it is open. The
    // fixture outlives the locals of a test body, so interface pointers held there are released
    // before the library is closed.
    Library fLibrary;
    DllRegisterServerFunction fRegister = nullptr;
    DllUnregisterServerFunction fUnregister = nullptr;
    DllCanUnloadNowFunction fCanUnloadNow = nullptr;
    DllGetClassObjectFunction fGetClassObject = nullptr;
};

// A client-side event receiver that records each call for the test to look at. It also serves as
// the outer object where aggregation has to be refused.
class GreetedSink final : public ComObject<IDispatch> {
public:
    HRESULT Invoke(DISPID dispId, const VARIANT* arguments, UINT count) override
    {
        fDispIds.push_back(dispId);
        // Kept in the order received, which is the order the server lists them when firing: the
        // value at index 0, the text at index 1.
        for (UINT i = 0; i < count; ++i)
            fArguments.emplace_back(arguments[i]);
        return S_OK;
    }
    std::vector<DISPID> fDispIds;
    std::vector<ComVariant> fArguments;

protected:
    void* findInterface(REFIID riid) override
    {
        // The event interface has no C++ class of its own; its events arrive through
        // IDispatch::Invoke. The cast matters because the result travels as void*: it must be the
        // address of the IDispatch part, as that is how the caller will use it.
        return riid == DIID_ITestGreeterEvents ? static_cast<IDispatch*>(this)
                                               : ComObject::findInterface(riid);
    }
};

} // namespace

TEST_F(TestServer, RegisteredServerIsCreatedThroughTheRegistry)
{
    ASSERT_EQ(fRegister(), S_OK);
    const auto module = Registry::getValue(Hive::ClassesRoot, kClassKey + "\\InprocServer32", "");
    ASSERT_TRUE(module.has_value());
    EXPECT_TRUE(fs::path(std::get<std::string>(*module)).is_absolute());
    // Compares the files themselves, not the spelling of their paths; that the path is absolute
    // has its own check above.
    EXPECT_TRUE(fs::equivalent(std::get<std::string>(*module), COM_TEST_SERVER_PATH));
    EXPECT_EQ(Registry::getValue(Hive::ClassesRoot, kClassKey + "\\InprocServer32", "ThreadingModel"),
        Value(std::string("Apartment")));
    // ClassesRoot writes land in the user's own classes.
    EXPECT_TRUE(Registry::keyExists(Hive::CurrentUser, "Software\\Classes\\" + kClassKey));

    CLSID fromProgId {};
    EXPECT_EQ(CLSIDFromProgID(utf8ToUtf16(kTestGreeterProgId).c_str(), &fromProgId), S_OK);
    EXPECT_EQ(fromProgId, CLSID_TestGreeter);

    // The starting point for the counts below: a loaded and registered library without objects may
    // be unloaded.
    EXPECT_EQ(fCanUnloadNow(), S_OK);
    ComPtr<ITestGreeter> greeter;
    // Paired with the CoUninitialize at the end of the test.
    ASSERT_EQ(CoInitialize(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_TestGreeter, ITestGreeter::iid, greeter.putVoid()), S_OK)
        << lastCreationError();
    EXPECT_EQ(fCanUnloadNow(), S_FALSE);

    ComBstr greeting;
    // The temporary ComBstr lives until the whole statement ends, so the BSTR it lends stays valid
    // during the call.
    EXPECT_EQ(greeter->Greet(ComBstr("Wörld").get(), greeting.out()), S_OK);
    EXPECT_EQ(greeting.toUtf8(), "Hello, Wörld!");
    INT sum = 0;
    EXPECT_EQ(greeter->Add(40, 2, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    // The server throws inside this call; the client must see a result code and no exception.
    EXPECT_EQ(greeter->Explode(), E_UNEXPECTED);

    ComPtr<ITestGreeter> second;
    // The longer overload, with no outer object and an explicit context, must give a new object
    // and not the first one again.
    ASSERT_EQ(CoCreateInstance(
                  CLSID_TestGreeter, nullptr, CLSCTX_INPROC_SERVER, ITestGreeter::iid, second.putVoid()),
        S_OK);
    EXPECT_NE(second.get(), greeter.get());
    greeter.reset();
    // The server has to count its objects, not just note that one exists: with two made and one
    // released, one is left and it must stay loaded.
    EXPECT_EQ(fCanUnloadNow(), S_FALSE);
    second.reset();
    EXPECT_EQ(fCanUnloadNow(), S_OK);
    EXPECT_EQ(CoUninitialize(), S_OK);
}

TEST_F(TestServer, EventsOfAServerObjectReachAClientSink)
{
    ASSERT_EQ(fRegister(), S_OK);
    ComPtr<ITestGreeter> greeter;
    ASSERT_EQ(CoCreateInstance(CLSID_TestGreeter, ITestGreeter::iid, greeter.putVoid()), S_OK);
    ComPtr<IConnectionPointContainer> container = greeter.as<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_ITestGreeterEvents, point.put()), S_OK);

    auto sink = makeComObject<GreetedSink>();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    EXPECT_EQ(greeter->RaiseGreeted(7), S_OK);
    ASSERT_EQ(sink->fDispIds, std::vector<DISPID> { kGreetedEvent });
    // Fatal, because the checks below index both arguments.
    ASSERT_EQ(sink->fArguments.size(), 2u);
    EXPECT_EQ(sink->fArguments[0].vt, VT_I4);
    EXPECT_EQ(sink->fArguments[0].toInt64(), 7);
    EXPECT_EQ(sink->fArguments[1].toUtf8(), "greeted");

    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(greeter->RaiseGreeted(8), S_OK);
    // Still one event: the 8 raised after Unadvise did not arrive.
    EXPECT_EQ(sink->fDispIds.size(), 1u);
    // All the references to the server's object have to go before S_OK can be expected. The sink
    // is still alive here and must not count, as it belongs to the client.
    point.reset();
    container.reset();
    greeter.reset();
    EXPECT_EQ(fCanUnloadNow(), S_OK);
}

TEST_F(TestServer, CreationFailuresAreReportedNotCrashed)
{
    // Needed by the checks after the loop, which create the real class; the loop registers a
    // different CLSID.
    ASSERT_EQ(fRegister(), S_OK);
    const fs::path scratch = testing_support::TestEnvironment::makeScratchDir("servers");
    const fs::path textFile = scratch / "not-a-library.so";
    std::ofstream(textFile) << "plain text\n";

    struct Case {
        const char* label;
        std::optional<std::string> registeredPath; // nothing: not registered at all
        HRESULT expected;
    };
    // The results fall into two groups. Without a usable path the class counts as not registered;
    // with a path whose library cannot be loaded, lacks the exports or refuses the class, it
    // counts as not available.
    const std::vector<Case> cases = {
        { "not registered", std::nullopt, REGDB_E_CLASSNOTREG },
        { "empty path", std::string(), REGDB_E_CLASSNOTREG },
        { "missing file", (scratch / "gone.so").string(), CLASS_E_CLASSNOTAVAILABLE },
        { "not a library", textFile.string(), CLASS_E_CLASSNOTAVAILABLE },
        { "no exports", COM_TEST_NOT_A_SERVER_PATH, CLASS_E_CLASSNOTAVAILABLE },
        // A server asked for a class it does not serve.
        { "other class", COM_TEST_SERVER_PATH, CLASS_E_CLASSNOTAVAILABLE },
    };
    const CLSID other = makeGuid("{11111111-2222-3333-4444-555555555555}");
    const std::string otherKey = "CLSID\\" + guidToString(other);
    for (const Case& c : cases) {
        // Clears the path left by the row before, so that each row sees only its own registration.
        Registry::deleteKeyTree(Hive::ClassesRoot, otherKey);
        if (c.registeredPath)
            Registry::setValue(
                Hive::ClassesRoot, otherKey + "\\InprocServer32", "", Value(*c.registeredPath));
        // Starts as a non-null marker, never dereferenced, so that the null check below proves the
        // failed call cleared it.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(other, IID_IUnknown, &object), c.expected) << c.label;
        EXPECT_EQ(object, nullptr) << c.label;
        EXPECT_FALSE(lastCreationError().empty()) << c.label;
    }

    // The right class with an interface it lacks leaves no object behind.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // Would be S_FALSE if the object made for the refused interface had not been released.
    EXPECT_EQ(fCanUnloadNow(), S_OK);

    EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, IID_IUnknown, nullptr), E_POINTER);
    auto outer = makeComObject<GreetedSink>();
    EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, outer.get(), CLSCTX_ALL, IID_IUnknown, &object),
        CLASS_E_NOAGGREGATION);
    CLSID clsid {};
    EXPECT_EQ(CLSIDFromProgID(u"no.Such.Class", &clsid), CO_E_CLASSSTRING);
}

TEST_F(TestServer, ClassFactoryAndServerLock)
{
    ComPtr<IClassFactory> factory;
    // The refused call leaves the factory pointer empty, and the next call fills it.
    EXPECT_EQ(fGetClassObject(
                  makeGuid("{11111111-2222-3333-4444-555555555555}"), IID_IClassFactory, factory.putVoid()),
        CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(fGetClassObject(CLSID_TestGreeter, IID_IClassFactory, factory.putVoid()), S_OK);
    // A cached factory alone does not hold the library; LockServer does.
    EXPECT_EQ(fCanUnloadNow(), S_OK);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(fCanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(fCanUnloadNow(), S_OK);

    ComPtr<IUnknown> object;
    auto outer = makeComObject<GreetedSink>();
    EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, object.putVoid()), CLASS_E_NOAGGREGATION);
    // Without an outer object the same factory succeeds, so the refusal above came from the
    // aggregation alone.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.putVoid()), S_OK);
    EXPECT_EQ(fCanUnloadNow(), S_FALSE);
    object.reset();
    EXPECT_EQ(fCanUnloadNow(), S_OK);
}

TEST_F(TestServer, UnregisteringRemovesTheClassButKeepsTheClsidKey)
{
    // An unrelated class beside the server's own. Removing the whole CLSID key instead of one
    // class below it would take this one along.
    Registry::setValue(
        Hive::ClassesRoot, "CLSID\\{00000000-1111-2222-3333-444444444444}", "", Value(std::string("other")));
    ASSERT_EQ(fRegister(), S_OK);
    ASSERT_EQ(fUnregister(), S_OK);
    EXPECT_FALSE(Registry::keyExists(Hive::ClassesRoot, kClassKey));
    EXPECT_FALSE(Registry::keyExists(Hive::ClassesRoot, kTestGreeterProgId));
    EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, "CLSID\\{00000000-1111-2222-3333-444444444444}"));
    void* object = nullptr;
    // The fixture still has the library open, but creation goes by the registry and so must fail.
    EXPECT_EQ(CoCreateInstance(CLSID_TestGreeter, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    // Unregistering what is not registered is not an error.
    EXPECT_EQ(fUnregister(), S_OK);
}

TEST_F(TestServer, RegistrationIntoADamagedHiveFailsAndKeepsTheFile)
{
    const fs::path hive = Registry::hiveFile(Hive::CurrentUser);
    fs::create_directories(hive.parent_path());
    const std::string damaged = "[Software]\nnot a registry line\n";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before registration reads it.
    std::ofstream(hive) << damaged;
    EXPECT_EQ(fRegister(), SELFREG_E_CLASS);
    std::ifstream in(hive);
    // Compared byte for byte: a hive that cannot be read must not be written over, or the user's
    // other keys in it would be lost.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}
