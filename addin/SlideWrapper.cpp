/*
 * Builds a playlist from the media shapes of one PowerPoint slide, and packs the active
 * presentation with its linked files into a zip. A playlist keeps the slide's id, not the slide,
 * so later operations look the slide up again in whichever presentation is active by then.
 * forEachMedia is the shared walk over a slide's media shapes: the constructor, deleteLink,
 * hasZavMedia and getLinkedMediaFiles each give it their own visitor. Export and mail both go
 * through createZipFile, which gets its list from getLinkedMediaFiles and hands it to SimpleZip.
 */
#include "addin/SlideWrapper.h"

#include "addin/SimpleZip.h"
#include "addin/SlideWriter.h"
#include "addin/TAddInModule.h"
#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/File2.h"
#include "common/FileInfo.h"
#include "common/TLogger.h"
#include "common/Translation.h"
#include "common/UserDialogs.h"
#include "sounds/BstrText.h"
#include "sounds/IHeaderEditor.h"
#include "sounds/SoundMgr.h"
#include "sounds/SoundTrack.h"
#include "sounds/SoundTrackFactory.h"
#include "wizards/EmailMgr.h"

#include <QDir>
#include <QFileInfo>

namespace tellora::addin {

using platform::com::ComBstr;
using platform::com::ComPtr;

namespace {

// False until the first slide playlist is made, which turns it on.
bool gShowCommentsOnSlide = false;
// Kept apart from the setting itself, so that a later setShowCommentsOnSlide(false) is not undone
// when the next playlist is made.
bool gFirstSlideWrapper = true;

TLogger* slideWrapperLog()
{
    return TLogger::getLogger(QStringLiteral("SlideWrapper"));
}

// The presentation's name must be a full path for this to be its folder; Qt counts a bare name
// from the process's current directory.
QString presentationFolder()
{
    return QFileInfo(SlideWrapper::getActivePresentationFullname()).absolutePath();
}

// The file path names (a relative path counts from folder) when it lies in folder or below once
// every "." and ".." step and every symbolic link is resolved; empty otherwise. A slide's links
// come from whoever wrote the presentation: what is played, deleted or packed for mailing must
// never be a file outside the presentation's folder. A file that is not there is judged by the
// nearest folder above it that is.
QString fileInFolder(const QString& folder, const QString& path)
{
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString file = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    // The closing slash keeps sibling folders out: without it, C:/talks2/a.mp3 would pass as lying
    // in C:/talks. A drive root such as C:/ already ends with one.
    const QString below = root.endsWith(u'/') ? root : root + u'/';
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // This first test works on the text alone: ../x.mp3 in C:/talks becomes C:/x.mp3 and is turned
    // down. The canonical path of a folder that does not exist is empty, and then no file
    // qualifies.
    if (!file.startsWith(below) || realRoot.isEmpty())
        return {};
    QString existing = file;
    // A missing file has no canonical path, so the walk climbs to something that exists. For
    // C:/talks/a/b.mp3 without a folder a, it goes by C:/talks/a to C:/talks; the length test
    // keeps it from climbing past the root.
    while (!QFileInfo::exists(existing) && existing.size() > root.size())
        existing = QFileInfo(existing).path();
    const QString real = QFileInfo(existing).canonicalFilePath();
    // The second test compares resolved paths, which catches a symbolic link below the folder that
    // leads elsewhere. Equality counts as inside because the climb may have ended at the root
    // itself.
    const bool inside
        = real == realRoot || real.startsWith(realRoot.endsWith(u'/') ? realRoot : realRoot + u'/');
    // The cleaned path is returned, not the resolved one, so it still begins with the folder as
    // the caller spelled it.
    return inside ? file : QString();
}

// The file a link names: a relative link in the presentation's folder; an absolute one where it
// points, or, when that file is gone, by its name in the presentation's folder (the presentation
// and its recordings were moved together). Empty when the file is not there.
QString resolveLink(const QString& link)
{
    const QString folder = presentationFolder();
    if (QDir::isRelativePath(link)) {
        const QString file = fileInFolder(folder, link);
        return !file.isEmpty() && File2::exists(file) ? file : QString();
    }
    if (File2::exists(link))
        return link;
    // Just the file name is carried over: D:/old/sub/a.zav.mp3 is looked for as a.zav.mp3 directly
    // in the presentation's folder, not in a subfolder sub.
    const QString moved = fileInFolder(folder, QFileInfo(link).fileName());
    return !moved.isEmpty() && File2::exists(moved) ? moved : QString();
}

ComPtr<IPowerSlide> firstSlideOf(IPowerSlideRange* range)
{
    LONG count = 0;
    ComPtr<IPowerSlide> slide;
    // PowerPoint's collections count from 1. An empty range, or one whose count cannot be read,
    // leaves the slide null.
    if (range && SUCCEEDED(range->get_Count(&count)) && count > 0)
        range->Item(1, slide.put());
    return slide;
}

// The constructor reads the slide's shapes at once, so each call makes a fresh playlist that
// shares no list with earlier ones. A null slide gives a null pointer here, where the constructor
// alone would give an empty playlist.
std::shared_ptr<SlideWrapper> wrapperOf(const ComPtr<IPowerSlide>& slide)
{
    return slide ? std::make_shared<SlideWrapper>(slide.get()) : nullptr;
}

std::shared_ptr<SlideWrapper> slideAt(bool last)
{
    const ComPtr<IPowerPresentation> presentation = SlideWrapper::activePresentation();
    ComPtr<IPowerSlides> slides;
    LONG count = 0;
    if (!presentation || FAILED(presentation->get_Slides(slides.put())) || !slides
        || FAILED(slides->get_Count(&count)) || count < 1)
        return nullptr;
    ComPtr<IPowerSlide> slide;
    // Items count from 1, so the count is also the last slide's index; the check above has ruled
    // out a presentation without slides.
    slides->Item(last ? count : 1, slide.put());
    return wrapperOf(slide);
}

bool isMasterView(LONG view)
{
    return view == ppViewSlideMaster || view == ppViewHandoutMaster || view == ppViewNotesMaster
        || view == ppViewTitleMaster;
}

// Calls visit with each media shape of the slide and the file it links, in the slide's order,
// until visit answers true; whether one did.
template <class Visit> bool forEachMedia(IPowerSlide* slide, Visit&& visit)
{
    ComPtr<IPowerShapes> shapes;
    LONG count = 0;
    if (!slide || FAILED(slide->get_Shapes(shapes.put())) || !shapes || FAILED(shapes->get_Count(&count)))
        return false;
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IPowerShape> shape;
        LONG type = 0;
        // A shape that cannot be read is passed over without ending the walk. A media shape that
        // links no file still reaches visit, with an empty name, so visitors must expect that.
        // Returning as soon as visit answers true matters to deleteLink, whose visitor deletes the
        // shape and so makes the count read above outdated.
        if (SUCCEEDED(shapes->Item(i, shape.put())) && SUCCEEDED(shape->get_Type(&type)) && type == msoMedia
            && visit(shape.get(), SlideWrapper::getLinkedFileName(shape.get())))
            return true;
    }
    return false;
}

} // namespace

