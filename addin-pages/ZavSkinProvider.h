#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/IDirectoryInfo.h"
#include "common/IFileInfo.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QWidget;

namespace tellora {

class WebLoader;
class ZavSkin;

// The process's keeper of the skins the recorder window shows. A skin is found by its GUID as
// "{GUID}.zip" in the user's skin folder ("Tellora/Skins" under the application-data folder), else
// in the working folder's "skins" cache; the built-in skin only in the installation's "skins"
// folder. Archive names are matched ignoring case (downloads are written in lower case). Loaded
// skins stay for the life of the provider; the first is the default skin, whose GUID the user's
// settings keep as "DefaultSkin". Main thread only.
class TELLORA_ADDIN_PAGES_EXPORT ZavSkinProvider {
public:
    // The skin every installation carries, and the one large fonts choose.
    static const QUuid& builtInSkinId();
    static const QUuid& largeFontsSkinId();

    // Made on first use: loads the default skin, falling back to the built-in one when the
    // default's archive is missing or does not load. When no archive loads at all, one fatal
    // message is reported and the provider holds a plain skin, so callers always get a skin.
    static ZavSkinProvider& getInstance();
    // Drops the provider; the next getInstance reads the settings and the folders anew.
    static void freeInstance();

    ~ZavSkinProvider();
    ZavSkinProvider(const ZavSkinProvider&) = delete;
    ZavSkinProvider& operator=(const ZavSkinProvider&) = delete;

    IDirectoryInfoPtr SkinDir() const { return fSkinDir; }
    IDirectoryInfoPtr SkinCache() const { return fSkinCache; }

    // The first skin; never none.
    ZavSkin& getDefaultSkin();
    // The stored "DefaultSkin"; the built-in GUID when it is empty or no GUID.
    static QUuid getDefaultSkinId();
    // The skin with that GUID, loaded when needed; the default skin for the null GUID; none when
    // no archive of it is at hand, and then, when a window asks (form), its download starts.
    ZavSkin* requestSkin(const QUuid& skinId, QWidget* form = nullptr);
    // The skin becomes the first and its GUID the stored default; nothing when it already is.
    void setDefaultSkin(ZavSkin* value);
    // The built-in skin becomes the default (stored and first when it loads); the first skin.
    ZavSkin& clearDefaultSkin();
    // The current default: the built-in GUID is stored and none answered (the order stays until
    // the next start). Another skin: it becomes the default and is answered.
    ZavSkin* toggleDefaultSkin(ZavSkin* currentSkin);
    int count() const { return int(fSkins.size()); }
    // True the first time it is asked for a skin: a skin's alert page opens once per loaded skin.
    bool firstAlertOf(const ZavSkin& skin);

