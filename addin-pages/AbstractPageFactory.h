#pragma once

#include "addin-pages/AddinPagesExport.h"

#include <QString>
#include <memory>

namespace tellora {

class AbstractPage;
class IZavForm;

// Makes one kind of page of the add-in's recorder window. Factories enter themselves into one
// process-wide registry when they are made (registerFactory) and stay there until the library is
// unloaded; the registry owns them. The window asks the registry for the best page by priority,
// or for a factory by its class name.
class TELLORA_ADDIN_PAGES_EXPORT AbstractPageFactory {
public:
    virtual ~AbstractPageFactory() = default;

    // How much the factory's page wants to be shown in dialog; 0 in the base, and a factory must
    // answer more than 0 to be chosen at all.
    virtual int getShowPriority(IZavForm& dialog);
    // The page, owned by the dialog's form; none in the base (and in every factory whose page is
    // not built yet).
    virtual AbstractPage* showPage(IZavForm& dialog);
    // The class name the window and the tray manager ask for.
    virtual QString className() const = 0;

    // Appends factory to the registry, which takes it over; returns it.
    static AbstractPageFactory* registerFactory(std::unique_ptr<AbstractPageFactory> factory);
    // Registration order: the strictly highest priority wins, so among equal priorities the
    // factory registered first; none when no factory answers more than 0.
    static AbstractPageFactory* findBestPageFactory(IZavForm& dialog);
    // The first registered factory whose class name equals factoryClass ignoring ASCII case;
    // none for an unknown or empty name.
    static AbstractPageFactory* getPageFactory(const QString& factoryClass);
    // Lets the winner build its page for dialog; false when there is no winner. The page goes
    // to no tray manager.
    static bool showMatchingTrayPage(IZavForm& dialog);
    static int registeredCount();
    // Empties the registry; for tests that build their own.
    static void clearRegistry();
};

// The six factories of the recorder window, registered in this order, which is also the order
// in which equal priorities are decided.
TELLORA_ADDIN_PAGES_EXPORT void createRecorderWindowPageFactories();

} // namespace tellora
