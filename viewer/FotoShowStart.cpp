#include "viewer/TfoFotoShow2.h"

// The show the window starts with: a show file, or the photos of a picture's folder. The folder
// is read on a thread of its own: a folder on a share that stopped answering keeps neither the
// window from showing nor the program from ending; its photos come once it answers.

#include "common/ErrorHandler.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/SoundFiles.h"
#include "photos/FotoPlayList2.h"
#include "photos/FotoUtils.h"
#include "sounds/SoundAttachment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tellora {

namespace {

// How long the window waits for a folder before it shows without its photos: a local folder is
// read in a fraction of it, and the show is whole at once.
constexpr std::chrono::milliseconds kFolderWait { 1000 };

// A picture folder's reading, shared by the thread that reads it and the window that waits; shown
// once, by whichever of the two comes first.
struct FolderReading {
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    bool taken = false;
    std::optional<FotoUtils::PictureFolder> folder;
    QString failure;

    // The reading ended and no one took it yet: taken now.
    bool take()
    {
        const std::lock_guard lock(mutex);
        return ended && !std::exchange(taken, true);
    }
};

} // namespace

void TfoFotoShow2::openStartupFile(const QStringList& arguments)
{
    const IFileInfoPtr file = arguments.isEmpty() ? nullptr : FileInfo::create(arguments.first());
    IFotoPlayListPtr show;
    try {
        if (file && file->Extension().compare(u".zav", Qt::CaseInsensitive) == 0) {
            show = FotoPlayList2::create(file, false);
        } else {
            show = FotoPlayList2::create(nullptr, false);
            if (file)
                show->setXmlFile(nullptr);
        }
    } catch (const std::exception& e) {
        // A show that cannot be read leaves the viewer with an empty one.
        ErrorHandler::instance().error(e);
        show = FotoPlayList2::create(nullptr, false);
        show->setXmlFile(nullptr);
    }
    setPlayList(show);
    // A picture opens with its folder; anything else opens an empty show.
    if (file && file->Extension().compare(u".zav", Qt::CaseInsensitive) != 0 && isImageFile(file))
        openPictureFolder(file->FullName());
    refresh();
}

void TfoFotoShow2::openPictureFolder(const QString& picture)
{
    auto reading = std::make_shared<FolderReading>();
    QPointer<TfoFotoShow2> window(this);
    const auto show = [reading, picture, window] {
        if (!window || window->fDestroying || !reading->take())
            return;
        if (reading->folder)
            window->showPictureFolder(*reading->folder, picture);
        else
            ErrorHandler::instance().error(reading->failure);
    };
    // Detached: a thread waiting on a share that does not answer holds up nothing, not even the
    // program's end.
    std::thread([reading, picture, show] {
        std::optional<FotoUtils::PictureFolder> folder;
        QString failure;
        try {
            folder = FotoUtils::readPictureFolder(picture);
        } catch (const std::exception& e) {
            failure = Exception::messageOf(e);
        }
        {
            const std::lock_guard lock(reading->mutex);
            reading->folder = std::move(folder);
            reading->failure = failure;
            reading->ended = true;
        }
        reading->done.notify_all();
        QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
    }).detach();
    // Most folders answer at once: the show is whole as the window first shows.
    {
        std::unique_lock lock(reading->mutex);
        reading->done.wait_for(lock, kFolderWait, [&] { return reading->ended; });
    }
    show();
}

// The show holds the photos of the picture's folder, in name order, with that one selected.
void TfoFotoShow2::showPictureFolder(const FotoUtils::PictureFolder& folder, const QString& picture)
{
    if (!fPlayList)
        return;
    std::vector<IFileInfoPtr> photos;
    for (const QString& path : folder.photos)
        photos.push_back(FileInfo::create(path));
    fPlayList->addPhotosOfFolder(photos, folder.names, FileInfo::create(folder.showFile));
    const QString wanted = QFileInfo(picture).absoluteFilePath();
    for (int i = 0; i < fPlayList->Count(); ++i) {
        const ISoundTrackPtr item = fPlayList->getItem(i);
        const SoundAttachment* attachment = item ? item->getAttachment() : nullptr;
        const IFileInfoPtr photo = attachment ? attachment->getImage(0) : nullptr;
        if (photo && photo->FullName() == wanted)
            fPlayList->setSelectedIndex(i);
    }
    refresh();
}

} // namespace tellora
