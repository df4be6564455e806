#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/TestEnvironment.h"

using testing_support::TestEnvironment;

TEST(TestEnvironment, EveryUserFolderPointsIntoThePrivateRoot)
{
    const std::string root = TestEnvironment::root().string();
    ASSERT_FALSE(root.empty());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "TMPDIR"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(std::string(value).rfind(root, 0), 0u) << name << "=" << value;
        EXPECT_TRUE(std::filesystem::is_directory(value)) << name;
    }
}
