/*
 * Builds the slideshow element from photos and sounds, and turns it back into sound tracks. The
 * addFrom methods pair each photo with its comments and go through addImage, which either stores
 * the files through the archive's saver and records the stored names, or records where the files
 * lie. On the way back, getSounds resolves those names to files, and archiveEntries lists what an
 * archive must contain. The size bounds fMaxWidth and fMaxHeight are shared by the adding methods
 * and decide whether photos are shrunk for an archive. The node and the container are borrowed and
 * must outlive the object.
 */
#include "photos/ZavXMLSlideShow.h"

#include "common/DirectoryInfo.h"
#include "common/EInOutError.h"
#include "common/ErrorHandler.h"
#include "common/FileInfo.h"
#include "common/ImageShrinker.h"
#include "common/SoundFiles.h"
#include "common/Translation.h"
#include "photos/ZavArchive.h"
#include "photos/ZavArchiveSaver.h"
#include "photos/ZavXMLContainer.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundTrack.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

namespace tellora {

namespace {

constexpr int kJpegQuality = 80;

// A missing attribute and an empty one both give an empty string, and the callers treat them
// alike.
QString attributeText(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// The node is passed by value but is only a handle, so the element in the document changes.
void setAttribute(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

QByteArray jpegOf(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    ImageShrinker::ImageIo().write(image, buffer, "jpeg", kJpegQuality);
    return data;
}

// False when there is no application object, so errors are then thrown and not shown.
bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The file name without its last extension.
QString withoutExtension(const QString& name)
{
    // Only the last dot counts: "IMG_1.2.jpg" gives "IMG_1.2", and ".jpg" gives an empty name.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

} // namespace

// container may be null; setLocation then writes no "dir" attributes.
ZavXMLSlideShow::ZavXMLSlideShow(pugi::xml_node node, ZavXMLContainer* container)
    : fNode(node)
    , fContainer(container)
{
}

QSize ZavXMLSlideShow::fitSize(int w, int h) const
{
    return ImageShrinker::fitInto(QSize(w, h), QSize(fMaxWidth, fMaxHeight));
}

// For IMG_1.jpg, a sound with the base name IMG_1 comes first, then the numbered takes such as
// IMG_1.1 and IMG_1.2, ordered by name without regard to case. IMG_10 belongs to another photo and
// is left out, because a dot and digits must follow the base. Results are appended, so matches
// should come in empty.
void ZavXMLSlideShow::audioFilesForImage(const IFileInfoPtr& image,
    const std::vector<IFileInfoPtr>& audioFiles, std::vector<IFileInfoPtr>& matches)
{
    const QString base = withoutExtension(image->Name());
    // Escaped because a photo's name may hold characters such as "(" or "." that mean something
    // else in a pattern.
    const QRegularExpression numbered(
        QStringLiteral("^") + QRegularExpression::escape(base) + QStringLiteral("\\.[0-9]+$"));
    std::vector<IFileInfoPtr> takes;
    for (const IFileInfoPtr& audio : audioFiles) {
        const QString audioBase = audio->nameWithoutZavExtension();
        if (audioBase == base)
            matches.push_back(audio);
        else if (numbered.match(audioBase).hasMatch())
            takes.push_back(audio);
    }
    std::stable_sort(takes.begin(), takes.end(), [](const IFileInfoPtr& a, const IFileInfoPtr& b) {
        return a->Name().compare(b->Name(), Qt::CaseInsensitive) < 0;
    });
    matches.insert(matches.end(), takes.begin(), takes.end());
}

// Photos are sorted by name, which sets the order of the slides; sounds stay in the order of the
// listing. A sound file with nothing before its extension is the introduction, and if there are
// several the last one listed is kept.
void ZavXMLSlideShow::filesInDir(const IDirectoryInfoPtr& dir, std::vector<IFileInfoPtr>& imageFiles,
    std::vector<IFileInfoPtr>& audioFiles)
{
    QStringList names;
    dir->getFileNames(QStringLiteral("*.*"), names, true);
    QStringList photos;
    IFileInfoPtr intro;
    for (const QString& name : names) {
        const IFileInfoPtr file = FileInfo::create(dir, name);
        const QString ext = file->Extension();
        if (ext.compare(u".jpg", Qt::CaseInsensitive) == 0 || ext.compare(u".jpeg", Qt::CaseInsensitive) == 0)
            photos << name;
        else if (isSoundFile(file)) {
            if (file->nameWithoutZavExtension().isEmpty())
                intro = file;
            else
                audioFiles.push_back(file);
        }
    }
    photos.sort(Qt::CaseInsensitive);
    for (const QString& name : photos)
        imageFiles.push_back(FileInfo::create(dir, name));
    // The front is where addFromDir looks for the introduction.
    if (intro)
        audioFiles.insert(audioFiles.begin(), intro);
}

// "dir" is written only when there is a root folder and the file lies elsewhere than directly in
// it. It is stored with backslashes, "../pics" as "..\pics", and resolve turns them back.
void ZavXMLSlideShow::setLocation(pugi::xml_node element, const IFileInfoPtr& file)
{
    if (const IDirectoryInfoPtr root = fContainer ? fContainer->RootDir() : nullptr) {
        QString relative = file->Directory()->getRelativePath(root);
        if (!relative.isEmpty())
            setAttribute(element, "dir", relative.replace(u'/', u'\\'));
    }
    setAttribute(element, "filename", file->Name());
}

// The element is appended before its files are stored, so slides follow the order of the calls. If
// addImageToArchive answers an empty name, the element stays with an empty "filename", and
// namedFiles and getSounds pass over it together with its sounds.
void ZavXMLSlideShow::addImage(const IFileInfoPtr& img, const std::vector<IFileInfoPtr>& audios,
    ZavArchive* archive, ImageShrinker* imageView, bool asMp3)
{
    pugi::xml_node image = fNode.append_child("image");
    const bool toArchive = archive && archive->Saver();
    if (toArchive)
        setAttribute(image, "filename", addImageToArchive(img, *archive, imageView));
    else
        setLocation(image, img);
    for (const IFileInfoPtr& file : audios) {
        pugi::xml_node audio = image.append_child("audio");
        if (toArchive)
            setAttribute(audio, "filename", saveAudioFile(file, *archive, asMp3));
        else
            setLocation(audio, asMp3 ? compressedFileUnlessMp3(file, true) : file);
    }
}

QString ZavXMLSlideShow::addImageToArchive(
    const IFileInfoPtr& img, ZavArchive& archive, ImageShrinker* imageView)
{
    ZavArchiveSaver& saver = *archive.Saver();
    // Without a shrinker or with a bound of 0 the photo file itself is stored, not decoded or
    // captioned.
    if (!imageView || fMaxWidth == 0 || fMaxHeight == 0)
        return saver.saveFile(img, img->Name(), false);

    QByteArray photo;
    QByteArray thumbnail;
    // Both JPEGs are finished in memory before anything is stored, so a photo that fails to load
    // or scale leaves no entry behind.
    try {
        imageView->setDimensions(QSize(fMaxWidth, fMaxHeight));
        QImage image = imageView->loadFitted(img);
        // QPainter cannot draw on every image format, an indexed one for example, so other formats
        // are converted before the caption is painted.
        if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
            image = image.convertToFormat(QImage::Format_RGB32);
        {
            // The block ends the painter before the image is encoded and scaled.
            QPainter painter(&image);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(11);
            painter.setFont(font);
            painter.setPen(Qt::white);
            // The caption starts 10 pixels from the left and 20 above the bottom edge: at y 580 in
            // a photo 600 high.
            painter.drawText(QRect(10, image.height() - 20, image.width(), 20), Qt::AlignLeft | Qt::AlignTop,
                translate("Created with Tellora"));
        }
        photo = jpegOf(image);
        if (saver.IncludeThumbnails()) {
            // The smaller ratio makes both sides fit. An 800 x 600 photo with 160 x 160 bounds
            // gives min(0.2, 0.267) = 0.2, so a thumbnail of 160 x 120. A photo that already fits
            // is used unscaled, and the width is held to at least 1 because a very narrow photo
            // would round to 0. The caption is part of the thumbnail, since it is made from the
            // painted image.
            const double ratio = std::min(static_cast<double>(saver.ThumbWidth()) / image.width(),
                static_cast<double>(saver.ThumbHeight()) / image.height());
            const QImage thumb = ratio < 1
                ? image.scaledToWidth(std::max(1, qRound(image.width() * ratio)), Qt::SmoothTransformation)
                : image;
            thumbnail = jpegOf(thumb);
        }
    } catch (const std::exception&) {
        // A worker thread passes the error up and so ends its run; on the main thread the error is
        // reported and the remaining photos still go on. Failures while storing, below, are
        // outside this try and reach the caller on either thread.
        if (!onMainThread())
            throw Exception(translate("Error processing image: ") + img->Name());
        ErrorHandler::instance().error(translate("Error processing image: ") + img->FullName());
        return {};
    }
    // The photo goes first because the thumbnail is named after its stored name: IMG_1.jpg gets
    // IMG_1.jpg.thumb.jpg. saveStreamAs does not encode again; otherwise "Caf$E9+1.jpg" would turn
    // into "Caf$24E9$2B1.jpg" and no longer match its photo.
    const QString stored = saver.saveStream(photo, img->Name());
    if (saver.IncludeThumbnails())
        saver.saveStreamAs(thumbnail, stored + QStringLiteral(".thumb.jpg"));
    saver.postProgress(ZavArchiveSaver::kProgressImage, 1);
    return stored;
}

// Bounds are taken only when both are positive; otherwise the earlier ones stay in force. New
// bounds remain set for later calls on this object.
void ZavXMLSlideShow::addFromDir(
    const IDirectoryInfoPtr& dir, ZavArchive* archive, int maxWidth, int maxHeight)
{
    if (maxWidth > 0 && maxHeight > 0) {
        fMaxWidth = maxWidth;
        fMaxHeight = maxHeight;
    }
    std::vector<IFileInfoPtr> photos;
    std::vector<IFileInfoPtr> audios;
    filesInDir(dir, photos, audios);
    // Relies on filesInDir having put the introduction first; its element therefore precedes the
    // images.
    if (!audios.empty() && audios.front()->nameWithoutZavExtension().isEmpty())
        addIntro(audios.front(), archive);
    ImageShrinker view;
    for (const IFileInfoPtr& photo : photos) {
        std::vector<IFileInfoPtr> comments;
        audioFilesForImage(photo, audios, comments);
        addImage(photo, comments, archive, &view, false);
    }
}

// Here the introduction is given by the caller and its element comes after the images. Readers go
// by element name, so its position does not matter to them.
void ZavXMLSlideShow::addFromFiles(const std::vector<IFileInfoPtr>& images,
    const std::vector<IFileInfoPtr>& audios, const IFileInfoPtr& intro, ZavArchive* archive,
    QObject* /*progressMonitor*/, bool asMp3)
{
    ImageShrinker view;
    const bool shrink = fMaxWidth > 0 && fMaxHeight > 0;
    for (const IFileInfoPtr& photo : images) {
        std::vector<IFileInfoPtr> comments;
        audioFilesForImage(photo, audios, comments);
        addImage(photo, comments, archive, shrink ? &view : nullptr, asMp3);
    }
    if (intro)
        addIntro(intro, archive);
}

// Sounds without an attached picture add nothing. A sound whose getClassification answers null
// still adds its pictures, without an audio element.
void ZavXMLSlideShow::addFromSoundList(
    const std::vector<ISoundTrackPtr>& sounds, ZavArchive* archive, bool asMp3)
{
    ImageShrinker view;
    const bool shrink = fMaxWidth > 0 && fMaxHeight > 0;
    for (const ISoundTrackPtr& sound : sounds) {
        const SoundAttachment* attachment = sound ? sound->getAttachment() : nullptr;
        if (!attachment || attachment->getImageCount() == 0)
            continue;
        std::vector<IFileInfoPtr> comments;
        if (const IFileInfoPtr file = sound->getClassification())
            comments.push_back(file);
        addImage(attachment->getImage(0), comments, archive, shrink ? &view : nullptr, asMp3);
        // Every photo the user attached goes: the sound speaks over the first, the others
        // follow it as slides of their own.
        for (int i = 1; i < attachment->getImageCount(); ++i)
            addImage(attachment->getImage(i), {}, archive, shrink ? &view : nullptr, asMp3);
    }
}

// Each call appends another introduction element. The sound is stored without asking for MP3,
// whatever the comments use.
void ZavXMLSlideShow::addIntro(const IFileInfoPtr& introFile, ZavArchive* archive)
{
    pugi::xml_node intro = fNode.append_child("introduction");
    QString name = introFile->Name();
    if (archive && archive->Saver())
        name = saveAudioFile(introFile, *archive, false);
    setAttribute(intro, "filename", name);
}

// Progress is posted only once the file is stored; a failing saveFile throws past it.
QString ZavXMLSlideShow::saveAudioFile(const IFileInfoPtr& audio, ZavArchive& archive, bool asMp3)
{
    const QString stored = archive.Saver()->saveFile(audio, audio->Name(), asMp3);
    archive.Saver()->postProgress(ZavArchiveSaver::kProgressAudio, 1);
    return stored;
}

// Both separators are refused on every platform, since show files may be written with either:
// "IMG_1.jpg" passes, "..\pics\a.jpg" does not.
bool ZavXMLSlideShow::isPlainName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\');
}

// Names come in document order, with repeats dropped after the first. Sounds count only under an
// image that has a filename, the same choice getSounds makes, so both agree on what belongs to the
// show.
QStringList ZavXMLSlideShow::namedFiles(bool withIntroduction) const
{
    QStringList names;
    auto add = [&names](const pugi::xml_node& element) {
        const QString name = attributeText(element, "filename");
        if (!name.isEmpty())
            names << name;
    };
    for (const pugi::xml_node& child : fNode.children()) {
        const std::string_view tag = child.name();
        if (tag == "image" && !attributeText(child, "filename").isEmpty()) {
            add(child);
            for (const pugi::xml_node& audio : child.children("audio"))
                add(audio);
        } else if (withIntroduction && tag == "introduction") {
            add(child);
        }
    }
    names.removeDuplicates();
    return names;
}

// Answers the names as written, without the plain-name check that archiveEntries makes.
QStringList ZavXMLSlideShow::photoAndCommentNames() const
{
    return namedFiles(false);
}

void ZavXMLSlideShow::removeImages()
{
    for (pugi::xml_node image = fNode.child("image"); image;) {
        // Fetched before the removal, because remove_child destroys the node and its siblings can
        // no longer be reached through it.
        const pugi::xml_node next = image.next_sibling("image");
        fNode.remove_child(image);
        image = next;
    }
}

// The document comes first, and only once even if the show names it too. One name that is not
// plain makes the whole call throw, so a caller never gets a partial list.
QStringList ZavXMLSlideShow::archiveEntries() const
{
    QStringList names { ZavXMLContainer::kDocumentEntry };
    names += namedFiles(true);
    names.removeDuplicates();
    for (const QString& name : names) {
        if (!isPlainName(name))
            throw Exception(translate("The show names a file outside its folder: %1").arg(name));
    }
    return names;
}

// When confined, the file must lie directly in baseDir: "dir" is not read and a name with a
// separator throws. Otherwise "dir" and "filename" are joined: "..\pics" and "a.jpg" give
// "../pics/a.jpg" under baseDir, while a "dir" starting with a slash is used by itself and baseDir
// is ignored.
IFileInfoPtr ZavXMLSlideShow::resolve(
    const pugi::xml_node& element, const IDirectoryInfoPtr& baseDir, bool confined)
{
    const QString filename = attributeText(element, "filename");
    if (confined) {
        if (!isPlainName(filename))
            throw Exception(translate("The show names a file outside its folder: %1").arg(filename));
        return FileInfo::create(baseDir, filename);
    }
    // Show files are written the Windows way ("..\pics\"): in a stored path, and only there,
    // a "\" separates.
    const QString stored = QString(filename).replace(u'\\', u'/');
    QString dir = attributeText(element, "dir").replace(u'\\', u'/');
    if (dir.isEmpty())
        return FileInfo::create(baseDir, stored);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    if (dir.startsWith(u'/'))
        return FileInfo::create(DirectoryInfo::create(dir), stored);
    return FileInfo::create(baseDir, dir + stored);
}

// Makes one track per comment, each with the photo attached, and one track without a file for a
// photo that has no comment. An image with two audio elements followed by one with none gives
// three tracks.
void ZavXMLSlideShow::getSounds(std::vector<ISoundTrackPtr>& sounds, const ISoundStorePtr& store,
    const IDirectoryInfoPtr& baseDir, bool confined)
{
    // Every track gets an attachment of its own, which it then owns, even when several tracks show
    // the same photo.
    auto soundFor = [&store](const IFileInfoPtr& photo, const IFileInfoPtr& comment) {
        std::shared_ptr<SoundTrack> sound = SoundTrack::create(TGlob {}, comment, store, comment == nullptr);
        auto attachment = std::make_unique<SoundImageAttachment>();
        attachment->addImage(photo);
        sound->setAttachment(std::move(attachment));
        return sound;
    };
    std::vector<ISoundTrackPtr> found;
    for (const pugi::xml_node& image : fNode.children("image")) {
        if (attributeText(image, "filename").isEmpty())
            continue;
        const IFileInfoPtr photo = resolve(image, baseDir, confined);
        bool commented = false;
        for (const pugi::xml_node& audio : image.children("audio")) {
            if (attributeText(audio, "filename").isEmpty())
                continue;
            found.push_back(soundFor(photo, resolve(audio, baseDir, confined)));
            commented = true;
        }
        if (!commented)
            found.push_back(soundFor(photo, nullptr));
    }
    // Appended only after every name has resolved, so when resolve throws, the caller's list is
    // unchanged.
    sounds.insert(sounds.end(), found.begin(), found.end());
}

} // namespace tellora
