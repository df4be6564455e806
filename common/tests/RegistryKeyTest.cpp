/*
 * Checks the registry key object: typed values with defaults, opening and creating keys, listing
 * and deleting subkeys. The object starts at a hive with no key open; openSubKey takes a path from
 * the hive, and the value and listing calls then work on the key it opened. The tests also ask
 * Registry directly, past the object, to see what was really stored.
 */
#include <gtest/gtest.h>

#include "common/ERegistryException.h"
#include "common/RegistryKey.h"

using namespace tellora;
using platform::registry::Hive;
using platform::registry::Registry;

namespace {
const QString kTellora = QStringLiteral("Software\\Brellion\\Tellora");
}

TEST(RegistryKey, TypedReadsGiveDefaults)
{
    // False gives an object that may write; the reader below passes true and is read-only.
    auto key = RegistryKey::CurrentUser(false);
    ASSERT_TRUE(key->openSubKey(kTellora, true));
    EXPECT_EQ(key->Name(), kTellora);
    key->setStringValue("Text", "hello");
    key->setStringValue("Number", "12");
    key->setIntValue("Count", 42);
    key->setBooleanValue("On", true);
    key->setBooleanValue("Off", false);

    // A second object sees the values while the first is still open, so writes need no close to
    // take effect.
    auto reader = RegistryKey::CurrentUser(true);
    ASSERT_TRUE(reader->openSubKey(kTellora));
    EXPECT_EQ(reader->getStringValue("Text"), "hello");
    EXPECT_EQ(reader->getStringValue("Missing"), "");
    EXPECT_EQ(reader->getStringValue("Count"), "") << "an integer is not a string";
    EXPECT_EQ(reader->getIntValue("Count", -1), 42);
    EXPECT_EQ(reader->getIntValue("Number", -1), -1)
        << "a string is not an integer, even when it reads as one";
    EXPECT_EQ(reader->getIntValue("Missing", 7), 7);
    EXPECT_TRUE(reader->getBooleanValue("On"));
    EXPECT_FALSE(reader->getBooleanValue("Off"));
    EXPECT_FALSE(reader->getBooleanValue("Text"));
    EXPECT_FALSE(reader->getBooleanValue("Missing"));
    // A boolean is stored as a 32-bit integer; std::get would throw if the value had another type.
    EXPECT_EQ(
        std::get<std::int32_t>(*Registry::getValue(Hive::CurrentUser, kTellora.toStdString(), "On")), 1);

    // The stale entry has to disappear: the call replaces the list instead of adding to it.
    QStringList names { "stale" };
    reader->getValueNames(names);
    EXPECT_EQ(names, QStringList({ "Text", "Number", "Count", "On", "Off" }));

    EXPECT_THROW(reader->setIntValue("Count", 1), ERegistryException) << "a read-only object refuses writes";
    EXPECT_EQ(reader->getIntValue("Count", -1), 42);
}

// A failed open also closes the key that was open before, so a caller who ignores the false result
// does not go on working in the old key.
TEST(RegistryKey, OpenSubKeyWithoutCreateFailsAndLeavesNothingOpen)
{
    auto key = RegistryKey::CurrentUser(false);
    ASSERT_TRUE(key->openSubKey(kTellora, true));
    EXPECT_FALSE(key->openSubKey(kTellora + "\\Missing"));
    EXPECT_EQ(key->Name(), "") << "the key opened before was closed";
    EXPECT_FALSE(Registry::keyExists(Hive::CurrentUser, (kTellora + "\\Missing").toStdString()));

    // Backslashes at either end are dropped, as the name below shows.
    EXPECT_TRUE(key->openSubKey("\\" + kTellora + "\\Paths\\", true));
    EXPECT_EQ(key->Name(), kTellora + "\\Paths");
    EXPECT_TRUE(Registry::keyExists(Hive::CurrentUser, (kTellora + "\\Paths").toStdString()));
    key->close();
    EXPECT_EQ(key->Name(), "");

    // The machine hive is read-only: nothing can be created there.
    EXPECT_FALSE(RegistryKey::LocalMachine(false)->openSubKey(kTellora, true));
}

TEST(RegistryKey, SubKeyNamesAndGuardedDelete)
{
    const QString kTree = kTellora + "\\Tree";
    auto key = RegistryKey::CurrentUser(false);
    // One call creates each missing level of the path, so Old exists as well as Deep.
    ASSERT_TRUE(key->openSubKey(kTree + "\\Old\\Deep", true));
    key->setIntValue("x", 1);
    ASSERT_TRUE(key->openSubKey(kTree + "\\Keep", true));
    // Back to the parent, whose direct children are listed: Deep, one level further down, does not
    // appear.
    ASSERT_TRUE(key->openSubKey(kTree));
    QStringList names;
    key->getSubKeyNames(names);
    EXPECT_EQ(names, QStringList({ "Old", "Keep" }));

    // Nothing open and no name: the whole hive would go.
    key->close();
    // An empty name, one backslash and two backslashes all come down to no name at all.
    for (const QString& root : { QString(), QStringLiteral("\\"), QStringLiteral("\\\\") }) {
        try {
            key->deleteSubKeyTree(root);
            FAIL() << "deleting the whole tree was not refused";
        } catch (const Exception& ex) {
            EXPECT_EQ(ex.message(), "Error: Trying to delete the complete registry tree! Aborted");
        }
    }
    // The refusal comes before anything is deleted: even the deepest key is still there.
    EXPECT_TRUE(Registry::keyExists(Hive::CurrentUser, (kTree + "\\Old\\Deep").toStdString()));

    ASSERT_TRUE(key->openSubKey(kTree));
    // With Tree open the name is taken from that key, so Tree\Old goes with everything below it
    // and its neighbour Keep stays.
    key->deleteSubKeyTree("Old");
    EXPECT_FALSE(Registry::keyExists(Hive::CurrentUser, (kTree + "\\Old").toStdString()));
    EXPECT_TRUE(Registry::keyExists(Hive::CurrentUser, (kTree + "\\Keep").toStdString()));
    key->getSubKeyNames(names);
    EXPECT_EQ(names, QStringList({ "Keep" }));
}
