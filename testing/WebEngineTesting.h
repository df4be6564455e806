#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testing_support {

// The browser engine's switches for tests: no GPU (the virtual X screen has none) and, when the
// tests run as root, no sandbox (the engine refuses to start one for root). The engine reads them
// when it starts, at the first page, so a fixture calls this in SetUp.
inline void prepareWebEngine()
{
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    } else {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
}

// Pages need a real screen: web tests run on the virtual X screen (QT_QPA_PLATFORM=xcb under
// xvfb-run, as test.sh runs ctest).
inline bool onXScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace testing_support
