#pragma once

#include <gtest/gtest.h>

#include "testing/TestEnvironment.h"

namespace testing_support {

// The fixture of tests that read or write the registry: each test starts with the private
// environment variables as the test main set them and with no hives, so a test stands alone
// whether its program runs it by itself or after all the others in one process.
class FreshHivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnvironment::restoreVariables();
        TestEnvironment::clearHives();
    }
};

} // namespace testing_support
