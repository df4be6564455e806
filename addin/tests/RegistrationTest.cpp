/*
 * Checks the add-in library from two sides: as registered by a separate registrar process, and as
 * a COM object made inside the test process. The first test runs in a fixed order: clear the
 * hives, register, compare the stored values and the list of add-ins each office program would
 * load, unregister, look again. The second takes its factory straight from getClassObject instead
 * of going through the registered keys, then follows one object through its interfaces and
 * reference counts.
 */
#include "platform/office/pack/Registration.h"
#include "addin/TAddInModule.h"
#include "addin/ZavForMSOIdentifiers.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Guid.h"
#include "platform/registry/Registry.h"
#include "testing/FreshHivesTest.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace tellora::addin;
using platform::com::guidToString;
using platform::registry::Hive;
using platform::registry::Registry;

namespace {

std::string text(Hive hive, const std::string& key, const std::string& name)
{
    const auto value = Registry::getValue(hive, key, name);
    const auto* s = value ? std::get_if<std::string>(&*value) : nullptr;
    return s ? *s : "<none>";
}

// Gives the registrar's own exit code, or -1 if it did not start, crashed or ran past 30 seconds,
// so a result of 0 means that it ran to its end and reported success.
int runRegistrar(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(ZAVREGSVR_PATH), arguments);
    if (!process.waitForFinished(30000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

// The built library registers itself through zavregsvr as the office programs need it, into the
// user's hive, and -u takes every key away again.
TEST(ZavForMSORegistration, RegistrarWritesAndRemovesTheKeys)
{
    // Keys left from an earlier run could otherwise satisfy the checks even if the registrar wrote
    // nothing.
    testing_support::TestEnvironment::clearHives();
    const std::string clsid = guidToString(CLSID_Tellora_MSO);
    const std::string libid = guidToString(LIBID_ZavForMSO);
    const struct {
        Hive hive;
        std::string key;
        std::string name;
        std::string value;
    } keys[] = {
        { Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", "", ZAVFORMSO_PATH },
        { Hive::ClassesRoot, "CLSID\\" + clsid + "\\ProgID", "", "ZavForMSO.Tellora_MSO" },
        { Hive::ClassesRoot, "CLSID\\" + clsid + "\\TypeLib", "", libid },
        { Hive::ClassesRoot, "ZavForMSO.Tellora_MSO\\CLSID", "", clsid },
        { Hive::ClassesRoot, "TypeLib\\" + libid + "\\1.0", "", "ZavForMSO" },
        { Hive::ClassesRoot, "TypeLib\\" + libid + "\\1.0\\0\\linux", "", ZAVFORMSO_PATH },
        { Hive::ClassesRoot, "Interface\\" + guidToString(IID_ITellora_MSO), "", "ITellora_MSO" },
        { Hive::CurrentUser, "Software\\Microsoft\\Office\\Word\\Addins\\ZavForMSO.Tellora_MSO",
            "FriendlyName", "Tellora Plugin" },
        { Hive::CurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins\\ZavForMSO.Tellora_MSO",
            "Description", kDescription },
    };

    ASSERT_EQ(runRegistrar({ ZAVFORMSO_PATH }), 0);
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key + " " + k.name);
        EXPECT_EQ(text(k.hive, k.key, k.name), k.value);
    }
    for (const char* app : { "Word", "Outlook" })
        EXPECT_EQ(platform::office::pack::addInsToLoad(app), std::vector<std::string> { kProgId }) << app;
    EXPECT_TRUE(platform::office::pack::addInsToLoad("Excel").empty());

    ASSERT_EQ(runRegistrar({ "-u", ZAVFORMSO_PATH }), 0);
    // Here the key itself must be gone; one that was merely emptied of its values would still
    // fail.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_FALSE(Registry::keyExists(k.hive, k.key));
    }
    EXPECT_TRUE(platform::office::pack::addInsToLoad("Word").empty());
}

// The class factory the library hands out makes the add-in object, which answers for its own
// interface as well as for the office program's ones, all on one identity.
TEST(ZavForMSOClassFactory, TheAddInObjectAnswersItsOwnInterface)
{
    using platform::com::ComPtr;
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(platform::com::getClassObject<TTellora_MSO>(
                  CLSID_Tellora_MSO, CLSID_Tellora_MSO, IID_IClassFactory, factory.putVoid()),
        S_OK);

    ComPtr<ITellora_MSO> own;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITellora_MSO, own.putVoid()), S_OK);
    ASSERT_TRUE(own);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(own->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
    ComPtr<IUnknown> extensibility;
    ASSERT_EQ(identity->QueryInterface(IDTExtensibility2::iid, extensibility.putVoid()), S_OK);
    ComPtr<ITellora_MSO> again;
    ASSERT_EQ(extensibility->QueryInterface(IID_ITellora_MSO, again.putVoid()), S_OK);
    EXPECT_EQ(again.get(), own.get());
    ComPtr<IUnknown> back;
    ASSERT_EQ(again->QueryInterface(IID_IUnknown, back.putVoid()), S_OK);
    // COM compares objects by their IUnknown pointer, so this must match whichever interface was
    // asked; pointers to different interfaces may differ.
    EXPECT_EQ(back.get(), identity.get());

    // Released through the interface it was handed out as, the object goes.
    own = nullptr;
    identity = nullptr;
    extensibility = nullptr;
    back = nullptr;
    // Five pointers shared the object and four have let go, so again holds the only reference:
    // AddRef gives 2 and Release returns to 1. A reference leaked by one of the QueryInterface
    // calls would make these 3 and 2.
    EXPECT_EQ(again->AddRef(), 2u);
    EXPECT_EQ(again->Release(), 1u);

    // Starts as a non-null dummy so that the null check below proves the failed call cleared it.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}