    // Downloads the skin's archive from the skin server ("archive/{guid}.zip") into the skin
    // folder, one download at a time: a skin asked for while another downloads waits its turn and
    // comes after it (each once); nothing when an earlier download of that skin failed (it is not
    // tried again in this process). Only the skin server is asked, also by a redirect; an answer
    // larger than kMaxArchiveBytes, one that is no archive of a skin that loads, or one that has
    // not ended by the download's deadline, is a failed download and stores nothing. When the
    // download ends, well or not, the current host window gets WM_SKIN_DOWNLOAD_COMPLETE, its
    // WParam 1 when the skin arrived and 0 when it did not, its LParam the download's number
    // (skinOfDownload); a failed one also deletes "skinlist.html", so the list is written anew
    // without it. Then the next waiting skin's download starts.
    void loadFromWeb(const QUuid& skinId);
    // Where a skin is on its way from the skin server.
    enum class Fetch {
        None, // not asked for
        Running, // downloading now
        Waiting, // downloading after the running one
        Failed, // its download failed: it is not asked for again
    };
    Fetch fetchState(const QUuid& skinId) const;
    // Why a skin's download failed: the words a user is told differ.
    struct FetchFailure {
        enum class Kind {
            NotFetched, // nothing usable came from the server (or none is known yet)
            Unreadable, // an answer came whole but is no archive of a skin that loads
            NoUnpacker, // an answer came whole, but the library that unpacks archives is missing
        };
        Kind kind = Kind::NotFetched;
        QString detail; // for NoUnpacker: the missing library's own words
    };
    FetchFailure fetchFailure(const QUuid& skinId) const;
    // The skin a download of that number (a WM_SKIN_DOWNLOAD_COMPLETE's LParam) fetched; the null
    // GUID for one long gone.
    QUuid skinOfDownload(std::intptr_t number) const;
    // Where loadFromWeb fetches a skin's archive.
    static QUrl archiveAddress(const QUuid& skinId);
    // No skin needs more: its pictures are a few hundred kilobytes.
    static constexpr qint64 kMaxArchiveBytes = 16 * 1024 * 1024;
    // The skin last asked for from the skin server.
    static QUuid lastRequestedSkinId();
    bool isDownloading() const;
    bool isBlacklisted(const QUuid& skinId) const;
    // Deletes "skinlist.html", skinId + ".zip" and "thumbs/" + skinId + ".png" in the skin folder;
    // skinId is the braced GUID as the file names carry it. Any other text deletes nothing (false),
    // so no name can reach outside the folder. A loaded skin stays loaded.
    bool deleteSkinFiles(const QString& skinId);
    // Appends the title of every loaded skin, in list order.
    void addActiveSkinNames(QStringList& list) const;
    // The address "file://" of "skinlist.html" in the skin folder, written first when force or
    // when it does not exist: the built-in skin, then every archive of the skin folder by name.
    QString buildSkinPage(bool force);

    // The picture "{GUID}.png" of a skin in the subfolder folder ("thumbs", "preview") of the
    // skin folder, whether it exists or not.
    IFileInfoPtr pictureFile(const QString& folder, const QUuid& skinId) const;

    // The menu page's teaser, "images/Teaser-MenuPage.png" of the installation, read on first
    // use; a null picture when it is missing or does not read.
    static const QImage& getTeaserMenu();

    // The archive of a skin: the built-in one only in the installation; others in the skin folder,
    // then in the cache, and the large-fonts skin last in the installation, which carries it beside
    // the built-in one. None when there is no such file.
    IFileInfoPtr findSkinFile(const QUuid& skinId) const;

private:
    ZavSkinProvider();
    // The skin read from file, or none when it does not load; a downloaded archive that does not
    // load is deleted, the installation's built-in archive never.
    std::unique_ptr<ZavSkin> loadSkinFile(const QUuid& skinId, const IFileInfoPtr& file);
    // The built-in skin under skinId for an installation that lost its archive.
    std::unique_ptr<ZavSkin> drawnBuiltInSkin(const QUuid& skinId) const;
    void moveToFront(ZavSkin* skin);

    // Starts the download of skinId (the mark set already); false when it cannot start.
    bool startDownload(const QUuid& skinId);
    void skinDownloadAborted();
    // Runs on the download's thread.
    void noteFailure(const QUuid& skinId, FetchFailure failure);
    void skinDownloadEnded(const QUuid& skinId, std::intptr_t number);

    IDirectoryInfoPtr fSkinDir;
    IDirectoryInfoPtr fSkinCache;
    std::vector<std::unique_ptr<ZavSkin>> fSkins;
    // The skins whose alert has been shown; they live as long as the provider.
    std::vector<const ZavSkin*> fAlertsShown;
    // Guards the download mark, the blacklist and the failures, which the download's thread changes when it
    // fails.
    mutable std::mutex fCritical;
    QUuid fDownloadingSkin;
    // The skins asked for while one downloads, in turn.
    std::vector<QUuid> fWaitingSkins;
    std::vector<QUuid> fBlackList;
    // Why a download failed, for those whose answer came whole but could not be used.
    std::vector<std::pair<QUuid, FetchFailure>> fFailures;
    // The numbers of the latest downloads with their skins, the newest last.
    std::vector<std::pair<std::intptr_t, QUuid>> fDownloadNumbers;
    std::intptr_t fLastDownloadNumber = 0;
    // The download running, stopped and waited for before the provider goes.
    QPointer<WebLoader> fLoader;
};

} // namespace tellora
