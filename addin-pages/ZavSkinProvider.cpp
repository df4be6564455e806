#include "addin-pages/ZavSkinProvider.h"

#include "addin-pages/BuiltInSkin.h"
#include "addin-pages/HtmlWriter.h"
#include "addin-pages/SkinBrowserRules.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/ProgramFolders.h"
#include "common/ServiceAddresses.h"
#include "common/SystemInfo.h"
#include "common/Translation.h"
#include "common/WindowMessageEvent.h"
#include "common/ZipReader.h"
#include "common/ZipWriter.h"
#include "platform/net/WebAddress.h"
#include "shell/TFoDownloadProgress.h"
#include "shell/WebLoader.h"
#include "shell/ZavSkin.h"
#include "sounds/CurrentZavForm.h"
#include "sounds/IZavForm.h"
#include "sounds/TCoVoiceRecorder.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QWidget>
#include <algorithm>

namespace tellora {

namespace {

std::unique_ptr<ZavSkinProvider> gInstance;
std::mutex gLastRequestedLock;
QUuid gLastRequestedSkinId;
const QString kSkinListPage = QStringLiteral("skinlist.html");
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
        // The window still needs a skin to draw with: the built-in one, drawn afresh.
        skin = drawnBuiltInSkin(id);
    }
    fSkins.push_back(std::move(skin));
}

ZavSkinProvider::~ZavSkinProvider()
{
    // The download's thread reports to this provider: it ends before the provider goes.
    delete fLoader.data();
}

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
    if (IFileInfoPtr file = fileIgnoringCase(fSkinCache, name))
        return file;
    // The large-fonts skin comes with the installation, beside the built-in one.
    if (skinId == largeFontsSkinId())
        return fileIgnoringCase(dataDirectory(QStringLiteral("skins")), name);
    return nullptr;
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

