/*
 * Supplies the attachment without pictures: its only state is the pack type, and the picture
 * queries answer null, zero or empty.
 */
#include "sounds/SoundAttachment.h"

namespace tellora {

void SoundAttachment::assignTo(SoundAttachment& target) const
{
    target.fPackType = fPackType;
}

IFileInfoPtr SoundAttachment::getImage(int) const
{
    return nullptr;
}

int SoundAttachment::getImageCount() const
{
    return 0;
}

ZavPackType SoundAttachment::getPackType() const
{
    return fPackType;
}

void SoundAttachment::setPackType(ZavPackType value)
{
    fPackType = value;
}

IFileInfoPtr SoundAttachment::packToFile(bool)
{
    return nullptr;
}

void SoundAttachment::getFilesForEmail(std::vector<IFileInfoPtr>&) { }

bool SoundAttachment::isEmpty() const
{
    return true;
}

// Makes a plain SoundAttachment, so a subclass with content of its own must override this as well
// as assignTo.
std::unique_ptr<SoundAttachment> SoundAttachment::clone() const
{
    auto copy = std::make_unique<SoundAttachment>();
    assignTo(*copy);
    return copy;
}

} // namespace tellora
