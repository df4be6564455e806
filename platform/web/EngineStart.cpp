/*
 * Settles through the process environment whether the browser engine starts without its sandbox.
 * The query reads the same variables that the preparation may set, so for root its answer depends
 * on prepareEngineStart() having run.
 */
#include "platform/web/EngineStart.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <unistd.h>

namespace platform::web {

namespace {

// What QtWebEngine reads when its engine starts.
constexpr char kDisableSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr char kEngineFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

bool toldNoSandbox()
{
    // A value that is no integer counts as 0, and the flag must stand as a word of its own between
    // blanks.
    return qEnvironmentVariableIntValue(kDisableSandbox) != 0
        || qgetenv(kEngineFlags).split(' ').contains(QByteArrayLiteral("--no-sandbox"));
}

} // namespace

void prepareEngineStart()
{
    if (::geteuid() == 0 && !toldNoSandbox())
        qputenv(kDisableSandbox, "1");
}

bool engineStartsWithoutSandbox()
{
    return toldNoSandbox();
}

} // namespace platform::web