SlideWrapper::SlideWrapper(IPowerSlide* slide)
{
    if (gFirstSlideWrapper) {
        gFirstSlideWrapper = false;
        gShowCommentsOnSlide = true;
    }
    setAutoPlay(false);
    LONG id = 0;
    // When the id cannot be read, fSlideId keeps kNoSlide.
    if (slide && SUCCEEDED(slide->get_SlideID(&id)))
        fSlideId = int(id);
    TAddInModule* module = TAddInModule::currentAddInModule();
    SoundTrackFactory* factory = module ? module->TrackFactory() : nullptr;
    // Without a module or its factory the playlist keeps its slide id but lists nothing.
    if (factory)
        forEachMedia(slide, [&](IPowerShape*, const QString& link) {
            slideWrapperLog()->debug(QStringLiteral("retrieving file name: ") + link);
            // The name is tested before the disk is touched, so links to other media are dropped
            // without a search for their file. A recording whose file is gone is left out of the
            // list, though its shape stays on the slide.
            const QString file = isZavMediaName(link) ? resolveLink(link) : QString();
            if (!file.isEmpty()) {
                const ISoundTrackPtr sound
                    = factory->newSoundTrack(TGlob {}, FileInfo::create(file), nullptr);
                if (const IHeaderEditorPtr editor = sound->getHeaderEditor())
                    editor->loadHeaderInfo(sound, false);
                Add(sound);
            }
            // Answering false carries the walk on to the slide's last shape.
            return false;
        });
    // deleteSelected checks this flag before it does anything.
    setDeleteEnabled(Count() > 0);
}

