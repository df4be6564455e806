#include "addin/PowerStore.h"

#include "addin/ControlWindow.h"
#include "addin/KeptTake.h"
#include "addin/SlideWrapper.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/IFileInfo.h"
#include "common/TLogger.h"
#include "shell/TfoMainSquare.h"
#include "sounds/AbstractPlaylist.h"
#include "sounds/BstrText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tellora::addin {

using platform::com::ComBstr;
using platform::com::ComPtr;

namespace {

TLogger* powerStoreLog()
{
    return TLogger::getLogger(QStringLiteral("PowerStore"));
}

// A recording's shape: 20 x 20 points.
constexpr float kLinkSize = 20;
constexpr float kLinkSpacing = 30;

// The slide playlist the control window shows and the slide it lists, for a sound about to be
// linked there; null, with the reason logged, when there is none. gone tells whether the slide is
// no longer there to take it: the window closed with its presentation, or the slide was deleted.
struct SlideTarget {
    std::shared_ptr<ISlideWrapper> playlist;
    ComPtr<IPowerSlide> slide;
    bool gone = false;
};

SlideTarget slideTarget(const ISoundTrackPtr& sound)
{
    TfoMainSquare* window = ControlWindow::getLiveInstance();
    const auto playlist = window ? std::dynamic_pointer_cast<ISlideWrapper>(window->getPlayList()) : nullptr;
    if (!playlist) {
        powerStoreLog()->error(QStringLiteral("trying to save Soundtrack but playlist is nil"));
        return { nullptr, nullptr, true };
    }
    playlist->setDeleteEnabled(true);
    if (!sound || !sound->getClassification()) {
        powerStoreLog()->error(QStringLiteral("sound.Classification may not be nil"));
        return {};
    }
    const ComPtr<IPowerSlide> slide = SlideWrapper::findBySlideId(playlist->getSlideId());
    if (!slide) {
        powerStoreLog()->warn(QStringLiteral("trying to save but unable to find slide with ")
            + QString::number(playlist->getSlideId()));
        return { playlist, nullptr, true };
    }
    return { playlist, slide };
}

// Links the sound's file on the slide: below the slide's other recordings, beside the slide
// when they are not to be seen in the show; or at a place it had before. False when the
// presentation program did not take the link.
bool linkOnSlide(const SlideTarget& target, const ISoundTrackPtr& sound, const QPoint* place = nullptr)
{
    ComPtr<IPowerShapes> shapes;
    ComPtr<IPowerShape> shape;
    const float top = place ? float(place->y()) : kLinkSpacing * float(target.playlist->Count());
    if (FAILED(target.slide->get_Shapes(shapes.put())) || !shapes
        || FAILED(shapes->AddMediaObject(bstrOf(sound->getClassification()->FullName()).get(),
            place ? float(place->x()) : 0, top, kLinkSize, kLinkSize, shape.put()))
        || !shape) {
        // The recording stays in its file beside the presentation.
        powerStoreLog()->error(QStringLiteral("unable to link ") + sound->getClassification()->FullName());
        return false;
    }
    if (!place)
        shape->put_Left(SlideWrapper::getShowCommentsOnSlide() ? 10 : -25);
    powerStoreLog()->debug(QStringLiteral("number of Tellora comments on this slide: ")
        + QString::number(target.playlist->Count()));
    return true;
}

QString titleOf(IPowerSlide* slide)
{
    ComPtr<IPowerShapes> shapes;
    ComPtr<IPowerShape> title;
    VARIANT_BOOL hasTitle = VARIANT_FALSE;
    ComBstr text;
    if (FAILED(slide->get_Shapes(shapes.put())) || !shapes || FAILED(shapes->get_HasTitle(&hasTitle))
        || hasTitle != VARIANT_TRUE || FAILED(shapes->get_Title(title.put())) || !title
        || FAILED(title->get_Text(text.out())))
        return {};
    return qstringOf(text.get());
}

} // namespace

