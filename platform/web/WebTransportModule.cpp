// Loads the network module (WebTransport.h) on first use.
#include "platform/loader/LazyLibrary.h"
#include "platform/web/WebTransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace platform::web {

namespace {

constexpr const char* kModuleName = "The network module";
constexpr const char* kModuleServes = "loads web pages and sends recordings to web services";

std::mutex gModuleMutex;

QString& moduleOverride()
{
    static QString path;
    return path;
}

// The module beside the library (or program) this code is linked into: the suite's libraries sit
// in lib/, test programs in tests/ beside it.
std::string installedModule()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&installedModule), &info) == 0 || !info.dli_fname)
        return kNetworkModule;
    const QDir here = QFileInfo(QFile::decodeName(info.dli_fname)).absoluteDir();
    const QString beside = here.filePath(QLatin1String(kNetworkModule));
    const QString inLib = QDir::cleanPath(
        here.filePath(QStringLiteral("../lib/")) + QLatin1Char('/') + QLatin1String(kNetworkModule));
    return QFile::encodeName(QFileInfo::exists(beside) || !QFileInfo::exists(inLib) ? beside : inLib)
        .toStdString();
}

// The function `function` of the module, loading it first. Throws loader::LibraryMissing.
void* moduleFunction(const char* function)
{
    const std::lock_guard lock(gModuleMutex);
    const std::string path
        = moduleOverride().isEmpty() ? installedModule() : QFile::encodeName(moduleOverride()).toStdString();
    // Never closed: the transport's objects and the network library's threads live on.
    static std::map<std::string, void*> handles;
    void*& handle = handles[path];
    if (!handle)
        handle = loader::openLibrary(path.c_str(), kModuleName, kModuleServes);
    return loader::findFunction(handle, path.c_str(), kModuleName, function);
}

} // namespace

std::unique_ptr<WebTransport> createWebTransport()
{
    const auto create = reinterpret_cast<CreateWebTransport>(moduleFunction(kCreateWebTransport));
    return std::unique_ptr<WebTransport>(create());
}

Reachability networkReachability(bool loadBackend)
{
    NetworkReachability reachability = nullptr;
    try {
        reachability = reinterpret_cast<NetworkReachability>(moduleFunction(kNetworkReachability));
    } catch (const loader::LibraryMissing&) {
        return Reachability::Unknown;
    }
    switch (reachability(loadBackend)) {
    case 0:
        return Reachability::Disconnected;
    case 1:
        return Reachability::Connected;
    default:
        return Reachability::Unknown;
    }
}

void setNetworkModule(const QString& path)
{
    const std::lock_guard lock(gModuleMutex);
    moduleOverride() = path;
}

} // namespace platform::web
