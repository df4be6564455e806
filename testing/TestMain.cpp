/*
 * Runs the tests inside the private environment and returns their result once it is taken down.
 */
#include <gtest/gtest.h>

#include "testing/TestEnvironment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::TestEnvironment::install();
    const int result = RUN_ALL_TESTS();
    testing_support::TestEnvironment::uninstall();
    return result;
}
