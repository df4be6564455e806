#include "fuzz/QtApplication.h"

#include <QGuiApplication>

#include <cstdlib>

namespace tellora::fuzz {

void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "tellora-fuzz";
    static char* argv[] = { name, nullptr };
    // Lives to the end of the process, as the readers' fonts and pictures may.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

} // namespace tellora::fuzz