// --- the playlist ---------------------------------------------------------------------------

void SlideWrapper::actionFailed(ActionType action)
{
    // A failure reported while nothing valid is selected leaves the list alone.
    if (fSelectedIndex < 0 || fSelectedIndex >= Count())
        return;
    if (action == atRecord)
        deleteSelected();
    else
        RemoveAt(fSelectedIndex);
}

void SlideWrapper::doRecord(bool)
{
    TAddInModule* module = TAddInModule::currentAddInModule();
    if (!module || !module->TrackFactory())
        return;
    const ISoundTrackPtr sound
        = module->TrackFactory()->newSoundTrackForRecording(TGlob {}, nullptr, nullptr);
    if (!sound)
        return;
    sound->setAuthor(AppProps::getDefaultAuthor());
    // The new take is selected before recording starts because actionFailed works on the selected
    // index: if the recording fails, that index has to be the take's.
    addAndSelect(sound);
    SoundMgr::getInstance().doRecord(sound, false);
}

void SlideWrapper::deleteSelected()
{
    // The slide is looked up first, so nothing is deleted when it has been removed or another
    // presentation without that slide id is active.
    if (Count() == 0 || fSelectedIndex < 0 || !getDeleteEnabled() || !findBySlideId(fSlideId))
        return;
    // The link has to go first, while the recording is still the selected item; the base class's
    // deletion that follows changes the selection's list.
    deleteLink(getSelectedItem());
    AbstractPlaylist::deleteSelected();
}

bool SlideWrapper::next()
{
    // With three recordings, indexes 0 and 1 step on within the list, and index 2 starts the
    // search for a later slide. An empty list goes straight to that search.
    if (Count() > 0 && fSelectedIndex < Count() - 1)
        return AbstractPlaylist::next();
    return gotoSlideWithAudio(true);
}

bool SlideWrapper::previous()
{
    // Index 0, and a negative index for no selection, start the search for an earlier slide.
    if (Count() > 0 && fSelectedIndex > 0)
        return AbstractPlaylist::previous();
    return gotoSlideWithAudio(false);
}

DragDropResultType SlideWrapper::importFile(const IFileInfoPtr& soundFile)
{
    ErrorHandler::instance().warn(translate("adding a sound file."));
    if (!SoundTrack::isValidSoundFile(soundFile))
        return ddFileNotSupported;
    const QString presentation = getActivePresentationFullname();
    TAddInModule* module = TAddInModule::currentAddInModule();
    // A presentation that was never saved has a name without a folder, so there would be no place
    // beside it for the copy.
    if (presentation.isEmpty() || QDir::isRelativePath(presentation) || !module || !module->TrackFactory()) {
        ErrorHandler::instance().warn(translate("Please save your presentation before adding a sound file."));
        return ddInvalidState;
    }
    ISoundTrackPtr sound = module->TrackFactory()->newSoundTrack(TGlob {}, nullptr, nullptr);
    if (!sound || !sound->getClassification())
        return ddInvalidState;
    // The copy keeps the dropped file's own format: an MP3 under the preferred format's name
    // would be a file no reader or tag writer takes for what it is.
    const QString extension = soundFile->Extension().toLower();
    // The new track already has a name in the preferred format. Dropping x.mp3 while that name is
    // Talk.zav.wav builds a new one from Talk, .zav and .mp3; a name that already ends in .mp3, in
    // whatever case, is kept.
    if (!sound->getClassification()->Name().endsWith(extension, Qt::CaseInsensitive)) {
        const QFileInfo named(presentation);
        sound->setClassification(
            DirectoryInfo::create(named.absolutePath())
                ->uniqueFileName(named.completeBaseName(), QStringLiteral(".zav") + extension));
        // The format details must follow the new name, since the track was set up for the
        // preferred format and not for that of the dropped file.
        getFormatMgr()->initializeFormatInfo(sound, getFormatMgr()->extensionToAudioFormat(soundFile));
    }
    // The target name is final from here on; copying any earlier would put the file under the
    // preferred format's name.
    File2::copy(soundFile->FullName(), sound->getClassification()->FullName(), false);
    sound->getStore()->save(sound);
    // The window lists the dropped sound with the slide's others.
    const ScopedFlag noAutoPlay(fAutoPlay, false);
    setSelectedIndex(Add(sound));
    return ddSuccess;
}

