/*
 * Keeps the ordered pictures of a sound, works out when each is shown, and writes shrunk JPEG
 * copies for sending. A picture may have a fixed position; calculateShowTimings derives the show
 * position of every entry from these, and getShowImageDuration reads the stored results, so the
 * timings must be calculated again after the list or a position changes. The packing methods leave
 * the source pictures in the list and create temporary files, which are deleted if making them
 * fails and otherwise left to the caller.
 */
#include "sounds/SoundImageAttachment.h"

#include "common/EListError.h"
#include "common/Exception.h"
#include "common/ImageShrinker.h"
#include "common/SystemInfo.h"
#include "common/ZipWriter.h"

#include <QBuffer>
#include <QSet>

namespace tellora {

namespace {

const QString kEmailDir = QStringLiteral("Tellora\\Email");

bool isJpegExtension(const QString& extension)
{
    return extension.compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0
        || extension.compare(QLatin1String(".jpeg"), Qt::CaseInsensitive) == 0;
}

QString stemOf(const IFileInfoPtr& picture)
{
    // Counts on the extension including its dot: "photo.jpeg" has 10 characters, less 5 leaves
    // "photo".
    const QString name = picture->Name();
    return name.left(name.size() - picture->Extension().size());
}

} // namespace

// The caller passes the count, so that insertImage can allow one index more than the methods that
// need an existing entry.
void SoundImageAttachment::checkIndex(int index, int count) const
{
    if (index < 0 || index >= count)
        throw EListError::outOfBounds(index);
}

void SoundImageAttachment::assignTo(SoundAttachment& target) const
{
    SoundAttachment::assignTo(target);
    auto* images = dynamic_cast<SoundImageAttachment*>(&target);
    if (!images)
        throw Exception(QStringLiteral("Pictures can only be copied into an image attachment"));
    // Appends to what target already holds, so only an empty target ends up as an equal copy.
    // Entries are cloned because each list owns its own.
    for (const auto& entry : fImages)
        images->fImages.push_back(entry->clone());
}

std::unique_ptr<SoundAttachment> SoundImageAttachment::clone() const
{
    auto copy = std::make_unique<SoundImageAttachment>();
    assignTo(*copy);
    return copy;
}

IFileInfoPtr SoundImageAttachment::getImage(int index) const
{
    return getImageInfo(index)->Source();
}

// The list keeps ownership. The pointer survives inserts and moves, which shift only the owning
// pointers, but not the deletion of its entry.
ImageInfo* SoundImageAttachment::getImageInfo(int index) const
{
    checkIndex(index, getImageCount());
    return fImages[static_cast<std::size_t>(index)].get();
}

ImageInfo* SoundImageAttachment::addImage(const IFileInfoPtr& src)
{
    return fImages.emplace_back(std::make_unique<ImageInfo>(src)).get();
}

ImageInfo* SoundImageAttachment::insertImage(int index, const IFileInfoPtr& src)
{
    // An index equal to the count appends: with three pictures, 0 to 3 are accepted.
    checkIndex(index, getImageCount() + 1);
    return fImages.insert(fImages.begin() + index, std::make_unique<ImageInfo>(src))->get();
}

ImageInfo* SoundImageAttachment::replaceImage(int index, const IFileInfoPtr& newImage)
{
    ImageInfo* entry = getImageInfo(index);
    entry->setSource(newImage);
    return entry;
}

void SoundImageAttachment::deleteImage(int index)
{
    checkIndex(index, getImageCount());
    fImages.erase(fImages.begin() + index);
}

// newPos is the index the picture has afterwards: moving 0 to 2 in A B C D removes A, then inserts
// it into B C D, giving B C A D.
void SoundImageAttachment::moveImage(int oldPos, int newPos)
{
    checkIndex(oldPos, getImageCount());
    checkIndex(newPos, getImageCount());
    std::unique_ptr<ImageInfo> moved = std::move(fImages[static_cast<std::size_t>(oldPos)]);
    fImages.erase(fImages.begin() + oldPos);
    ImageInfo* entry = fImages.insert(fImages.begin() + newPos, std::move(moved))->get();
    // A fixed position is given up at the front of the list, or where it no longer lies between
    // those of its new neighbours.
    if (newPos == 0 || !isImagePositionValid(newPos, entry->Position()))
        entry->setPosition(ImageInfo::kNoPosition);
    // Another picture has moved up to the front, where it may not keep a fixed position either.
    if (oldPos == 0)
        fImages.front()->setPosition(ImageInfo::kNoPosition);
}

// Compares only with the nearest positioned picture on each side, which suffices while positions
// ascend. Both limits are exclusive: between 10 and 30, the values 11 to 29 are valid.
bool SoundImageAttachment::isImagePositionValid(int index, std::int64_t aPos) const
{
    checkIndex(index, getImageCount());
    for (int i = index + 1; i < getImageCount(); ++i) {
        if (fImages[static_cast<std::size_t>(i)]->hasPosition()) {
            if (fImages[static_cast<std::size_t>(i)]->Position() <= aPos)
                return false;
            break;
        }
    }
    for (int i = index - 1; i >= 0; --i) {
        if (fImages[static_cast<std::size_t>(i)]->hasPosition())
            return fImages[static_cast<std::size_t>(i)]->Position() < aPos;
    }
    return true;
}

void SoundImageAttachment::calculateShowTimings(std::int64_t showDuration, std::int64_t stay)
{
    const int count = getImageCount();
    const auto at = [this](int i) -> ImageInfo& { return *fImages[static_cast<std::size_t>(i)]; };

    // Spread the pictures without a position evenly between the positioned ones.
    std::int64_t prev = 0;
    int i = 0;
    while (i < count) {
        if (at(i).hasPosition()) {
            at(i).fShowPos = at(i).Position();
            prev = at(i).fShowPos;
            ++i;
            continue;
        }
        int next = i + 1;
        while (next < count && !at(next).hasPosition())
            ++next;
        const bool hasNext = next < count;
        std::int64_t n = hasNext ? next - i : count - i - 1;
        if (n == 0 || i == 0)
            ++n;
        const std::int64_t step = ((hasNext ? at(next).Position() : showDuration) - prev) / n;
        for (int j = i; j < next; ++j) {
            if (j != 0)
                prev += step;
            at(j).fShowPos = prev;
        }
        i = next;
    }
    // Keep a gap of stay before each next picture.
    std::int64_t limit = showDuration;
    // Runs backwards so that a shift carries over to the pictures before it. With showDuration 100
    // and stay 10, show positions 85 and 95 become 80 and 90.
    for (int k = count - 1; k >= 0; --k) {
        if (at(k).fShowPos + stay > limit)
            at(k).fShowPos = limit - stay;
        limit = at(k).fShowPos;
    }
    // Keep the order.
    std::int64_t minimum = 0;
    // The pass above can push early pictures below zero when there are too many. Three pictures
    // with stay 10 and showDuration 20 come out of it as -10, 0 and 10, and are set to 0, 10 and
    // 20 here: order and gap win over the total length.
    for (int k = 0; k < count; ++k) {
        if (at(k).fShowPos < minimum)
            at(k).fShowPos = minimum;
        minimum = at(k).fShowPos + stay;
    }
}

std::int64_t SoundImageAttachment::getShowImageDuration(int index, std::int64_t movieLength) const
{
    const ImageInfo* entry = getImageInfo(index);
    // A picture lasts until the next one appears, the last until movieLength: show positions 0 and
    // 40 with length 100 give 40 and 60.
    const std::int64_t end
        = index + 1 < getImageCount() ? fImages[static_cast<std::size_t>(index) + 1]->ShowPos() : movieLength;
    return end - entry->ShowPos();
}

IFileInfoPtr SoundImageAttachment::shrunkCopy(ImageShrinker& shrinker, const IFileInfoPtr& picture)
{
    // A JPEG keeps its own spelling of the extension, such as ".JPEG"; a picture of another type
    // gets ".jpg".
    const QString extension
        = isJpegExtension(picture->Extension()) ? picture->Extension() : QStringLiteral(".jpg");
    const IFileInfoPtr target = SystemInfo::getTemporaryFile(kEmailDir, stemOf(picture), extension);
    try {
        shrinker.shrink(picture, target);
    } catch (...) {
        target->deleteFile();
        throw;
    }
    return target;
}

IFileInfoPtr SoundImageAttachment::packToZip() const
{
    const IFileInfoPtr zipFile
        = SystemInfo::getTemporaryFile(kEmailDir, QStringLiteral("images"), QStringLiteral(".zip"));
    try {
        ImageShrinker shrinker;
        // Lives inside the try block, so it is destroyed before the handler deletes the file it
        // writes.
        ZipWriter zip(zipFile->FullName());
        // Pictures of one name from two folders, or a.png beside a.jpg, would meet under one
        // entry name; the later ones are numbered. Unpacked on a system that ignores case,
        // A.jpg and a.jpg would meet too.
        QSet<QString> taken;
        for (const auto& entry : fImages) {
            QByteArray jpeg;
            QBuffer stream(&jpeg);
            stream.open(QIODevice::WriteOnly);
            shrinker.shrinkToStreamAsJpeg(entry->Source(), stream);
            const QString stem = stemOf(entry->Source());
            QString name = stem + QStringLiteral(".jpg");
            // Tries numbers until one is free, since a numbered name may be taken as well: a.png,
            // a.jpg and A.jpg become a.jpg, a1.jpg and A2.jpg.
            for (int n = 1; taken.contains(name.toLower()); ++n)
                name = stem + QString::number(n) + QStringLiteral(".jpg");
            taken.insert(name.toLower());
            zip.add(name, jpeg);
        }
        // Closed inside the try block, so an error raised while finishing the archive also removes
        // it.
        zip.close();
    } catch (...) {
        zipFile->deleteFile();
        throw;
    }
    return zipFile;
}

IFileInfoPtr SoundImageAttachment::packToFile(bool zipAlways)
{
    if (fImages.empty())
        return nullptr;
    // A single picture goes out as a plain JPEG unless the caller insists on a ZIP file.
    if (fImages.size() > 1 || zipAlways)
        return packToZip();
    ImageShrinker shrinker;
    return shrunkCopy(shrinker, fImages.front()->Source());
}

void SoundImageAttachment::getFilesForEmail(std::vector<IFileInfoPtr>& li)
{
    ImageShrinker shrinker;
    // Adds one copy per picture behind what li already holds. If a picture fails, the copies made
    // before it remain in li for the caller to deal with.
    for (const auto& entry : fImages)
        li.push_back(shrunkCopy(shrinker, entry->Source()));
}

} // namespace tellora
