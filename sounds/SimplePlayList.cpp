/*
 * Fills a playlist with the one sound given, refusing null before adding anything.
 */
#include "sounds/SimplePlayList.h"

#include "sounds/EInvalidPointer.h"

namespace tellora {

SimplePlayList::SimplePlayList(const ISoundTrackPtr& sound)
{
    if (!sound)
        throw EInvalidPointer(QStringLiteral("Null pointer exception"));
    Add(sound);
}

} // namespace tellora