int SlideWrapper::indexOfSound(const ISoundTrackPtr& sound)
{
    return find(sound);
}

// Gives the index the sound had before it was taken out, or a negative number when it was not
// listed. Taking the shape off the slide is deleteLink's work and is not done here.
int SlideWrapper::removeSound(const ISoundTrackPtr& sound)
{
    const int index = indexOfSound(sound);
    if (index >= 0)
        RemoveAt(index);
    return index;
}

QPoint SlideWrapper::deleteLink(const ISoundTrackPtr& sound)
{
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    const ComPtr<IPowerSlide> slide = file ? findBySlideId(fSlideId) : nullptr;
    if (!slide)
        return kNoLink;
    slideWrapperLog()->debug(QStringLiteral("removed link to sound: ") + file->Name());
    QPoint place = kNoLink;
    forEachMedia(slide.get(), [&](IPowerShape* shape, const QString& link) {
        // The comparison is exact, including case: for a.zav.mp3, neither sub/a.zav.mp3 nor
        // A.zav.mp3 matches.
        if (link.isEmpty() || !QDir::isRelativePath(link) || link != file->Name())
            return false;
        float left = 0, top = 0;
        // The position has to be read before Delete, as the shape cannot be asked afterwards.
        shape->get_Left(&left);
        shape->get_Top(&top);
        shape->Delete();
        // The cast drops the fraction, so a Left of 12.7 is returned as 12.
        place = { int(left), int(top) };
        // Stops at the first match; a second shape that links the same file stays on the slide.
        return true;
    });
    return place;
}

// Shows the nearest slide with recordings before or after this playlist's own slide, which need
// not be the one on screen. This playlist's list and slide id stay unchanged. Without a
// presentation it returns false and gives no warning.
bool SlideWrapper::gotoSlideWithAudio(bool forward)
{
    const ComPtr<IPowerPresentation> presentation = activePresentation();
    if (!presentation)
        return false;
    ComPtr<IPowerSlides> slides;
    LONG count = 0, index = 0;
    // If the slide has been deleted there is no place to start from, and the search ends in the
    // warning below.
    const ComPtr<IPowerSlide> current = findBySlideId(fSlideId);
    if (current && SUCCEEDED(presentation->get_Slides(slides.put())) && slides
        && SUCCEEDED(slides->get_Count(&count)) && SUCCEEDED(current->get_SlideIndex(&index))) {
        // One loop serves both directions: from slide 3 of 5 it tries 4 and 5 going forward, or 2
        // and 1 going back. It does not wrap around at either end.
        for (LONG at = forward ? index + 1 : index - 1; forward ? at <= count : at >= 1;
             at += forward ? 1 : -1) {
            ComPtr<IPowerSlide> slide;
            if (SUCCEEDED(slides->Item(at, slide.put())) && hasZavMedia(slide.get())) {
                activateSlide(slide.get());
                return true;
            }
        }
    }
    ErrorHandler::instance().warn(translate("No more Tellora audio comments found."));
    return false;
}

// --- the active presentation ----------------------------------------------------------------

ComPtr<IPowerPointApplication> SlideWrapper::application()
{
    TAddInModule* module = TAddInModule::currentAddInModule();
    ComPtr<IPowerPointApplication> result;
    // The host is asked for its PowerPoint interface on each call; the result stays null without a
    // module or a host.
    if (module && module->hostApplication())
        module->hostApplication()->QueryInterface(IPowerPointApplication::iid, result.putVoid());
    return result;
}

