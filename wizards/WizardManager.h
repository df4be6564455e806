#pragma once

#include "wizards/WizardsExport.h"

#include "common/IDirectoryInfo.h"
#include "common/IFileInfo.h"
#include "common/WindowMessageEvent.h"
#include "photos/TImageProps.h"
#include "sounds/ISoundTrackList.h"
#include "sounds/WizardLauncher.h"
#include "wizards/RFacebookInfo.h"
#include "wizards/TWizardStep.h"
#include "wizards/UploadProgressInfo.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace platform::web {
class HiddenBrowser;
}

namespace tellora {

class IWizardContainer;

// The controller of one wizard window: it holds the steps it made and the data they share, knows
// the steps only by their class names and talks to the window only through IWizardContainer. The
// window owns the manager and frees it before the step frames; the steps are the window's.
// Main thread only.
class TELLORA_WIZARDS_EXPORT WizardManager {
public:
    // Makes a step with the wizard window as owner.
    using StepMaker = std::function<TWizardStep*(QWidget* owner, WizardManager* mgr)>;

    WizardManager(IWizardContainer* view, TWizardProcess processVariant);
    ~WizardManager();
    WizardManager(const WizardManager&) = delete;
    WizardManager& operator=(const WizardManager&) = delete;

    // Activates the variant's first step (firstStepOf).
    void start();
    // Activates the named step with no predecessor.
    void startWith(const QString& stepName);
    // getStep, then the step becomes the active one and runs its activate(oldStep). Raises
    // "Unable to instantiate: <name>" when no step could be had.
    void activate(const QString& stepName, TWizardStep* oldStep);
    // Makes an existing step active again; with none raises "Reactivate failed: <class of
    // oldStep>".
    void reactivate(TWizardStep* step, TWizardStep* oldStep);
    // The first step made before whose class name equals stepName exactly, else a new one from
    // the factory, appended. An unknown name raises "Class not found: <name>"; a name of a step
    // this build does not have yet answers null.
    TWizardStep* getStep(const QString& stepName);
    // The step's title, button state and frame to the window, in this order.
    void display(TWizardStep* step);
    void finish();

    // Sounds that have a file that exists and are not empty.
    int getAudioFileCount() const;
    // The photos attached to the sounds.
    int getImageFileCount() const;

    // The window's presses and progress, passed to the active step when there is one.
    void onOkButtonClicked();
    void onCancelButtonClicked();
    void onProgress(WindowMessageEvent& msg);
    // Records nothing.
    void log(const QString& msg);

    // The wizard's hidden browser, made on the first read as a child of the wizard window and
    // kept, one per wizard, until the manager goes. Its document-complete and navigate-error
    // events reach the active step's onBrowserDocumentComplete and onBrowserNavigateError; an
    // address without a scheme gets the upload service's. Null while there is no window.
    platform::web::HiddenBrowser* Browser();

    IWizardContainer* View() const { return fView; }
    TWizardStep* Step() const { return fActiveStep; }
    const std::vector<QPointer<TWizardStep>>& steps() const { return fSteps; }

    // The manager's own list: callers may clear and fill it. Writing copies the given list's
    // items one by one (none leaves it empty).
    ISoundTrackListPtr Sounds() const { return fSounds; }
    void setSounds(const ISoundTrackList* list);

    TWizardProcess ProcessVariant() const { return fProcessVariant; }
    void setProcessVariant(TWizardProcess value) { fProcessVariant = value; }
    TImageProps ImageProps() const { return fImageProps; }
    void setImageProps(const TImageProps& value) { fImageProps = value; }
    bool ConvertToFlashMovie() const { return fConvertToFlashMovie; }
    IFileInfoPtr MovieStartImage() const { return fMovieStartImage; }
    void setMovieStartImage(const IFileInfoPtr& value) { fMovieStartImage = value; }
    IDirectoryInfoPtr TempShrinkedImagesDir() const { return fTempShrinkedImagesDir; }
    void setTempShrinkedImagesDir(const IDirectoryInfoPtr& value) { fTempShrinkedImagesDir = value; }
    IFileInfoPtr TempShrinkedImagesArchive() const { return fTempShrinkedImagesArchive; }
    void setTempShrinkedImagesArchive(const IFileInfoPtr& value) { fTempShrinkedImagesArchive = value; }
    UploadProgressInfo& UploadProgress() { return fUploadProgress; }
    RFacebookInfo& FacebookInfo() { return fFacebookInfo; }

    // Title and message of a post or upload; the service's address and the values of an upload
    // in progress. Username and Password are filled by nothing in the suite.
    QString Title, Text, Username, Password, Host, PostUrl, HttpCookie, ActivationUrl, ActivationUrlSuffix;

    // The first step of a variant: wpExport "TStepSelectAnyAction", wpFacebook
    // "TStepFacebookTitle", wpEmail "TStepPrepareFiles", wpRecOptions "TStepRecordOptions",
    // wpGetLame "TStepEnableMp3". wpDontCare raises "unsupported argument: must use
    // WizardMgr.startWith()", wpUpload and wpMenu "Unsupported wizardMode: <number>".
    static QString firstStepOf(TWizardProcess variant);
    // The factory can make the step of this name now.
    static bool isStepBuilt(const QString& stepName);
    // Gives a name of the factory table its maker, or adds a row behind the table's rows; null
    // takes the maker away again.
    static void setStepMaker(const QString& stepName, StepMaker maker);
    // The maker the factory holds for the name; null when it has none.
    static StepMaker stepMaker(const QString& stepName);

private:
    IWizardContainer* fView;
    QPointer<TWizardStep> fActiveStep;
    // In the order they were made; not owned (frames of the window).
    std::vector<QPointer<TWizardStep>> fSteps;
    ISoundTrackListPtr fSounds;
    TWizardProcess fProcessVariant;
    TImageProps fImageProps;
    bool fConvertToFlashMovie = false;
    IFileInfoPtr fMovieStartImage;
    IDirectoryInfoPtr fTempShrinkedImagesDir;
    IFileInfoPtr fTempShrinkedImagesArchive;
    UploadProgressInfo fUploadProgress;
    RFacebookInfo fFacebookInfo;
    QPointer<platform::web::HiddenBrowser> fBrowser;
};

} // namespace tellora
