#pragma once

#include "common/IFileInfo.h"
#include "sounds/SoundsExport.h"
#include "sounds/ZavPackType.h"

#include <memory>
#include <vector>

namespace tellora {

// The photos attached to a sound. The base class holds no pictures, only the pack type; the
// image attachment adds the pictures. Owned by the sound that holds it.
class TELLORA_SOUNDS_EXPORT SoundAttachment {
public:
    SoundAttachment() = default;
    virtual ~SoundAttachment() = default;
    SoundAttachment(const SoundAttachment&) = delete;
    SoundAttachment& operator=(const SoundAttachment&) = delete;

    // Copies this attachment's content into target.
    virtual void assignTo(SoundAttachment& target) const;
    virtual IFileInfoPtr getImage(int index) const;
    virtual int getImageCount() const;
    virtual ZavPackType getPackType() const;
    virtual void setPackType(ZavPackType value);
    // A file to send the pictures in; null when there are none.
    virtual IFileInfoPtr packToFile(bool zipAlways);
    // Adds the files to attach to an e-mail.
    virtual void getFilesForEmail(std::vector<IFileInfoPtr>& li);
    virtual bool isEmpty() const;
    // A new attachment of the same kind with the same content.
    virtual std::unique_ptr<SoundAttachment> clone() const;

protected:
    ZavPackType fPackType = sptPictures;
};

} // namespace tellora
