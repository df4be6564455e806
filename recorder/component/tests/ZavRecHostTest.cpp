/*
 * Exercises the built shared library from the outside: a child process runs the registration tool,
 * and the tests then read the registry keys, create recorders through CoCreateInstance and look up
 * exports with dlopen and dlsym. The fixture registers the library before each test, so a test
 * that unregisters it does not spoil the next one. Tests run in the same process may share a
 * loaded library, and so its count of live objects; each must therefore let go of the recorders it
 * makes.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/com/Com.h"
#include "platform/com/ServerExports.h"
#include "platform/registry/Registry.h"
#include "testing/recorder/RecordingSink.h"
#include "zavrec/VoiceRecorder.h"

// The component as a client meets it: libzav-rec.so registered by zavregsvr into this test
// process's own hive, and created through HKEY_CLASSES_ROOT only.

extern char** environ;

using platform::com::ComBstr;
using platform::com::ComPtr;
using platform::com::guidToString;
using platform::registry::Hive;
using platform::registry::Registry;
using platform::registry::Value;
using testing_support::RecordingSink;
namespace fs = std::filesystem;

namespace {

// The install root is the parent of the folder holding this test program.
fs::path installRoot()
{
    // On Linux this link names the running program, so the result does not depend on the working
    // directory. canonical throws if the link cannot be resolved.
    return fs::canonical("/proc/self/exe").parent_path().parent_path();
}

fs::path libraryPath()
{
    return installRoot() / "lib" / "libzav-rec.so";
}

// Runs zavregsvr with an argument list (no shell) and answers its exit status.
int runZavRegSvr(std::vector<std::string> arguments)
{
    const std::string tool = (installRoot() / "bin" / "zavregsvr").string();
    // argv[0] is the program's own path by convention, so the tool goes ahead of the caller's
    // arguments. The vector is a copy, and the caller's list stays as it was.
    arguments.insert(arguments.begin(), tool);
    std::vector<char*> argv;
    // The pointers lead into the strings held by `arguments`, so that vector must not change
    // between here and the spawn; this is why the tool's path is inserted first.
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno, so anything but 0 means that
    // no child was started. The child inherits this process's environment, including what SetUp
    // changed.
    if (::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status. It gives -1, like a failed start, which cannot
    // be confused with a real status of 0 to 255.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A missing value and a value that is not text both come back as nullopt, so a comparison with a
// string simply fails instead of throwing.
std::optional<std::string> text(const std::string& key, const std::string& name = "")
{
    const std::optional<Value> value = Registry::getValue(Hive::ClassesRoot, key, name);
    if (!value || !std::holds_alternative<std::string>(*value))
        return std::nullopt;
    return std::get<std::string>(*value);
}

// These globals are initialised in the order they are written, so kClassKey has to stay below
// kClsid, which it is built from.
const std::string kClsid = guidToString(CLSID_CoVoiceRecorder);
// The type library's id serves as the AppID too, so the tests expect the same text under both
// keys.
const std::string kAppId = guidToString(LIBID_VoiceRecorderLib);
const std::string kClassKey = "CLSID\\" + kClsid;

class ZavRecHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A host with no microphone: no test device file and a sound server that is not there,
        // whatever the machine running the tests has.
        ::unsetenv("TELLORA_CAPTURE_FILE");
        ::setenv("PULSE_SERVER", "unix:/nonexistent/tellora-test-no-server", 1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // library that is absent or unregistered.
        ASSERT_TRUE(fs::exists(libraryPath())) << libraryPath();
        ASSERT_EQ(runZavRegSvr({ libraryPath().string() }), 0);
    }

    // Uses EXPECT because the ASSERT macros return without a value and need a void function.
    // Callers therefore check the pointer themselves before using it.
    ComPtr<IVoiceRecorder> create()
    {
        ComPtr<IVoiceRecorder> recorder;
        const HRESULT hr = CoCreateInstance(
            CLSID_CoVoiceRecorder, nullptr, CLSCTX_INPROC_SERVER, IID_IVoiceRecorder, recorder.putVoid());
        EXPECT_EQ(hr, S_OK) << platform::com::lastCreationError();
        return recorder;
    }
};

TEST_F(ZavRecHost, RegistrationWritesTheServersKeys)
{
    EXPECT_EQ(text(kClassKey), "CoVoiceRecorder Class");
    EXPECT_EQ(text(kClassKey, "AppID"), kAppId);
    // The path is expected with its links resolved, whatever form was handed to the tool.
    EXPECT_EQ(text(kClassKey + "\\InprocServer32"), fs::canonical(libraryPath()).string());
    EXPECT_EQ(text(kClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(text(kClassKey + "\\ProgID"), "vrec.CoVoiceRecorder.1");
    EXPECT_EQ(text(kClassKey + "\\VersionIndependentProgID"), "vrec.CoVoiceRecorder");
    EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, kClassKey + "\\Programmable"));
    EXPECT_EQ(text(kClassKey + "\\TypeLib"), kAppId);
    EXPECT_EQ(text("vrec.CoVoiceRecorder.1"), "CoVoiceRecorder Class");
    EXPECT_EQ(text("vrec.CoVoiceRecorder.1\\CLSID"), kClsid);
    EXPECT_EQ(text("vrec.CoVoiceRecorder\\CLSID"), kClsid);
    // The name without a version leads to the current one through CurVer, and both names must
    // carry the same class id.
    EXPECT_EQ(text("vrec.CoVoiceRecorder\\CurVer"), "vrec.CoVoiceRecorder.1");
    EXPECT_EQ(text("AppID\\" + kAppId), "vrec");
    EXPECT_EQ(text("AppID\\libzav-rec.so", "AppID"), kAppId);
    EXPECT_EQ(text("TypeLib\\" + kAppId + "\\1.0"), "VoiceRecorder 1.0 Type Library");

    // Starts zeroed, so the id compared below can only have come from the lookup.
    CLSID byProgId {};
    const std::u16string progId = u"vrec.CoVoiceRecorder";
    ASSERT_EQ(CLSIDFromProgID(progId.c_str(), &byProgId), S_OK);
    EXPECT_EQ(byProgId, CLSID_CoVoiceRecorder);
}

TEST_F(ZavRecHost, UnregistrationRemovesTheServersKeysButNotTheRoots)
{
    ASSERT_EQ(runZavRegSvr({ "-u", libraryPath().string() }), 0);
    // The list needs a single element type, which is why the bare literals are wrapped in
    // std::string.
    for (const std::string& key : { kClassKey, std::string("vrec.CoVoiceRecorder.1"),
             std::string("vrec.CoVoiceRecorder"), "AppID\\" + kAppId, std::string("AppID\\libzav-rec.so"),
             "TypeLib\\" + kAppId, "Interface\\" + guidToString(IID_IVoiceRecorder) })
        EXPECT_FALSE(Registry::keyExists(Hive::ClassesRoot, key)) << key;
    // CLSID and AppID are shared parents of every server's keys, so removing one server must leave
    // them in place.
    EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, "CLSID"));
    EXPECT_TRUE(Registry::keyExists(Hive::ClassesRoot, "AppID"));

    // Creation must be refused even if an earlier test has already brought the library into this
    // process.
    ComPtr<IVoiceRecorder> recorder;
    EXPECT_EQ(CoCreateInstance(CLSID_CoVoiceRecorder, nullptr, CLSCTX_INPROC_SERVER, IID_IVoiceRecorder,
                  recorder.putVoid()),
        REGDB_E_CLASSNOTREG);
}

TEST_F(ZavRecHost, ANewRecorderIsIdleAndKeepsItsProperties)
{
    ComPtr<IVoiceRecorder> recorder = create();
    ASSERT_TRUE(recorder);
    // Preset to a state other than the expected one, so a getter that writes nothing is noticed.
    TRecorderState state = rsRecording;
    ASSERT_EQ(recorder->getState(&state), S_OK);
    EXPECT_EQ(state, rsIdle);

    struct TextProperty {
        const char* name;
        HRESULT (IVoiceRecorder::*put)(BSTR);
        HRESULT (IVoiceRecorder::*get)(BSTR*);
        const char* value;
    };
    // The first value holds a character outside ASCII, so it also checks the conversion from UTF-8
    // to BSTR and back.
    const TextProperty texts[] = {
        { "DubbSource", &IVoiceRecorder::put_DubbSource, &IVoiceRecorder::get_DubbSource,
            "/home/u/Music/bed ♪.wma" },
        { "Profile", &IVoiceRecorder::put_Profile, &IVoiceRecorder::get_Profile,
            "/usr/share/tellora/speech.prx" },
        { "Lame", &IVoiceRecorder::put_Lame, &IVoiceRecorder::get_Lame, "/usr/lib/libmp3lame.so.0" },
        { "CaptureDevice", &IVoiceRecorder::put_CaptureDevice, &IVoiceRecorder::get_CaptureDevice, "NONE" },
    };
    for (const TextProperty& p : texts) {
        ComBstr before;
        // The parentheses around ->* are required, because the call operator binds more tightly.
        ASSERT_EQ((recorder.get()->*p.get)(before.out()), S_OK) << p.name;
        // CaptureDevice alone is expected to start at DEFAULT. The name is wrapped in std::string
        // because comparing it directly with the literal would compare addresses.
        EXPECT_EQ(before.toUtf8(), std::string(p.name) == "CaptureDevice" ? "DEFAULT" : "") << p.name;
        EXPECT_EQ((recorder.get()->*p.put)(ComBstr(p.value).get()), S_OK) << p.name;
        ComBstr after;
        ASSERT_EQ((recorder.get()->*p.get)(after.out()), S_OK) << p.name;
        EXPECT_EQ(after.toUtf8(), p.value) << p.name;
    }

    ComBstr target;
    ASSERT_EQ(recorder->get_targetFile(target.out()), S_OK);
    EXPECT_TRUE(target.empty());

    std::int32_t flag = -1;
    ASSERT_EQ(recorder->get_Monitor(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(recorder->put_Monitor(1), S_OK);
    ASSERT_EQ(recorder->get_Monitor(&flag), S_OK);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(recorder->get_Loop(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(recorder->put_Loop(1), S_OK);
    ASSERT_EQ(recorder->get_Loop(&flag), S_OK);
    EXPECT_EQ(flag, 1);

    double factor = -1.0;
    ASSERT_EQ(recorder->get_DubbFactor(&factor), S_OK);
    EXPECT_EQ(factor, 0.0);
    ASSERT_EQ(recorder->put_DubbFactor(0.35), S_OK);
    ASSERT_EQ(recorder->get_DubbFactor(&factor), S_OK);
    // Exact equality is right here: 0.35 has no exact binary form, but a stored double must come
    // back bit for bit.
    EXPECT_EQ(factor, 0.35);

    EXPECT_EQ(recorder->test(0), E_NOTIMPL);
    EXPECT_EQ(recorder->test(42), E_NOTIMPL);
}

TEST_F(ZavRecHost, AnAdvisedSinkReceivesStateEventsUntilItUnadvises)
{
    ComPtr<IVoiceRecorder> recorder = create();
    ASSERT_TRUE(recorder);
    ComPtr<IConnectionPointContainer> container = recorder.as<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID__IAudioMixEvents, point.put()), S_OK);
    ComPtr<RecordingSink> sink = platform::com::makeComObject<RecordingSink>();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);

    // No sound system is attached to the library, so the recording stops for want of a device,
    // after the state has gone to rsInitializing.
    EXPECT_EQ(recorder->prepareToRecord(ComBstr("/tmp/message.wav").get(), rmWav),
        zavrec::ZAVREC_E_NO_CAPTURE_DEVICE);
    // Waits for the event before reading the list, so the check does not depend on when it is
    // delivered.
    ASSERT_TRUE(sink->waitForEvents(1));
    EXPECT_EQ(sink->states(), (std::vector<std::int64_t> { rsInitializing }));

    // Unadvise comes before close, so whatever close reports must not reach the sink and the count
    // below stays at 1.
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(recorder->close(), S_OK);
    TRecorderState state = rsRecording;
    ASSERT_EQ(recorder->getState(&state), S_OK);
    EXPECT_EQ(state, rsIdle);
    EXPECT_EQ(sink->events().size(), 1u) << "no event after Unadvise";
}

TEST_F(ZavRecHost, TheLibraryCannotUnloadWhileARecorderLives)
{
    ComPtr<IVoiceRecorder> recorder = create();
    ASSERT_TRUE(recorder);
    // The library CoCreateInstance loaded; RTLD_NOLOAD finds it without loading another copy.
    void* library
        = ::dlopen(platform::com::inprocServerPath(CLSID_CoVoiceRecorder).c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives null when the library is not already loaded, so this also proves that
    // creation loaded it from the registered path.
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto canUnloadNow
        = reinterpret_cast<platform::com::DllCanUnloadNowFunction>(::dlsym(library, "DllCanUnloadNow"));
    ASSERT_NE(canUnloadNow, nullptr);

    EXPECT_EQ(canUnloadNow(), S_FALSE);
    ComPtr<IConnectionPointContainer> second = recorder.as<IConnectionPointContainer>();
    recorder = nullptr;
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "another interface of the object still holds it";
    second = nullptr;
    // The count covers the whole library, so this holds only if no other object of it is alive in
    // the process.
    EXPECT_EQ(canUnloadNow(), S_OK);
    ::dlclose(library);
}

TEST_F(ZavRecHost, TheLibraryExportsOnlyTheServerEntryPoints)
{
    void* library = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    for (const char* name :
        { "DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer" })
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    // The COM layer's own lock count must stay private to this library.
    EXPECT_EQ(::dlsym(library, "_ZN8platform3com12ServerModule4lockEv"), nullptr);

    auto getClassObject
        = reinterpret_cast<platform::com::DllGetClassObjectFunction>(::dlsym(library, "DllGetClassObject"));
    ComPtr<IClassFactory> factory;
    // An interface id is passed where a class id belongs, so the server has to refuse it.
    EXPECT_EQ(
        getClassObject(IID_IVoiceRecorder, IID_IClassFactory, factory.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(getClassObject(CLSID_CoVoiceRecorder, IID_IClassFactory, factory.putVoid()), S_OK);
    // The library stays loaded, as with every host: a server is never unloaded.
}

} // namespace
