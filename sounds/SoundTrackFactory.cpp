#include "sounds/SoundTrackFactory.h"

#include "common/Exception.h"
#include "common/MurmexException.h"
#include "common/Translation.h"
#include "sounds/DirectorySoundStore.h"
#include "sounds/SoundStore.h"
#include "sounds/SoundTrack.h"

#include <mutex>
#include <vector>

namespace tellora {

namespace {

// The photo worker thread asks for shared factories too.
std::recursive_mutex gFactoriesMutex;
std::unique_ptr<SoundTrackFactory> gDefaultFactory;
std::vector<std::unique_ptr<SoundTrackFactory>> gSharedFactories;

} // namespace

SoundTrackFactory::SoundTrackFactory(ISoundStorePtr aStore)
    : Store(aStore ? std::move(aStore) : std::make_shared<SoundStore>())
{
}

SoundTrackFactory::~SoundTrackFactory() = default;

DirectorySoundTrackFactory::DirectorySoundTrackFactory()
    : SoundTrackFactory(std::make_shared<DirectorySoundStore>(false))
{
}

FixedFileSoundTrackFactory::FixedFileSoundTrackFactory()
    : SoundTrackFactory(std::make_shared<DirectorySoundStore>(true))
{
}

void SoundTrackFactory::initialize(ISoundTrackPtr&) { }

ISoundTrackPtr SoundTrackFactory::newSound(
    const TGlob& id, const IFileInfoPtr& classification, QObject* host, bool forRecording)
{
    ISoundTrackPtr sound = SoundTrack::create(id, classification, Store, forRecording);
    sound->setHost(host);
    initialize(sound);
    return sound;
}

ISoundTrackPtr SoundTrackFactory::newSoundTrackForRecording(
    const TGlob& id, const IFileInfoPtr& classification, QObject* host)
{
    return newSound(id, classification, host, true);
}

ISoundTrackPtr SoundTrackFactory::newSoundTrack(
    const TGlob& id, const IFileInfoPtr& classification, QObject* host)
{
    return newSound(id, classification, host, false);
}

SoundTrackFactory* SoundTrackFactory::getDefaultFactory()
{
    std::lock_guard lock(gFactoriesMutex);
    if (!gDefaultFactory)
        gDefaultFactory = std::make_unique<DirectorySoundTrackFactory>();
    return gDefaultFactory.get();
}

void SoundTrackFactory::setDefaultFactory(std::unique_ptr<SoundTrackFactory> value)
{
    std::lock_guard lock(gFactoriesMutex);
    if (gDefaultFactory)
        throw MurmexException(
            translate("Default SoundTrackFactory has already been assigned. Can not be assigned again. "), 1);
    gDefaultFactory = std::move(value);
}

SoundTrackFactory* SoundTrackFactory::byName(const QString& classname)
{
    std::lock_guard lock(gFactoriesMutex);
    for (const auto& factory : gSharedFactories) {
        if (factory->className().compare(classname, Qt::CaseInsensitive) == 0)
            return factory.get();
    }
    std::unique_ptr<SoundTrackFactory> made;
    if (classname == QLatin1String("SoundTrackFactory"))
        made = std::make_unique<SoundTrackFactory>();
    else if (classname == QLatin1String("DirectorySoundTrackFactory"))
        made = std::make_unique<DirectorySoundTrackFactory>();
    else if (classname == QLatin1String("FixedFileSoundTrackFactory"))
        made = std::make_unique<FixedFileSoundTrackFactory>();
    else
        throw Exception(QStringLiteral("Can not instantiate SoundTrackFactory. Classname ") + classname
            + QStringLiteral(" not found."));
    gSharedFactories.push_back(std::move(made));
    return gSharedFactories.back().get();
}

void SoundTrackFactory::freeFactories()
{
    std::lock_guard lock(gFactoriesMutex);
    gDefaultFactory.reset();
    gSharedFactories.clear();
}

} // namespace tellora
