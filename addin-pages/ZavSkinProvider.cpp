#include "addin-pages/ZavSkinProvider.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/ZipReader.h"
#include "shell/ZavSkin.h"

#include <QDir>
#include <algorithm>

namespace tellora {

namespace {

std::unique_ptr<ZavSkinProvider> gInstance;
const QString kDefaultSkinValue = QStringLiteral("DefaultSkin");
constexpr int kApplicationData = 26;

QString bracedUpper(const QUuid& id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

// The file of that name in folder, whatever the letter case of either.
IFileInfoPtr fileIgnoringCase(const IDirectoryInfoPtr& folder, const QString& name)
{
    if (!folder)
        return nullptr;
    const QDir dir(folder->FullName());
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return FileInfo::create(dir.filePath(entry));
    }
    return nullptr;
}

} // namespace

const QUuid& ZavSkinProvider::builtInSkinId()
{
    return ZavSkin::defaultSkinId();
}

const QUuid& ZavSkinProvider::largeFontsSkinId()
{
    static const QUuid id(QStringLiteral("{DE446A4E-E284-4BE6-B698-6DC7EF529C9A}"));
    return id;
}

ZavSkinProvider& ZavSkinProvider::getInstance()
{
    if (!gInstance)
        gInstance.reset(new ZavSkinProvider());
    return *gInstance;
}

void ZavSkinProvider::freeInstance()
{
    gInstance.reset();
}

ZavSkinProvider::ZavSkinProvider()
{
    const IDirectoryInfoPtr appData = SystemInfo::getSpecialFolder(kApplicationData);
    fSkinDir = DirectoryInfo::create(appData->FullName() + QStringLiteral("/Tellora/Skins"));
    QDir().mkpath(fSkinDir->FullName());
    fSkinCache = SystemInfo::getWorkingDir(QStringLiteral("Tellora\\skins"));

    // The configured default first; when its archive is missing or does not load, the built-in
    // skin under the configured GUID, so that sounds naming it still find it.
    const QUuid id = getDefaultSkinId();
    std::unique_ptr<ZavSkin> skin;
    if (const IFileInfoPtr file = findSkinFile(id))
        skin = loadSkinFile(id, file);
    if (!skin && id != builtInSkinId()) {
        if (const IFileInfoPtr builtIn = findSkinFile(builtInSkinId()))
            skin = loadSkinFile(id, builtIn);
    }
    if (!skin) {
        ErrorHandler::instance().fatal(
            translate("A required file is missing. Unable to find skin file. Please reinstall Tellora."));
        // The window still needs a skin to draw with: one with the system's colours.
        skin = std::make_unique<ZavSkin>(id);
    }
    fSkins.push_back(std::move(skin));
}

ZavSkinProvider::~ZavSkinProvider() = default;

QUuid ZavSkinProvider::getDefaultSkinId()
{
    const QUuid id(AppProps::getStringProperty(AppProps::rootKey(), kDefaultSkinValue).trimmed());
    return id.isNull() ? builtInSkinId() : id;
}

IFileInfoPtr ZavSkinProvider::pictureFile(const QString& folder, const QUuid& skinId) const
{
    return FileInfo::create(fSkinDir, folder + u'/' + bracedUpper(skinId) + QStringLiteral(".png"));
}

const QImage& ZavSkinProvider::getTeaserMenu()
{
    static const QImage teaser = [] {
        const IFileInfoPtr file = fileIgnoringCase(
            dataDirectory(QStringLiteral("images")), QStringLiteral("Teaser-MenuPage.png"));
        return file ? QImage(file->FullName()) : QImage();
    }();
    return teaser;
}

IFileInfoPtr ZavSkinProvider::findSkinFile(const QUuid& skinId) const
{
    const QString name = bracedUpper(skinId) + QStringLiteral(".zip");
    if (skinId == builtInSkinId())
        return fileIgnoringCase(dataDirectory(QStringLiteral("skins")), name);
    if (IFileInfoPtr file = fileIgnoringCase(fSkinDir, name))
        return file;
    return fileIgnoringCase(fSkinCache, name);
}

std::unique_ptr<ZavSkin> ZavSkinProvider::loadSkinFile(const QUuid& skinId, const IFileInfoPtr& file)
{
    auto skin = std::make_unique<ZavSkin>(skinId);
    try {
        skin->loadFromZip(ZipReader(file->FullName()));
        return skin;
    } catch (const std::exception&) {
        // A spoilt download goes, so that it can be fetched again; the installation's own
        // archive stays whatever happened to it.
        const IFileInfoPtr installed = findSkinFile(builtInSkinId());
        if (!(installed && installed->equals(file)))
            QFile::remove(file->FullName());
        return nullptr;
    }
}

bool ZavSkinProvider::firstAlertOf(const ZavSkin& skin)
{
    if (std::find(fAlertsShown.begin(), fAlertsShown.end(), &skin) != fAlertsShown.end())
        return false;
    fAlertsShown.push_back(&skin);
    return true;
}

ZavSkin& ZavSkinProvider::getDefaultSkin()
{
    return *fSkins.front();
}

ZavSkin* ZavSkinProvider::requestSkin(const QUuid& skinId)
{
    if (skinId.isNull())
        return fSkins.front().get();
    for (const auto& skin : fSkins) {
        if (skin->SkinId() == skinId)
            return skin.get();
    }
    const IFileInfoPtr file = findSkinFile(skinId);
    if (!file)
        return nullptr;
    std::unique_ptr<ZavSkin> loaded = loadSkinFile(skinId, file);
    if (!loaded)
        return nullptr;
    fSkins.push_back(std::move(loaded));
    return fSkins.back().get();
}

void ZavSkinProvider::moveToFront(ZavSkin* skin)
{
    const auto it = std::find_if(fSkins.begin(), fSkins.end(),
        [skin](const std::unique_ptr<ZavSkin>& item) { return item.get() == skin; });
    if (it == fSkins.end() || it == fSkins.begin())
        return;
    // The chosen skin first, the former first second, the others as they were.
    std::unique_ptr<ZavSkin> chosen = std::move(*it);
    fSkins.erase(it);
    std::unique_ptr<ZavSkin> former = std::move(fSkins.front());
    fSkins.erase(fSkins.begin());
    fSkins.insert(fSkins.begin(), std::move(former));
    fSkins.insert(fSkins.begin(), std::move(chosen));
}

void ZavSkinProvider::setDefaultSkin(ZavSkin* value)
{
    if (!value || value->SkinId() == fSkins.front()->SkinId())
        return;
    AppProps::setStringProperty(AppProps::rootKey(), kDefaultSkinValue, bracedUpper(value->SkinId()));
    moveToFront(value);
}

ZavSkin& ZavSkinProvider::clearDefaultSkin()
{
    AppProps::setStringProperty(AppProps::rootKey(), kDefaultSkinValue, bracedUpper(builtInSkinId()));
    if (ZavSkin* builtIn = requestSkin(builtInSkinId()))
        moveToFront(builtIn);
    return *fSkins.front();
}

ZavSkin* ZavSkinProvider::toggleDefaultSkin(ZavSkin* currentSkin)
{
    if (currentSkin && currentSkin->SkinId() == fSkins.front()->SkinId()) {
        AppProps::setStringProperty(AppProps::rootKey(), kDefaultSkinValue, bracedUpper(builtInSkinId()));
        return nullptr;
    }
    setDefaultSkin(currentSkin);
    return currentSkin;
}

} // namespace tellora