ComPtr<IPowerPresentation> SlideWrapper::activePresentation()
{
    ComPtr<IPowerPresentation> presentation;
    // A failed call, as when no presentation is open, becomes null, which the callers test for.
    if (const auto app = application(); app && FAILED(app->get_ActivePresentation(presentation.put())))
        presentation = nullptr;
    return presentation;
}

// PowerPoint keeps a slide's SlideID when slides are moved or inserted, while its index changes.
// That is why playlists remember the id and come here for the slide.
ComPtr<IPowerSlide> SlideWrapper::findBySlideId(int id)
{
    const ComPtr<IPowerPresentation> presentation = activePresentation();
    ComPtr<IPowerSlides> slides;
    ComPtr<IPowerSlide> slide;
    if (!presentation || FAILED(presentation->get_Slides(slides.put())) || !slides
        || FAILED(slides->FindBySlideID(LONG(id), slide.put())))
        return nullptr;
    return slide;
}

std::shared_ptr<SlideWrapper> SlideWrapper::getSlideWrapperForId(int slideId)
{
    return wrapperOf(findBySlideId(slideId));
}

std::shared_ptr<SlideWrapper> SlideWrapper::getSlideFromRange(IPowerSlideRange* range)
{
    return wrapperOf(firstSlideOf(range));
}

int SlideWrapper::getSlideIdFromRange(IPowerSlideRange* range)
{
    const ComPtr<IPowerSlide> slide = firstSlideOf(range);
    LONG id = 0;
    return slide && SUCCEEDED(slide->get_SlideID(&id)) ? int(id) : kNoSlide;
}

std::shared_ptr<SlideWrapper> SlideWrapper::getFirstSlide()
{
    return slideAt(false);
}

std::shared_ptr<SlideWrapper> SlideWrapper::getLastSlide()
{
    return slideAt(true);
}

std::shared_ptr<SlideWrapper> SlideWrapper::getActiveSlide()
{
    const auto app = application();
    ComPtr<IPowerDocumentWindow> window;
    if (!app || FAILED(app->get_ActiveWindow(window.put())) || !window)
        return nullptr;
    ComPtr<IPowerView> view;
    LONG viewType = 0;
    // The view's type is just logged; the choice below goes by the active pane, because a window
    // in normal view holds several panes.
    if (SUCCEEDED(window->get_View(view.put())) && view && SUCCEEDED(view->get_Type(&viewType)))
        slideWrapperLog()->debug(viewTypeName(int(viewType)) + QStringLiteral("(") + QString::number(viewType)
            + QStringLiteral(")"));
    ComPtr<IPowerPane> pane;
    LONG paneType = 0;
    if (FAILED(window->get_ActivePane(pane.put())) || !pane || FAILED(pane->get_ViewType(&paneType)))
        return nullptr;
    switch (paneType) {
    case ppViewSlide:
    case ppViewNotesPage:
    case ppViewOutline: {
        ComPtr<IPowerSlide> slide;
        // If the view cannot name its slide, the pointer stays null and so does the result.
        if (view)
            view->get_Slide(slide.put());
        return wrapperOf(slide);
    }
    // The sorter shows many slides at once, so the selection decides: the first slide of the
    // selected range, or null when something other than slides is selected.
    case ppViewSlideSorter: {
        ComPtr<IPowerSelection> selection;
        ComPtr<IPowerSlideRange> range;
        LONG type = 0;
        if (SUCCEEDED(window->get_Selection(selection.put())) && selection
            && SUCCEEDED(selection->get_Type(&type)) && type == ppSelectionSlides
            && SUCCEEDED(selection->get_SlideRange(range.put())))
            return getSlideFromRange(range.get());
        return nullptr;
    }
    // These views are expected but give no slide; they are listed so that they do not reach the
    // warning under default.
    case ppViewSlideMaster:
    case ppViewHandoutMaster:
    case ppViewNotesMaster:
    case ppViewTitleMaster:
    case ppViewNormal:
        return nullptr;
    default:
        slideWrapperLog()->warn(QStringLiteral("Unexpected view type: ") + QString::number(paneType));
        return nullptr;
    }
}