std::unique_ptr<ZavSkin> ZavSkinProvider::drawnBuiltInSkin(const QUuid& skinId) const
{
    auto skin = std::make_unique<ZavSkin>(skinId);
    try {
        // The skin reads only archives: one in the working folder, gone once it has been read.
        QDir().mkpath(fSkinCache->FullName());
        QTemporaryFile archive(fSkinCache->FullName() + QStringLiteral("/built-in-XXXXXX.zip"));
        if (!archive.open())
            throw EInOutError(archive.errorString());
        archive.close();
        ZipWriter writer(archive.fileName());
        for (const built_in_skin::Entry& entry : built_in_skin::entries())
            writer.add(QString::fromLatin1(entry.name), entry.data);
        writer.close();
        skin->loadFromZip(ZipReader(archive.fileName()));
    } catch (const std::exception&) {
        // Nothing left to draw with but the colours a skin starts with.
        skin = std::make_unique<ZavSkin>(skinId);
    }
    return skin;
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

ZavSkin* ZavSkinProvider::requestSkin(const QUuid& skinId, QWidget* form)
{
    if (skinId.isNull())
        return fSkins.front().get();
    for (const auto& skin : fSkins) {
        if (skin->SkinId() == skinId)
            return skin.get();
    }
    const IFileInfoPtr file = findSkinFile(skinId);
    if (!file) {
        if (form)
            loadFromWeb(skinId);
        return nullptr;
    }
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

QUuid ZavSkinProvider::lastRequestedSkinId()
{
    const std::lock_guard lock(gLastRequestedLock);
    return gLastRequestedSkinId;
}

bool ZavSkinProvider::isDownloading() const
{
    const std::lock_guard lock(fCritical);
    return !fDownloadingSkin.isNull();
}

bool ZavSkinProvider::isBlacklisted(const QUuid& skinId) const
{
    const std::lock_guard lock(fCritical);
    return std::find(fBlackList.begin(), fBlackList.end(), skinId) != fBlackList.end();
}

ZavSkinProvider::Fetch ZavSkinProvider::fetchState(const QUuid& skinId) const
{
    const std::lock_guard lock(fCritical);
    if (!skinId.isNull() && fDownloadingSkin == skinId)
        return Fetch::Running;
    if (std::find(fWaitingSkins.begin(), fWaitingSkins.end(), skinId) != fWaitingSkins.end())
        return Fetch::Waiting;
    if (std::find(fBlackList.begin(), fBlackList.end(), skinId) != fBlackList.end())
        return Fetch::Failed;
    return Fetch::None;
}

ZavSkinProvider::FetchFailure ZavSkinProvider::fetchFailure(const QUuid& skinId) const
{
    const std::lock_guard lock(fCritical);
    for (const auto& [id, failure] : fFailures) {
        if (id == skinId)
            return failure;
    }
    return {};
}

void ZavSkinProvider::noteFailure(const QUuid& skinId, FetchFailure failure)
{
    const std::lock_guard lock(fCritical);
    std::erase_if(fFailures, [&skinId](const auto& noted) { return noted.first == skinId; });
    fFailures.emplace_back(skinId, std::move(failure));
}

QUuid ZavSkinProvider::skinOfDownload(std::intptr_t number) const
{
    for (const auto& [downloadNumber, skinId] : fDownloadNumbers) {
        if (downloadNumber == number)
            return skinId;
    }
    return {};
}

void ZavSkinProvider::loadFromWeb(const QUuid& skinId)
{
    if (skinId.isNull())
        return;
    {
        const std::lock_guard lock(fCritical);
        if (fDownloadingSkin == skinId
            || std::find(fBlackList.begin(), fBlackList.end(), skinId) != fBlackList.end()
            || std::find(fWaitingSkins.begin(), fWaitingSkins.end(), skinId) != fWaitingSkins.end())
            return;
        // One at a time: the skin comes once the running download has ended.
        if (!fDownloadingSkin.isNull()) {
            fWaitingSkins.push_back(skinId);
            return;
        }
        fDownloadingSkin = skinId;
    }
    if (!startDownload(skinId)) {
        const std::lock_guard lock(fCritical);
        fDownloadingSkin = QUuid();
    }
}

bool ZavSkinProvider::startDownload(const QUuid& skinId)
{
    {
        const std::lock_guard lock(gLastRequestedLock);
        gLastRequestedSkinId = skinId;
    }
    // The window learns which skin an ended download brought by its number.
    const std::intptr_t number = ++fLastDownloadNumber;
    fDownloadNumbers.emplace_back(number, skinId);
    if (fDownloadNumbers.size() > 16)
        fDownloadNumbers.erase(fDownloadNumbers.begin());
    try {
        const QString target = fSkinDir->FullName() + u'/' + skinId.toString(QUuid::WithBraces).toLower()
            + QStringLiteral(".zip");
        auto* loader = new WebLoader(archiveAddress(skinId).toString(QUrl::FullyEncoded), target);
        TDownLoadURLEx* download = loader->Loader();
        download->setMaximumSize(kMaxArchiveBytes);
        download->setAddressCheck([server = ServiceAddresses::skinServer()](const QUrl& address) {
            return platform::net::sameServer(address, server);
        });
        // Only an archive of the skin that loads takes the place of the skin's file.
        download->setContentCheck([this, skinId](const QString& file) {
            // A machine without the zip library can read no archive: that is not the archive's fault.
            if (const QString missing = ZipReader::libraryMissing(); !missing.isEmpty()) {
                noteFailure(skinId, { FetchFailure::Kind::NoUnpacker, missing });
                return false;
            }
            try {
                ZavSkin(skinId).loadFromZip(ZipReader(file));
                return true;
            } catch (const std::exception&) {
                noteFailure(skinId, { FetchFailure::Kind::Unreadable, {} });
                return false;
            }
        });
        // Runs on the download's thread when the download fails or cannot start.
        download->setOnDownloadAborted([this](QObject*) { skinDownloadAborted(); });
        loader->setOnTerminate([this, skinId, number](QObject*) { skinDownloadEnded(skinId, number); });
        loader->setFreeOnTerminate(true);
        fLoader = loader;
        loader->start();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QUrl ZavSkinProvider::archiveAddress(const QUuid& skinId)
{
    return ServiceAddresses::skinServerPage(
        QStringLiteral("archive/") + skinId.toString(QUuid::WithBraces).toLower() + QStringLiteral(".zip"));
}

void ZavSkinProvider::skinDownloadAborted()
{
    const std::lock_guard lock(fCritical);
    QFile::remove(fSkinDir->FullName() + u'/' + kSkinListPage);
    fBlackList.push_back(fDownloadingSkin);
    fDownloadingSkin = QUuid();
}

void ZavSkinProvider::skinDownloadEnded(const QUuid& skinId, std::intptr_t number)
{
    {
        // A completed download leaves the mark idle too, so that the next missing skin can come.
        const std::lock_guard lock(fCritical);
        if (fDownloadingSkin == skinId)
            fDownloadingSkin = QUuid();
    }
    // The window takes the skin, or learns that it will not come.
    const bool arrived = !isBlacklisted(skinId) && findSkinFile(skinId);
    if (const std::shared_ptr<IZavForm> form = getCurrentZavForm())
        postWindowMessage(form->getForm(), WM_SKIN_DOWNLOAD_COMPLETE, arrived ? 1 : 0, number);
    // The next skin asked for meanwhile, unless it came another way.
    for (;;) {
        QUuid next;
        {
            const std::lock_guard lock(fCritical);
            if (!fDownloadingSkin.isNull() || fWaitingSkins.empty())
                return;
            next = fWaitingSkins.front();
            fWaitingSkins.erase(fWaitingSkins.begin());
            if (findSkinFile(next))
                continue;
            fDownloadingSkin = next;
        }
        if (startDownload(next))
            return;
        const std::lock_guard lock(fCritical);
        fDownloadingSkin = QUuid();
    }
}

bool ZavSkinProvider::deleteSkinFiles(const QString& skinId)
{
    // Only a braced GUID: the text names files, and nothing else may be named through it.
    const QUuid id(skinId);
    if (id.isNull() || skinId.size() != 38 || !skinId.startsWith(u'{'))
        return false;
    const QString folder = fSkinDir->FullName() + u'/';
    QFile::remove(folder + kSkinListPage);
    QFile::remove(folder + skinId + QStringLiteral(".zip"));
    QFile::remove(folder + QStringLiteral("thumbs/") + skinId + QStringLiteral(".png"));
    return true;
}

void ZavSkinProvider::addActiveSkinNames(QStringList& list) const
{
    for (const auto& skin : fSkins)
        list << skin->getTitle();
}

QString ZavSkinProvider::buildSkinPage(bool force)
{
    const QString path = fSkinDir->FullName() + u'/' + kSkinListPage;
    const QString address = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    if (!force && QFileInfo::exists(path))
        return address;

    const bool withCursor = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (withCursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorBack {
        bool active;
        ~CursorBack()
        {
            if (active)
                QGuiApplication::restoreOverrideCursor();
        }
    } cursorBack { withCursor };

    HtmlWriter page(translate("Select a skin"));
    page.setLeftMenuType(TLeftMenuType::lmSkin);
    page.header();
    page.Add(QStringLiteral("<div id=\"container\"><div class=\"main\"><div class=\"section\">"));
    page.Add(
        QStringLiteral("<h2>") + HtmlWriter::html(translate("Favorite skins")) + QStringLiteral("</h2>"));
    page.Add(QStringLiteral("<div class=\"dominolist\">"));
    const QString thumbs = fSkinDir->FullName() + QStringLiteral("/thumbs");
    QDir().mkpath(thumbs);
    const IDirectoryInfoPtr thumbsDir = DirectoryInfo::create(thumbs);
    // The summaries point at the catalogue site the settings name.
    const QString showSkin = ServiceAddresses::productPage(QStringLiteral("showskin.php?skinid=")).toString();
    const auto summary = [&](const IFileInfoPtr& file) {
        QString line = ZavSkin::buildHtmlSummary(file, thumbsDir);
        line.replace(TCoVoiceRecorder::skinPagePrefix(), showSkin);
        if (!line.isEmpty())
            page.Add(line);
    };
    if (const IFileInfoPtr builtIn = findSkinFile(builtInSkinId()))
        summary(builtIn);
    QStringList archives = QDir(fSkinDir->FullName()).entryList({ QStringLiteral("*.zip") }, QDir::Files);
    std::sort(archives.begin(), archives.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : archives)
        summary(FileInfo::create(fSkinDir->FullName() + u'/' + name));
    page.Add(QStringLiteral("</div></div></div><div class=\"mainBottom\"></div>"));
    page.footer();
    page.saveToFile(path);
    return address;
}

} // namespace tellora
