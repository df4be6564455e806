/*
 * Steers a wizard from step to step. A table shared by the whole process maps step names to
 * makers; activate resolves a name through getStep, which reuses a step made earlier or has its
 * maker build one, and then hands control to the step's own activate. Button presses, progress
 * messages and browser events go to whichever step is active when they arrive, while display and
 * finish pass on to the window. Steps and browser are held as QPointers because the window is
 * their parent and may destroy them first.
 */
#include "wizards/WizardManager.h"

#include "common/Exception.h"
#include "common/ServiceAddresses.h"
#include "platform/web/HiddenBrowser.h"
#include "shell/ReportFailures.h"
#include "sounds/SoundAttachment.h"
#include "sounds/SoundTrackList.h"
#include "wizards/IWizardContainer.h"
#include "wizards/TStepActivatePage.h"
#include "wizards/TStepEnableMp3.h"
#include "wizards/TStepFacebookAuthorize.h"
#include "wizards/TStepFacebookFriendsEtc.h"
#include "wizards/TStepFacebookTitle.h"
#include "wizards/TStepFirstTimeEmail.h"
#include "wizards/TStepGeneralOptions.h"
#include "wizards/TStepMergeSounds.h"
#include "wizards/TStepMixSoundReview.h"
#include "wizards/TStepMixSounds.h"
#include "wizards/TStepPaths.h"
#include "wizards/TStepPrepareFiles.h"
#include "wizards/TStepRecordOptions.h"
#include "wizards/TStepSelectAnyAction.h"
#include "wizards/TStepSelectOptions.h"
#include "wizards/TStepShrinkFiles.h"
#include "wizards/TStepSoundEdit.h"
#include "wizards/TStepSoundToWav.h"
#include "wizards/TStepTestPlayback.h"
#include "wizards/TStepTestRecording.h"
#include "wizards/TStepTransferring.h"
#include "wizards/TStepUploadInitialize.h"
#include "wizards/TStepWebmail.h"
#include "wizards/TWizardStep.h"

#include <utility>

