#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testing_support {

// The browser engine's switches for tests: no GPU (the virtual X screen has none), its shared
// memory in the temporary folder rather than /dev/shm (a container's is 64 MB, and a dozen engines
// of parallel test programs share it) and, when the tests run as root, no sandbox (the engine
// refuses to start one for root). The engine reads them when it starts, at the first page, so a
// fixture calls this in SetUp.
inline void prepareWebEngine()
{
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage --no-sandbox");
    } else {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    }
}

// Pages need a real screen: web tests run on the virtual X screen (QT_QPA_PLATFORM=xcb under
// xvfb-run, as test.sh runs ctest).
inline bool onXScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace testing_support
