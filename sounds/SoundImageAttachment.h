#pragma once

#include "sounds/ImageInfo.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundsExport.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tellora {

class ImageShrinker;

// The photos of a sound, in the order they are shown, each with an optional time at which it
// should appear. Computes the show times for a movie of the sound's length and packs the photos
// for sending: one shrunk JPEG, a zip of shrunk JPEGs, or shrunk copies to attach to a mail.
// Any index outside the list raises EListError.
//
// Used by one thread at a time; owned by the sound that holds it.
class TELLORA_SOUNDS_EXPORT SoundImageAttachment : public SoundAttachment {
public:
    SoundImageAttachment() = default;

    // Also appends clones of every picture to target, which must be an image attachment
    // (Exception otherwise).
    void assignTo(SoundAttachment& target) const override;
    IFileInfoPtr getImage(int index) const override;
    int getImageCount() const override { return static_cast<int>(fImages.size()); }
    // Null without pictures. One picture (and not zipAlways): a shrunk copy in the temporary
    // "Tellora\Email" folder named after it, with its own extension when that is ".jpg" or
    // ".jpeg" and ".jpg" otherwise. Else a new "images" zip there holding every picture shrunk
    // as JPEG under its name with ".jpg"; a name already taken in the zip gets a number (a.jpg,
    // a1.jpg). The file belongs to the caller; on an error nothing is left behind and the error
    // is passed on.
    IFileInfoPtr packToFile(bool zipAlways) override;
    // A shrunk copy of each picture, named as in packToFile, appended to li.
    void getFilesForEmail(std::vector<IFileInfoPtr>& li) override;
    bool isEmpty() const override { return fImages.empty(); }
    std::unique_ptr<SoundAttachment> clone() const override;

    ImageInfo* getImageInfo(int index) const;
    // A new entry without a position, appended; answers it.
    ImageInfo* addImage(const IFileInfoPtr& src);
    // A new entry without a position at index (0 to the count); answers it.
    ImageInfo* insertImage(int index, const IFileInfoPtr& src);
    // The entry keeps its position and show time and shows newImage.
    ImageInfo* replaceImage(int index, const IFileInfoPtr& newImage);
    // Takes the entry out at oldPos and puts it at newPos. It loses its position at index 0 and
    // where its position is not between its positioned neighbours; when it was the first, the
    // entry that is now first loses its position too: the first picture keeps no position.
    void moveImage(int oldPos, int newPos);
    void deleteImage(int index);
    // True when the nearest earlier entry with a position has a smaller one and the nearest later
    // entry with a position a greater one (entries without are skipped; none counts as true).
    bool isImagePositionValid(int index, std::int64_t aPos) const;
    // Gives every entry its show time within showDuration, leaving stay between pictures where
    // it can; integer arithmetic in 100-ns units.
    void calculateShowTimings(std::int64_t showDuration, std::int64_t stay);
    // How long the entry shows: until the next entry's show time, the last one until
    // movieLength.
    std::int64_t getShowImageDuration(int index, std::int64_t movieLength) const;

private:
    void checkIndex(int index, int count) const;
    // The picture shrunk into a new temporary file of the "Tellora\Email" folder.
    static IFileInfoPtr shrunkCopy(ImageShrinker& shrinker, const IFileInfoPtr& picture);
    IFileInfoPtr packToZip() const;

    std::vector<std::unique_ptr<ImageInfo>> fImages;
};

} // namespace tellora