QString SlideWrapper::getActivePresentationFullname()
{
    const ComPtr<IPowerPresentation> presentation = activePresentation();
    ComBstr name;
    if (!presentation || FAILED(presentation->get_FullName(name.out())))
        return {};
    const QString fullName = qstringOf(name.get());
    slideWrapperLog()->debug(QStringLiteral("Active Presentation is: ") + fullName);
    return fullName;
}

// Finds out which kind of view has the focus, moves the focus to the slide pane when a normal view
// has one, and then sets the slide. The window is left on its current slide when a master is being
// edited.
void SlideWrapper::activateSlide(IPowerSlide* slide)
{
    const auto app = application();
    ComPtr<IPowerDocumentWindow> window;
    if (!slide || !app || FAILED(app->get_ActiveWindow(window.put())) || !window)
        return;
    ComPtr<IPowerPane> active;
    LONG view = 0, windowView = 0;
    // If the pane cannot be read, view stays 0, which is neither a master nor the normal view, so
    // the slide is still set at the end.
    if (SUCCEEDED(window->get_ActivePane(active.put())) && active)
        active->get_ViewType(&view);
    ComPtr<IPowerPanes> panes;
    LONG count = 0;
    if (SUCCEEDED(window->get_ViewType(&windowView)) && windowView == ppViewNormal
        && SUCCEEDED(window->get_Panes(panes.put())) && panes && SUCCEEDED(panes->get_Count(&count))) {
        for (LONG i = 1; i <= count; ++i) {
            ComPtr<IPowerPane> pane;
            LONG type = 0;
            if (FAILED(panes->Item(i, pane.put())) || FAILED(pane->get_ViewType(&type)))
                continue;
            // Moving the focus here takes it off the outline or notes pane, and the search needs
            // no further panes.
            if (type == ppViewSlide) {
                pane->Activate();
                view = ppViewSlide;
                break;
            }
            // A master pane ends the search and is remembered in view, so the last test leaves the
            // window alone.
            if (isMasterView(type)) {
                view = type;
                break;
            }
        }
    }
    ComPtr<IPowerView> shown;
    if (!isMasterView(view) && view != ppViewNormal && SUCCEEDED(window->get_View(shown.put())) && shown)
        shown->put_Slide(slide);
}

bool SlideWrapper::getShowCommentsOnSlide()
{
    return gShowCommentsOnSlide;
}

void SlideWrapper::setShowCommentsOnSlide(bool value)
{
    gShowCommentsOnSlide = value;
}

QString SlideWrapper::getLinkedFileName(IPowerShape* shape)
{
    ComPtr<IPowerLinkFormat> link;
    ComBstr name;
    // A null shape, a shape without a link and a link whose source cannot be read all give the
    // same empty name.
    if (!shape || FAILED(shape->get_LinkFormat(link.put())) || !link
        || FAILED(link->get_SourceFullName(name.out())))
        return {};
    return qstringOf(name.get());
}

bool SlideWrapper::isZavMediaName(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Talk2.zav.mp3 is cut at its last dot to Talk2.zav and passes. Talk.mp3 becomes Talk and
    // fails, as does Talk.zav itself, since its only extension is cut off. Talk.ZAV.mp3 fails on
    // case.
    if ((dot < 0 ? name : name.left(dot)).endsWith(QLatin1String(".zav")))
        return true;
    slideWrapperLog()->warn(QStringLiteral("not a Tellora file: ") + path);
    return false;
}

// Goes by link names alone and stops at the first match. A slide whose recordings are missing on
// disk still counts, so the playlist made for it can be empty.
bool SlideWrapper::hasZavMedia(IPowerSlide* slide)
{
    return forEachMedia(
        slide, [](IPowerShape*, const QString& link) { return !link.isEmpty() && isZavMediaName(link); });
}

QString SlideWrapper::viewTypeName(int type)
{
    // The position in the table is the view's number: 9 gives ViewNormal. The null entries at 0
    // and 11 have no name and give the unknown text, as do numbers outside the table.
    static const char* const names[] = { nullptr, "ViewSlide", "ViewSlideMaster", "ViewNotesPage",
        "ViewHandoutMaster", "ViewNotesMaster", "ViewOutline", "ViewSlideSorter", "ViewTitleMaster",
        "ViewNormal", "ViewPrintPreview", nullptr, "ViewMasterThumbnails" };
    if (type >= 1 && type < int(std::size(names)) && names[type])
        return QLatin1String(names[type]);
    return QStringLiteral("unknown View");
}

