/*
 * Chooses and builds the tray pages of the recorder window from a process-wide list of factories.
 * The window's own entries pair a name with a priority function and a page builder;
 * findBestPageFactory asks each entry for its priority in the dialog's present state, while
 * getPageFactory goes by name. Loading the library only hands over
 * createRecorderWindowPageFactories as a function pointer; its entries join the list when that
 * function runs.
 */
#include "addin-pages/AbstractPageFactory.h"

#include "addin-pages/DirectoryFileListPage.h"
#include "addin-pages/MenuPage.h"
#include "addin-pages/OptionsPage.h"
#include "addin-pages/RecordingPage.h"
#include "addin-pages/SkinPanel.h"
#include "addin-pages/TranscriptionPage.h"
#include "common/RecorderWindowHooks.h"
#include "sounds/IPlaylist.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundMgrRecordingPhase.h"

#include <vector>

namespace tellora {

namespace {

// A function-local static is built on the first call, so registering works even from another
// static initialiser, whatever the order of start-up.
std::vector<std::unique_ptr<AbstractPageFactory>>& registry()
{
    static std::vector<std::unique_ptr<AbstractPageFactory>> factories;
    return factories;
}

using PageBuilder = AbstractPage* (*)(IZavForm&);

// A factory of the window with a fixed class name, priority rule and page. A page whose code has
// not come yet is none.
class NamedPageFactory : public AbstractPageFactory {
public:
    NamedPageFactory(const char* name, int (*priority)(IZavForm&), PageBuilder build)
        : fName(QLatin1String(name))
        , fPriority(priority)
        , fBuild(build)
    {
    }
    QString className() const override { return fName; }
    int getShowPriority(IZavForm& dialog) override { return fPriority(dialog); }
    AbstractPage* showPage(IZavForm& dialog) override { return fBuild ? fBuild(dialog) : nullptr; }

private:
    QString fName;
    int (*fPriority)(IZavForm&);
    PageBuilder fBuild;
};

template <class Page> AbstractPage* buildPage(IZavForm& dialog)
{
    return new Page(dialog);
}

// With a directory playlist this ties with the menu's 5 and wins, because it is registered
// earlier; otherwise 0 takes the page out of the choice.
int directoryListPriority(IZavForm& dialog)
{
    const IPlaylistPtr playList = dialog.getPlayList();
    return playList && playList->getClassName() == QLatin1String("DirectoryPlayList") ? 5 : 0;
}

int recordingPriority(IZavForm&)
{
    // A null state fails the three casts and counts as not recording. The 8 tops the 5 and 4 of
    // the window's other factories.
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
    // Growing the vector moves the unique_ptrs and not the factories, so the returned pointer
    // stays good until the registry is cleared or destroyed.
    registry().push_back(std::move(factory));
    return registry().back().get();
}

AbstractPageFactory* AbstractPageFactory::findBestPageFactory(IZavForm& dialog)
{
    AbstractPageFactory* best = nullptr;
    int bestPriority = 0;
    for (const auto& factory : registry()) {
        const int priority = factory->getShowPriority(dialog);
        // Strictly greater keeps the earlier of two equals: of 5, 5 and 4 the first 5 stays.
        // Starting from 0, an answer of 0 or less is not taken.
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
    // The returned page is dropped, as the form owns it; true therefore says that a factory was
    // found, not that a page was made.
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
    const struct {
        const char* name;
        int (*priority)(IZavForm&);
        PageBuilder build;
    } factories[] = {
        { "DirectoryListPageFactory", &directoryListPriority, &buildPage<DirectoryFileListPage> },
        { "MenuPageFactory", [](IZavForm&) { return 5; }, &buildPage<MenuPage> },
        { "RecordingPageFactory", &recordingPriority, &buildPage<RecordingPage> },
        { "OptionsPageFactory", [](IZavForm&) { return 4; }, &buildPage<OptionsPage> },
        { "TranscriptionPageFactory", [](IZavForm&) { return 5; }, &buildPage<TranscriptionPage> },
        { "SkinPageFactory", [](IZavForm&) { return 5; }, &buildPage<SkinPage> },
    };
    // A second call would append the six again, and searches by name or priority would still end
    // at the first set.
    for (const auto& factory : factories)
        AbstractPageFactory::registerFactory(
            std::make_unique<NamedPageFactory>(factory.name, factory.priority, factory.build));
}

} // namespace tellora
