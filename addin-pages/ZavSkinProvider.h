#pragma once

#include "addin-pages/AddinPagesExport.h"
#include "common/IDirectoryInfo.h"
#include "common/IFileInfo.h"

#include <QImage>
#include <QUuid>
#include <memory>
#include <vector>

namespace tellora {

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
    // no archive of it is at hand (downloads are not made here).
    ZavSkin* requestSkin(const QUuid& skinId);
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

    // The picture "{GUID}.png" of a skin in the subfolder folder ("thumbs", "preview") of the
    // skin folder, whether it exists or not.
    IFileInfoPtr pictureFile(const QString& folder, const QUuid& skinId) const;

    // The menu page's teaser, "images/Teaser-MenuPage.png" of the installation, read on first
    // use; a null picture when it is missing or does not read.
    static const QImage& getTeaserMenu();

    // The archive of a skin: the built-in one only in the installation; others in the skin folder,
    // then in the cache. None when there is no such file.
    IFileInfoPtr findSkinFile(const QUuid& skinId) const;

private:
    ZavSkinProvider();
    // The skin read from file, or none when it does not load; a downloaded archive that does not
    // load is deleted, the installation's built-in archive never.
    std::unique_ptr<ZavSkin> loadSkinFile(const QUuid& skinId, const IFileInfoPtr& file);
    void moveToFront(ZavSkin* skin);

    IDirectoryInfoPtr fSkinDir;
    IDirectoryInfoPtr fSkinCache;
    std::vector<std::unique_ptr<ZavSkin>> fSkins;
    // The skins whose alert has been shown; they live as long as the provider.
    std::vector<const ZavSkin*> fAlertsShown;
};

} // namespace tellora
