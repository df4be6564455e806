#include "sounds/DirectorySoundStore.h"

#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/Translation.h"
#include "sounds/IHeaderEditor.h"

namespace tellora {

DirectorySoundStore::DirectorySoundStore(bool keepFileNames)
    : fKeepFilenames(keepFileNames)
{
}

IFileInfoPtr DirectorySoundStore::nextFreeName(const IFileInfoPtr& wanted, const IFileInfoPtr& current)
{
    const QString ext = wanted->Extension();
    const QString name = wanted->Name();
    const QString prefix = name.left(name.size() - ext.size());
    const IDirectoryInfoPtr dir = wanted->Directory();
    IFileInfoPtr candidate = wanted;
    for (int n = 1; candidate->Exists() && !candidate->equals(current); ++n)
        candidate = FileInfo::create(dir, prefix + QString::number(n) + ext);
    return candidate;
}

void DirectorySoundStore::saveHeader(const ISoundTrackPtr& sound, bool)
{
    if (!isWritable(sound)) {
        reportUnwritable(sound);
        return;
    }
    try {
        const IFileInfoPtr current = sound->getClassification();
        IFileInfoPtr target = current;
        if (!fKeepFilenames && !sound->getTitle().isEmpty()) {
            target = fileNameFor(sound, current->Directory());
            if (!target->equals(current))
                target = nextFreeName(target, current);
        }
        sound->getHeaderEditor()->writeHeaderInfo(sound, target);
        afterHeaderSaved(sound);
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(translate("Error saving header"), ex);
    }
}

QString DirectorySoundStore::lockedWarning() const
{
    return translate("Error saving header") + QStringLiteral("\r\n")
        + QStringLiteral("If you just listened to this sound track, then please retry your action before playing the "
                         "soundtrack (On some computers playback keeps the soundtrack file blocked until the next "
                         "sound track is selected).");
}

} // namespace tellora
