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

} // namespace

// A picture folder's reading, shared by the thread that reads it and the window that waits; shown
// once, by whichever of the two comes first.
struct TfoFotoShow2::FolderReading {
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
    // A picture opens with its folder; anything else opens an empty show.
    if (file && file->Extension().compare(u".zav", Qt::CaseInsensitive) != 0 && isImageFile(file))
        openPictureFolder(*show, file->FullName());
    setPlayList(show);
    refresh();
}

void TfoFotoShow2::openPictureFolder(IFotoPlayList& show, const QString& picture)
{
    auto reading = std::make_shared<FolderReading>();
    // Detached: a thread waiting on a share that does not answer holds up nothing, not even the
    // program's end. A folder that answers late fills the show the window shows by then.
    QPointer<TfoFotoShow2> window(this);
    std::thread([reading, picture, window] {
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
        QMetaObject::invokeMethod(
            qApp,
            [reading, picture, window] {
                if (!window || window->fDestroying || !window->fPlayList || !reading->take())
                    return;
                window->showPictureFolder(*window->fPlayList, *reading, picture);
                window->refresh();
            },
            Qt::QueuedConnection);
    }).detach();
    // Most folders answer at once: the show is whole as the window first shows.
    {
        std::unique_lock lock(reading->mutex);
        reading->done.wait_for(lock, kFolderWait, [&] { return reading->ended; });
    }
    if (reading->take())
        showPictureFolder(show, *reading, picture);
}

// The show holds the photos of the picture's folder, in name order, with that one selected.
void TfoFotoShow2::showPictureFolder(
    IFotoPlayList& show, const FolderReading& reading, const QString& picture)
{
    if (!reading.folder) {
        ErrorHandler::instance().error(reading.failure);
        return;
    }
    std::vector<IFileInfoPtr> photos;
    for (const QString& path : reading.folder->photos)
        photos.push_back(FileInfo::create(path));
    show.addPhotosOfFolder(photos, reading.folder->names, FileInfo::create(reading.folder->showFile));
    const QString wanted = QFileInfo(picture).absoluteFilePath();
    for (int i = 0; i < show.Count(); ++i) {
        const ISoundTrackPtr item = show.getItem(i);
        const SoundAttachment* attachment = item ? item->getAttachment() : nullptr;
        const IFileInfoPtr photo = attachment ? attachment->getImage(0) : nullptr;
        if (photo && photo->FullName() == wanted)
            show.setSelectedIndex(i);
    }
}

} // namespace tellora