void PowerStore::save(const ISoundTrackPtr& sound)
{
    powerStoreLog()->debug(QStringLiteral("starting to save sound"));
    const SlideTarget target = slideTarget(sound);
    // The take is whole in its file beside the presentation, where nothing removes it: a take no
    // slide links is told, with where it is, or the user would never hear of it.
    if (target.gone)
        throw keptInPlaceError(sound,
            QCoreApplication::translate("PowerStore",
                "The slide this recording was made for is no longer there (it was deleted, or its "
                "presentation was closed), so the recording was not linked on any slide."));
    if (!target.slide)
        return;
    // The title reaches the file too: the take's tags were written before it was known.
    sound->setTitle(titleOf(target.slide.get()));
    SoundStore::saveHeader(sound, true);
    if (!linkOnSlide(target, sound))
        throw keptInPlaceError(sound,
            QCoreApplication::translate(
                "PowerStore", "The presentation program did not take the recording's link on its slide."));
    // The window shows the title it now has.
    if (const int index = target.playlist->IndexOf(sound); index >= 0)
        target.playlist->setItem(index, sound);
}

void PowerStore::saveHeader(const ISoundTrackPtr& sound, bool dontUpdate)
{
    if (dontUpdate) {
        SoundStore::saveHeader(sound, true);
        return;
    }
    powerStoreLog()->debug(QStringLiteral("starting to save changed header"));
    const SlideTarget target = slideTarget(sound);
    if (!target.slide)
        return;
    // The link goes first, so that the file is free to be written.
    const QPoint place = target.playlist->deleteLink(sound);
    SoundStore::saveHeader(sound, false);
    linkOnSlide(target, sound, place == kNoLink ? nullptr : &place);
}

void PowerStore::deleteSound(const ISoundTrackPtr& sound)
{
    powerStoreLog()->debug(QStringLiteral("ready to delete"));
    const IFileInfoPtr file = sound ? sound->getClassification() : nullptr;
    if (!file) {
        ErrorHandler::instance().warn(QCoreApplication::translate("PowerStore",
            "Nothing to delete. Did not find a Tellora comment on this slide or did not find a filename."));
        return;
    }
    powerStoreLog()->debug(QStringLiteral("Deleting file ") + file->FullName());
    try {
        if (file->Exists())
            SoundStore::deleteSound(sound);
    } catch (const std::exception& error) {
        powerStoreLog()->warn(QStringLiteral("Unable to delete file: ") + file->Name() + QStringLiteral(" ")
            + QString::fromUtf8(error.what()));
    }
}

PowerFactory::PowerFactory()
    : SoundTrackFactory(std::make_shared<PowerStore>())
{
}

void PowerFactory::initialize(ISoundTrackPtr& sound)
{
    SoundTrackFactory::initialize(sound);
    if (!sound || sound->getClassification())
        return;
    const QString presentation = SlideWrapper::getActivePresentationFullname();
    if (presentation.isEmpty() || QDir::isRelativePath(presentation)) {
        sound = nullptr;
        ErrorHandler::instance().warn(QCoreApplication::translate(
            "PowerFactory", "Please save your presentation before starting to record."));
        return;
    }
    const QFileInfo named(presentation);
    const IFormatMgrPtr formats = AbstractPlaylist::getFormatMgr();
    const TAudioFormat format = formats->getDestinationFormat(QStringLiteral("default"));
    // ".zav" goes into the extension, so that a number the folder adds to a taken name stands
    // before it (Talk.1234.zav.wma) and the file is still known as a recording of ours.
    sound->setClassification(DirectoryInfo::create(named.absolutePath())
                                 ->uniqueFileName(named.completeBaseName(),
                                     QStringLiteral(".zav") + formats->audioFormatToExtension(format)));
    formats->initializeFormatInfo(sound, format);
}

} // namespace tellora::addin
