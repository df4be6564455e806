#include "platform/office/pack/Registration.h"
#include "addin/ZavForMSOIdentifiers.h"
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
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_FALSE(Registry::keyExists(k.hive, k.key));
    }
    EXPECT_TRUE(platform::office::pack::addInsToLoad("Word").empty());
}