namespace tellora {

namespace {

struct FactoryRow {
    QString name;
    WizardManager::StepMaker maker;
};

template <class Step> WizardManager::StepMaker makerOf()
{
    // Stores only the address of the create function, so filling the table makes no step.
    return &TWizardStep::create<Step>;
}

// The step factory, compared in order by exact name. Rows without a maker name steps this build
// does not have yet. "TStepTranferring" is not the transfer step's class name, so getStep never
// finds that step again: each activation by that name makes a fresh one.
std::vector<FactoryRow>& factory()
{
    // Built on the first call and then kept for the life of the process, so a maker changed
    // through setStepMaker counts for every manager, not just one wizard.
    static std::vector<FactoryRow> rows {
        { QStringLiteral("TStepSelectAnyAction"), makerOf<TStepSelectAnyAction>() },
        { QStringLiteral("TStepFacebookTitle"), makerOf<TStepFacebookTitle>() },
        { QStringLiteral("TStepFacebookAuthorize"), makerOf<TStepFacebookAuthorize>() },
        { QStringLiteral("TStepFacebookFriendsEtc"), makerOf<TStepFacebookFriendsEtc>() },
        { QStringLiteral("TStepPrepareFiles"), makerOf<TStepPrepareFiles>() },
        { QStringLiteral("TStepUploadInitialize"), makerOf<TStepUploadInitialize>() },
        { QStringLiteral("TStepTranferring"), makerOf<TStepTransferring>() },
        { QStringLiteral("TStepActivatePage"), makerOf<TStepActivatePage>() },
        { QStringLiteral("TStepRecordOptions"), makerOf<TStepRecordOptions>() },
        { QStringLiteral("TStepEnableMp3"), makerOf<TStepEnableMp3>() },
        { QStringLiteral("TStepGeneralOptions"), makerOf<TStepGeneralOptions>() },
        { QStringLiteral("TStepTestPlayback"), makerOf<TStepTestPlayback>() },
        { QStringLiteral("TStepTestRecording"), makerOf<TStepTestRecording>() },
        { QStringLiteral("TStepPaths"), makerOf<TStepPaths>() },
        { QStringLiteral("TStepSelectOptions"), makerOf<TStepSelectOptions>() },
        { QStringLiteral("TStepFirstTimeEmail"), makerOf<TStepFirstTimeEmail>() },
        { QStringLiteral("TStepWebmail"), makerOf<TStepWebmail>() },
        { QStringLiteral("TStepShrinkFiles"), makerOf<TStepShrinkFiles>() },
        { QStringLiteral("TStepSoundEdit"), makerOf<TStepSoundEdit>() },
        { QStringLiteral("TStepSoundToWav"), makerOf<TStepSoundToWav>() },
        { QStringLiteral("TStepMergeSounds"), makerOf<TStepMergeSounds>() },
        { QStringLiteral("TStepMixSounds"), makerOf<TStepMixSounds>() },
        { QStringLiteral("TStepMixSoundReview"), makerOf<TStepMixSoundReview>() },
    };
    return rows;
}

// The answer points into the vector itself, so that setStepMaker can change the row in place. It
// must not be kept: a push_back into the table may move the rows and leave the pointer dangling.
FactoryRow* rowOf(const QString& stepName)
{
    for (FactoryRow& row : factory()) {
        if (row.name == stepName)
            return &row;
    }
    return nullptr;
}

} // namespace

WizardManager::WizardManager(IWizardContainer* view, TWizardProcess processVariant)
    : fView(view)
    , fSounds(std::make_shared<SoundTrackList>())
    , fProcessVariant(processVariant)
{
}

// When the window has already destroyed the browser, the QPointer reads null and the delete does
// nothing.
WizardManager::~WizardManager()
{
    // The browser's events call into this manager: it goes first, with whatever it was loading.
    delete fBrowser.data();
}

QString WizardManager::firstStepOf(TWizardProcess variant)
{
    switch (variant) {
    case wpExport:
        return QStringLiteral("TStepSelectAnyAction");
    case wpFacebook:
        return QStringLiteral("TStepFacebookTitle");
    case wpEmail:
        return QStringLiteral("TStepPrepareFiles");
    case wpRecOptions:
        return QStringLiteral("TStepRecordOptions");
    case wpGetLame:
        return QStringLiteral("TStepEnableMp3");
    case wpDontCare:
        throw Exception(QStringLiteral("unsupported argument: must use WizardMgr.startWith()"));
    default:
        throw Exception(QStringLiteral("Unsupported wizardMode: %1").arg(static_cast<int>(variant)));
    }
}

bool WizardManager::isStepBuilt(const QString& stepName)
{
    const FactoryRow* row = rowOf(stepName);
    // An empty std::function tests false, so a listed name without a maker answers the same as an
    // unknown name.
    return row && row->maker;
}

WizardManager::StepMaker WizardManager::stepMaker(const QString& stepName)
{
    const FactoryRow* row = rowOf(stepName);
    return row ? row->maker : StepMaker();
}

// Steps already made are not touched: getStep looks through them before it asks the factory, so a
// new maker takes effect when a step is next built. A null maker for an unknown name still adds a
// row, after which getStep answers null for that name instead of raising.
void WizardManager::setStepMaker(const QString& stepName, StepMaker maker)
{
    if (FactoryRow* row = rowOf(stepName))
        row->maker = std::move(maker);
    else
        factory().push_back({ stepName, std::move(maker) });
}

void WizardManager::start()
{
    activate(firstStepOf(fProcessVariant), nullptr);
}

void WizardManager::startWith(const QString& stepName)
{
    activate(stepName, nullptr);
}

void WizardManager::activate(const QString& stepName, TWizardStep* oldStep)
{
    // Resolved before anything changes: if getStep raises or answers null, the previous step stays
    // the active one.
    TWizardStep* step = getStep(stepName);
    if (!step)
        throw Exception(QStringLiteral("Unable to instantiate: ") + stepName);
    // Set before the step's activate runs. If that call moves straight on to another step, the
    // inner call's choice stands; set afterwards, it would be overwritten with this outer step.
    fActiveStep = step;
    step->activate(oldStep);
}

// Takes the step itself instead of a name, so neither the list of made steps nor the factory is
// consulted. It suits going back to one particular frame, even where a lookup by name would find
// another or none.
void WizardManager::reactivate(TWizardStep* step, TWizardStep* oldStep)
{
    if (!step)
        throw Exception(QStringLiteral("Reactivate failed: ") + (oldStep ? oldStep->className() : QString()));
    fActiveStep = step;
    step->activate(oldStep);
}

TWizardStep* WizardManager::getStep(const QString& stepName)
{
    // Entries of destroyed steps stay in the list as null pointers and are passed over, so a step
    // whose frame is gone is built anew.
    for (const QPointer<TWizardStep>& step : fSteps) {
        if (step && step->className() == stepName)
            return step;
    }
    const FactoryRow* row = rowOf(stepName);
    if (!row)
        throw Exception(QStringLiteral("Class not found: ") + stepName);
    // Known but without a maker: null, which activate turns into its own exception.
    if (!row->maker)
        return nullptr;
    // The step is listed only after its maker has returned, so a maker that throws leaves no entry
    // behind.
    TWizardStep* step = row->maker(fView->getContainer(), this);
    fSteps.emplace_back(step);
    return step;
}

void WizardManager::display(TWizardStep* step)
{
    fView->setHeader(step->title());
    fView->setButtonState(step->buttonState());
    fView->displayStep(step);
}

void WizardManager::finish()
{
    fView->finish();
}

// A null track, a track without a file, a missing file and an empty sound each add nothing. With
// one good sound, one whose file is gone and one that is empty, the answer is 1.
int WizardManager::getAudioFileCount() const
{
    int count = 0;
    for (int i = 0; i < fSounds->Count(); ++i) {
        const ISoundTrackPtr sound = fSounds->getItem(i);
        const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
        if (file && file->Exists() && !sound->isEmpty())
            ++count;
    }
    return count;
}

// Independent of the audio check above: a sound whose file is missing but which has 3 images
// attached adds 3 here and 0 to the audio count.
int WizardManager::getImageFileCount() const
{
    int count = 0;
    for (int i = 0; i < fSounds->Count(); ++i) {
        const ISoundTrackPtr sound = fSounds->getItem(i);
        if (const SoundAttachment* attachment = sound ? sound->getAttachment() : nullptr)
            count += attachment->getImageCount();
    }
    return count;
}

void WizardManager::onOkButtonClicked()
{
    if (fActiveStep)
        fActiveStep->onOkButtonClicked();
}

void WizardManager::onCancelButtonClicked()
{
    if (fActiveStep)
        fActiveStep->onCancelButtonClicked();
}

void WizardManager::onProgress(WindowMessageEvent& msg)
{
    if (!fActiveStep)
        return;
    // The step gets a message of its own with the same three values, so what it changes there does
    // not reach the caller's msg.
    WindowMessageEvent copy(msg.message(), msg.WParam(), msg.LParam());
    fActiveStep->onProgress(copy);
}

void WizardManager::log(const QString&) { }

platform::web::HiddenBrowser* WizardManager::Browser()
{
    if (fBrowser)
        return fBrowser;
    // Nothing is stored when there is no window, so a later call tries again.
    QWidget* window = fView ? fView->getContainer() : nullptr;
    if (!window)
        return nullptr;
    auto* browser = new platform::web::HiddenBrowser(window);
    browser->setDefaultScheme(ServiceAddresses::uploadService().scheme());
    // The active step is read when the event arrives, not when the loading began, so a page that
    // completes after a change of step is reported to the new step. Exceptions must not travel
    // through Qt's signal delivery, hence reportFailures around the handler. The lambda holds this
    // manager, which is why the destructor deletes the browser.
    QObject::connect(browser, &platform::web::HiddenBrowser::documentComplete, browser, [this] {
        if (TWizardStep* step = fActiveStep)
            reportFailures([step] { step->onBrowserDocumentComplete(); });
    });
    QObject::connect(browser, &platform::web::HiddenBrowser::navigateError, browser, [this] {
        if (TWizardStep* step = fActiveStep)
            reportFailures([step] { step->onBrowserNavigateError(); });
    });
    fBrowser = browser;
    return browser;
}

// Clears before it reads, so list must not be the manager's own list: that would be empty by the
// time it is copied. Copying the items lets the caller's list go afterwards, as the launcher's
// local one does.
void WizardManager::setSounds(const ISoundTrackList* list)
{
    fSounds->clear();
    for (int i = 0; list && i < list->Count(); ++i)
        fSounds->Add(list->getItem(i));
}

} // namespace tellora