// --- the presentation with its recordings ------------------------------------------------------

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// An answer other than Ok counts as a refusal.
bool userAgrees(const QString& question)
{
    return UserDialogs::instance()->askQuestion(MessageKind::Confirmation, question,
               { DialogButton::Ok, DialogButton::Cancel }, DialogButton::Ok)
        == DialogButton::Ok;
}

} // namespace

// An empty optional means the user cancelled, while an empty list means there was nothing to pack;
// callers have to tell the two apart. The media's names are not tested for .zav, so other linked
// sounds and films in the folder are listed too.
std::optional<std::vector<IFileInfoPtr>> SlideWrapper::getLinkedMediaFiles(
    const QString& dir, bool interactive)
{
    std::vector<IFileInfoPtr> files;
    const ComPtr<IPowerPresentation> presentation = activePresentation();
    if (!presentation)
        return files;
    // Starting from true means that no question is asked when the saved state cannot be read.
    VARIANT_BOOL saved = VARIANT_TRUE;
    bool saveFirst = false;
    if (interactive && SUCCEEDED(presentation->get_Saved(&saved)) && saved == VARIANT_FALSE) {
        if (!userAgrees(translate("Presentation needs to be saved. Proceed?")))
            return std::nullopt;
        // The consent is just noted here; the save itself follows after the slides have been read.
        saveFirst = true;
    }
    slideWrapperLog()->debug(QStringLiteral("ready to determine files from directory: ") + dir);

    QStringList listed;
    QString report;
    ComPtr<IPowerSlides> slides;
    LONG count = 0;
    if (SUCCEEDED(presentation->get_Slides(slides.put())) && slides && SUCCEEDED(slides->get_Count(&count))) {
        for (LONG index = 1; index <= count; ++index) {
            ComPtr<IPowerSlide> slide;
            if (FAILED(slides->Item(index, slide.put())))
                continue;
            forEachMedia(slide.get(), [&](IPowerShape*, const QString& link) {
                // A media shape that links nothing carries its sound inside the presentation.
                if (link.isEmpty())
                    return false;
                QString file = fileInFolder(dir, link);
                // An absolute link that leads elsewhere gets a second chance by its name:
                // D:/old/a.mp3 becomes a.mp3 in dir if that is a file there. A relative link that
                // leaves dir gets none and goes into the report.
                if (file.isEmpty() && !QDir::isRelativePath(link)) {
                    const QString beside = fileInFolder(dir, QFileInfo(link).fileName());
                    if (QFileInfo(beside).isFile())
                        file = beside;
                }
                if (file.isEmpty())
                    report += link
                        + translate(
                            ": Ignoring media file because link points to another path. Avoid this problem "
                            "by "
                            "saving your media files in the presentation directory.")
                        + kCrLf;
                else if (!QFileInfo(file).isFile())
                    report += file + translate(": Linked file not found.")
                        + translate(" (slide %1)").arg(index) + kCrLf;
                // A recording linked on several slides is packed once: a zip holds each name once.
                else if (!listed.contains(file)) {
                    // fileInFolder returns cleaned absolute paths, so a.mp3 and ./a.mp3 are
                    // recognised as the same file.
                    listed << file;
                    files.push_back(FileInfo::create(file));
                }
                return false;
            });
        }
    }

    // A failed save throws before a list is returned, so createZipFile does not go on to pack an
    // outdated presentation file. Without interactive, saveFirst stays false and nothing is saved.
    if (saveFirst && FAILED(presentation->Save()))
        throw EInOutError(
            translate("The presentation could not be saved: ") + getActivePresentationFullname());
    if (interactive && !report.isEmpty())
        ErrorHandler::instance().warn(
            translate("This presentation contains links to files that are not in the same directory as the "
                      "presentation or links with absolute paths.")
            + QLatin1Char(' ')
            + translate(
                "These files would not be accessible on another computer unless the directory structured "
                "matched exactly and are NOT included in the zip file.")
            + kCrLf + kCrLf + translate("The following linked files are not included: ") + kCrLf + report);
    return files;
}

