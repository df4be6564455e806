#pragma once

#include "common/IDirectoryInfo.h"
#include "photos/PhotosExport.h"
#include "sounds/ISoundStore.h"
#include "sounds/ISoundTrack.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>
#include <vector>

class QObject;

namespace tellora {

class ImageShrinker;
class ZavArchive;
class ZavXMLContainer;

// The "slideshow" element of a show document: one "image" per photo in show order, each with
// its spoken comments as "audio" children, and at most one "introduction".
//
// In a show file beside the photos, "filename" and "dir" locate the files relative to the
// document's folder ("dir" written with "\", read with "\" or "/"). In an archive every file is
// an entry named by a plain "filename"; a document from an archive is read confined: a
// filename that is no plain name is refused and "dir" is not followed, so what an archive's
// document names always lies inside the folder it was unpacked into.
class TELLORA_PHOTOS_EXPORT ZavXMLSlideShow {
public:
    ZavXMLSlideShow(pugi::xml_node node, ZavXMLContainer* container);

    // The box photos are shrunk into when written into an archive; 0 stores them as they are.
    int TargetWidth() const { return fMaxWidth; }
    void setTargetWidth(int value) { fMaxWidth = value; }
    int TargetHeight() const { return fMaxHeight; }
    void setTargetHeight(int value) { fMaxHeight = value; }
    // A picture of w x h fitted into the target box, never enlarged.
    QSize fitSize(int w, int h) const;

    // The comments of image among audioFiles, appended to matches: the files whose base name
    // (without ".zav" + extension, else without the extension) is the photo's name without its
    // extension, in the given order; then those whose base name continues with "." and a whole
    // number (IMG_1.2.wma), sorted by name ignoring case.
    static void audioFilesForImage(const IFileInfoPtr& image, const std::vector<IFileInfoPtr>& audioFiles,
        std::vector<IFileInfoPtr>& matches);
    // The JPEG photos of dir sorted by name ignoring case, and its sound files in listing order
    // with the folder's introduction (a file named only by its extension) first.
    static void filesInDir(const IDirectoryInfoPtr& dir, std::vector<IFileInfoPtr>& imageFiles,
        std::vector<IFileInfoPtr>& audioFiles);

    // Appends an "image" for img with an "audio" per file of audios. With a saver the files are
    // stored through it (the photo shrunk when imageView is given and the target box is set);
    // otherwise they are named relative to the container's root folder, comments by the MP3
    // name a conversion would give when asMp3.
    void addImage(const IFileInfoPtr& img, const std::vector<IFileInfoPtr>& audios, ZavArchive* archive,
        ImageShrinker* imageView, bool asMp3);
    // Stores the photo through the archive's saver, shrunk and watermarked when imageView is
    // given and the target box is set, with a thumbnail when the saver asks for them; answers
    // the stored name (empty when a photo that could not be processed was passed over).
    QString addImageToArchive(const IFileInfoPtr& img, ZavArchive& archive, ImageShrinker* imageView);
    // Every photo of dir with its comments, after the folder's introduction; a box given in
    // maxWidth and maxHeight becomes the target box.
    void addFromDir(const IDirectoryInfoPtr& dir, ZavArchive* archive, int maxWidth, int maxHeight);
    void addFromFiles(const std::vector<IFileInfoPtr>& images, const std::vector<IFileInfoPtr>& audios,
        const IFileInfoPtr& intro, ZavArchive* archive, QObject* progressMonitor, bool asMp3);
    // Per sound its attachment's first photo with the sound's file as comment, then each further
    // photo of the attachment as an "image" without comment. A sound without a photo is passed
    // over.
    void addFromSoundList(const std::vector<ISoundTrackPtr>& sounds, ZavArchive* archive, bool asMp3);
    void addIntro(const IFileInfoPtr& introFile, ZavArchive* archive);
    // Stores an audio file through the archive's saver and reports one audio file of progress.
    QString saveAudioFile(const IFileInfoPtr& audio, ZavArchive& archive, bool asMp3);

    // The entries an archive's show is unpacked from: the document and the files it names, each
    // once. A named file that is no plain name throws, saying so.
    QStringList archiveEntries() const;
    // The files the photos name, with their comments, each once (no introduction).
    QStringList photoAndCommentNames() const;
    // Drops every photo with its comments; the rest of the element stays.
    void removeImages();
    // Appends the show's entries: one sound per comment (or one without a file for a photo
    // without comment), each with an attachment of its own holding the photo. Files resolve
    // against baseDir; confined (a document from an archive) refuses names that are no plain
    // names with an Exception and ignores "dir".
    void getSounds(std::vector<ISoundTrackPtr>& sounds, const ISoundStorePtr& store,
        const IDirectoryInfoPtr& baseDir, bool confined);

    // A name without a folder part: not empty, no "/" or "\", not "." or "..".
    static bool isPlainName(const QString& name);

private:
    // The files the photos and their comments name (and the introduction's), each once.
    QStringList namedFiles(bool withIntroduction) const;
    // Sets "dir" and "filename" of element from file, relative to the container's root folder.
    void setLocation(pugi::xml_node element, const IFileInfoPtr& file);
    static IFileInfoPtr resolve(
        const pugi::xml_node& element, const IDirectoryInfoPtr& baseDir, bool confined);

    pugi::xml_node fNode;
    ZavXMLContainer* fContainer;
    int fMaxWidth = 0;
    int fMaxHeight = 0;
};

} // namespace tellora
