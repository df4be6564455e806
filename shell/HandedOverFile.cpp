// The part of the hand-over that the main window takes (InstanceHandOver.h); the single-instance
// guard itself is linked only by the main program (InstanceHandOver.cpp).
#include "shell/InstanceHandOver.h"

#include "common/AppProps.h"

namespace tellora {

QString InstanceHandOver::takeHandedOverFile()
{
    const QString file = AppProps::getFileToLaunch();
    AppProps::deleteProperty(AppProps::subKey(QStringLiteral("Paths")), QStringLiteral("FileToLaunch"));
    return file;
}

} // namespace tellora