std::vector<ISlideWrapperPtr> SlideWrapper::slidesWithAudio()
{
    std::vector<ISlideWrapperPtr> list;
    const ComPtr<IPowerPresentation> presentation = activePresentation();
    ComPtr<IPowerSlides> slides;
    LONG count = 0;
    if (!presentation || FAILED(presentation->get_Slides(slides.put())) || !slides
        || FAILED(slides->get_Count(&count)))
        return list;
    for (LONG index = 1; index <= count; ++index) {
        ComPtr<IPowerSlide> slide;
        // A slide that cannot be read is left out, and the rest still follow in order.
        if (SUCCEEDED(slides->Item(index, slide.put())) && hasZavMedia(slide.get()))
            list.push_back(std::make_shared<SlideWrapper>(slide.get()));
    }
    return list;
}

IFileInfoPtr SlideWrapper::createZipFile()
{
    const QString fullName = getActivePresentationFullname();
    const QFileInfo presentation(fullName);
    // A presentation never saved has a bare name and no file.
    if (QDir::isRelativePath(fullName) || !presentation.isFile())
        throw EInOutError(QStringLiteral("Presentation file does not exist (") + fullName + QLatin1Char(')'));
    // Called outside the try block, so a failed save leaves this method as an exception, while
    // failures further down become a warning and null.
    std::optional<std::vector<IFileInfoPtr>> files = getLinkedMediaFiles(presentation.absolutePath(), true);
    if (!files)
        return nullptr;
    try {
        slideWrapperLog()->debug(
            QStringLiteral("zipping: ") + QString::number(files->size()) + QStringLiteral(" Tellora files"));
        // The index page is offered only when at least one linked file was found.
        if (!files->empty()
            && userAgrees(
                translate("Should an index page be generated that lists slides with audio comments?"))) {
            std::vector<LONG> slideIds;
            // The ids are gathered before the page is created, and they still name the same slides
            // after an inserted slide has shifted the indexes.
            for (const ISlideWrapperPtr& slide : slidesWithAudio())
                slideIds.push_back(slide->getSlideId());
            SlideWriter::createIndexPage(activePresentation().get(), slideIds);
        }
        // Only the last extension is replaced: Talk.v2.pptx gives Talk.v2.zip.
        const QString zip = presentation.absolutePath() + QLatin1Char('/') + presentation.completeBaseName()
            + QStringLiteral(".zip");
        files->push_back(FileInfo::create(presentation.absoluteFilePath()));
        // With the presentation's folder as the base, a recording in a subfolder is stored as
        // audio/a.mp3, so the presentation's relative link to it still fits after unpacking.
        SimpleZip zipper(zip, QFileInfo(zip).absolutePath());
        zipper.addFiles(*files);
        zipper.createZipFile();
        return FileInfo::create(zip);
    } catch (const std::exception& ex) {
        ErrorHandler::instance().warn(Exception::messageOf(ex));
        return nullptr;
    }
}

void SlideWrapper::exportSelected()
{
    try {
        // Null means the user cancelled or has already seen a warning, so nothing more is said.
        // The catch below is for what createZipFile lets through, such as a presentation without a
        // file or a failed save.
        if (const IFileInfoPtr zip = createZipFile())
            ErrorHandler::instance().info(translate("Finished creating file: %1").arg(zip->FullName()));
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(Exception::messageOf(ex));
    }
}

bool SlideWrapper::sendViaEmail()
{
    try {
        const IFileInfoPtr zip = createZipFile();
        if (!zip)
            return false;
        // With webmail, true means that the path is on the clipboard, not that a message was sent;
        // the zip has to stay on disk for the user to attach.
        if (AppProps::useWebmail()) {
            copyPathToClipboard(zip);
            ErrorHandler::instance().info(translate(
                "Path to your audio message has been copied to the clipboard. Switch to your webbrowser, "
                "create a new email message and paste into the attachment field."));
            return true;
        }
        return EmailMgr::sendFile(zip, QString(), QString());
    } catch (const std::exception& ex) {
        ErrorHandler::instance().error(Exception::messageOf(ex));
        return false;
    }
}

} // namespace tellora::addin
