#pragma once

#include "platform/office/om/OfficeInterfaces.h"
#include "sounds/AbstractPlaylist.h"

#include <QPoint>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

namespace tellora::addin {

// What the presentation program's control window and store ask of a slide's playlist: the slide
// it lists, and the removal of a recording's link from that slide.
// {C86B9D6C-3684-4FCE-BC42-B3A8E64A0BF8}
class ISlideWrapper : public virtual IPlaylist {
public:
    virtual int getSlideId() = 0;
    // Removes the first shape on the slide that links the sound's file by its bare file name
    // (a relative link; absolute links stay) and gives the shape's Left and Top in whole points;
    // kNoLink when nothing was removed.
    virtual QPoint deleteLink(const ISoundTrackPtr& sound) = 0;
};

using ISlideWrapperPtr = std::shared_ptr<ISlideWrapper>;

// Where deleteLink found no link, and the id of no slide.
inline constexpr int kNoSlide = INT_MAX;
inline const QPoint kNoLink { INT_MAX, INT_MAX };

// The recordings linked on one slide of the active presentation. A recording is an audio file
// beside the presentation, named <presentation>.zav.<ext> (made unique by a number before ".zav"),
// linked on the slide as a small media shape. The list is read once, when the playlist is made;
// next and previous go on to the next or previous slide with recordings at the list's ends.
class SlideWrapper : public AbstractPlaylist, public ISlideWrapper {
public:
    // Over the slide's linked recordings; an empty playlist for a null slide.
    explicit SlideWrapper(IPowerSlide* slide);

    // --- ISlideWrapper
    int getSlideId() override { return fSlideId; }
    QPoint deleteLink(const ISoundTrackPtr& sound) override;

    // --- the playlist
    QString getClassName() override { return QStringLiteral("SlideWrapper"); }
    QString getModuleTitle() override { return QStringLiteral("PowerPoint"); }
    bool getNextEnabled() override { return true; }
    bool getPreviousEnabled() override { return true; }
    // A failed take goes with its link; any other failed sound only leaves the list.
    void actionFailed(ActionType action) override;
    // A new recording on the slide (append is not used: a slide always gets a new one).
    void doRecord(bool append) override;
    // Unlinks the selected recording and moves its file to the trash.
    void deleteSelected() override;
    // The window's "Delete > Audio": a recording on a slide is its linked file, so it goes with
    // its link as deleteSelected does; a link whose file went to the trash would stay behind.
    void deleteSoundFile() override { deleteSelected(); }
    bool next() override;
    bool previous() override;
    // A dropped sound file is copied beside the presentation and linked on the slide.
    DragDropResultType importFile(const IFileInfoPtr& soundFile) override;

    // Packs the presentation with its recordings (createZipFile) and reports the zip made.
    // Failures are reported; nothing is thrown.
    void exportSelected() override;
    // Packs the presentation with its recordings and hands the zip on: with webmail its path goes
    // to the clipboard, otherwise the mail program gets it as the one attachment. False when no
    // zip was made or the mail could not be started.
    bool sendViaEmail() override;

    int indexOfSound(const ISoundTrackPtr& sound);
    int removeSound(const ISoundTrackPtr& sound);

    // --- the active presentation
    static platform::com::ComPtr<IPowerPointApplication> application();
    static platform::com::ComPtr<IPowerPresentation> activePresentation();
    // The slide with that SlideID; null without a presentation or such a slide.
    static platform::com::ComPtr<IPowerSlide> findBySlideId(int id);
    static std::shared_ptr<SlideWrapper> getSlideWrapperForId(int slideId);
    // The playlist of a range's first slide; null for a null or empty range.
    static std::shared_ptr<SlideWrapper> getSlideFromRange(IPowerSlideRange* range);
    // The range's first slide's SlideID; kNoSlide for a null or empty range.
    static int getSlideIdFromRange(IPowerSlideRange* range);
    static std::shared_ptr<SlideWrapper> getFirstSlide();
    static std::shared_ptr<SlideWrapper> getLastSlide();
    // The playlist of the slide the active window shows; null where the view shows no one slide.
    static std::shared_ptr<SlideWrapper> getActiveSlide();
    // Empty without a presentation or when its name cannot be read.
    static QString getActivePresentationFullname();
    // Shows the slide in the active window (in its slide pane when the window has one).
    static void activateSlide(IPowerSlide* slide);
    static bool getShowCommentsOnSlide();
    static void setShowCommentsOnSlide(bool value);

    // The file a shape links, as the link names it; empty for a shape that links none.
    static QString getLinkedFileName(IPowerShape* shape);
    // Whether a linked file is one of ours: its name without the last extension ends with ".zav"
    // (exactly so). Another name is logged.
    static bool isZavMediaName(const QString& path);
    static bool hasZavMedia(IPowerSlide* slide);
    static QString viewTypeName(int type);

    // --- the presentation with its recordings
    // The files the active presentation's media shapes link, for packing beside it in its folder
    // dir: every media shape of every slide in order, each existing file once, in the order first
    // linked. A link that points out of dir (unless a file of its name lies in dir) or to a file
    // that is missing is left out and, when interactive, listed in one warning. When interactive
    // and the presentation has unsaved changes, the user is asked to let it be saved first; no
    // list for Cancel. Empty without a presentation. Throws Exception when the save fails.
    static std::optional<std::vector<IFileInfoPtr>> getLinkedMediaFiles(const QString& dir, bool interactive);
    // A playlist for each slide that carries recordings of ours, in slide order.
    static std::vector<ISlideWrapperPtr> slidesWithAudio();
    // Writes <presentation>.zip beside the presentation: the recordings it links in its folder,
    // then the presentation as saved on disk. Offers to insert the summary slide first (into the
    // open presentation only). Null when the user cancelled or a failure was reported (as a
    // warning); an older zip is then left as it was. Throws EInOutError when the presentation
    // has no file on disk.
    static IFileInfoPtr createZipFile();

private:
    bool gotoSlideWithAudio(bool forward);

    int fSlideId = kNoSlide;
};

} // namespace tellora::addin
