#include "addin-pages/AbstractPageFactory.h"

#include "common/RecorderWindowHooks.h"
#include "sounds/IPlaylist.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <vector>

namespace tellora {

namespace {

std::vector<std::unique_ptr<AbstractPageFactory>>& registry()
{
    static std::vector<std::unique_ptr<AbstractPageFactory>> factories;
    return factories;
}

// A factory of the window with a fixed class name and priority rule. The pages come with their
// own windows' code; until then showPage gives none.
class NamedPageFactory : public AbstractPageFactory {
public:
    NamedPageFactory(const char* name, int (*priority)(IZavForm&))
        : fName(QLatin1String(name))
        , fPriority(priority)
    {
    }
    QString className() const override { return fName; }
    int getShowPriority(IZavForm& dialog) override { return fPriority(dialog); }

private:
    QString fName;
    int (*fPriority)(IZavForm&);
};

int directoryListPriority(IZavForm& dialog)
{
    const IPlaylistPtr playList = dialog.getPlayList();
    return playList && playList->getClassName() == QLatin1String("DirectoryPlayList") ? 5 : 0;
}

int recordingPriority(IZavForm&)
{
    const SoundMgrState* state = SoundMgr::getInstance().State();
    const bool recording = dynamic_cast<const SoundMgrInitializingRecord*>(state)
        || dynamic_cast<const SoundMgrRecording*>(state) || dynamic_cast<const SoundMgrPausingRecord*>(state);
    return recording ? 8 : 0;
}

// The library puts its factories into the module's start-up when it is loaded.
[[maybe_unused]] const bool gInstalled = [] {
    setPageFactoryInstaller(&createRecorderWindowPageFactories);
    return true;
}();

} // namespace

int AbstractPageFactory::getShowPriority(IZavForm&)
{
    return 0;
}

AbstractPage* AbstractPageFactory::showPage(IZavForm&)
{
    return nullptr;
}

AbstractPageFactory* AbstractPageFactory::registerFactory(std::unique_ptr<AbstractPageFactory> factory)
{
    registry().push_back(std::move(factory));
    return registry().back().get();
}

AbstractPageFactory* AbstractPageFactory::findBestPageFactory(IZavForm& dialog)
{
    AbstractPageFactory* best = nullptr;
    int bestPriority = 0;
    for (const auto& factory : registry()) {
        const int priority = factory->getShowPriority(dialog);
        if (priority > bestPriority) {
            best = factory.get();
            bestPriority = priority;
        }
    }
    return best;
}

AbstractPageFactory* AbstractPageFactory::getPageFactory(const QString& factoryClass)
{
    if (factoryClass.isEmpty())
        return nullptr;
    for (const auto& factory : registry())
        if (factory->className().compare(factoryClass, Qt::CaseInsensitive) == 0)
            return factory.get();
    return nullptr;
}

bool AbstractPageFactory::showMatchingTrayPage(IZavForm& dialog)
{
    AbstractPageFactory* best = findBestPageFactory(dialog);
    if (!best)
        return false;
    best->showPage(dialog);
    return true;
}

int AbstractPageFactory::registeredCount()
{
    return int(registry().size());
}

void AbstractPageFactory::clearRegistry()
{
    registry().clear();
}

void createRecorderWindowPageFactories()
{
    const std::pair<const char*, int (*)(IZavForm&)> factories[] = {
        { "DirectoryListPageFactory", &directoryListPriority },
        { "MenuPageFactory", [](IZavForm&) { return 5; } },
        { "RecordingPageFactory", &recordingPriority },
        { "OptionsPageFactory", [](IZavForm&) { return 4; } },
        { "TranscriptionPageFactory", [](IZavForm&) { return 5; } },
        { "SkinPageFactory", [](IZavForm&) { return 5; } },
    };
    for (const auto& [name, priority] : factories)
        AbstractPageFactory::registerFactory(std::make_unique<NamedPageFactory>(name, priority));
}

} // namespace tellora
