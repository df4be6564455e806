#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "testing/TestEnvironment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Before the application object: Qt reads the XDG folders and the platform when it starts.
    testing_support::TestEnvironment::install();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    testing_support::TestEnvironment::uninstall();
    return result;
}
