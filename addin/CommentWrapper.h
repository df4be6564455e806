#pragma once

#include "common/TGlob.h"
#include "platform/com/ComPtr.h"
#include "platform/office/om/OfficeInterfaces.h"
#include "sounds/ISoundTrack.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tellora {
class SoundTrackFactory;
}

namespace tellora::addin {

// The working sub-folder of the word processor's sounds in this process ("Tellora/Word/<pid>").
QString wordWorkingSubFolder();

// Where a search for an audio comment looks from a range.
enum TSkipDirection { skipNone = 0, skipForward = 1, skipBackward = 2 };

// A recording kept inside a word-processor document: a comment on the commented text whose own
// text reads "Tellora", followed by hidden add-in fields carrying the sound file as Base64 text.
// The text is cut into chunks of 32,400 characters, one field each; every field is added at the
// same point, so they stand last chunk first. Chunk 1 carries the header (application, version,
// extension, the sound's identifier); each field code names its chunk number ("@=k"), and
// readers find chunks by that number, never by position.
class CommentWrapper {
public:
    static constexpr int kChunkLength = 32400;
    static constexpr int kTitleLength = 120;

    // Sounds read from comments are made by factory (the module's track factory when null).
    explicit CommentWrapper(SoundTrackFactory* factory = nullptr);
    ~CommentWrapper();
    CommentWrapper(const CommentWrapper&) = delete;
    CommentWrapper& operator=(const CommentWrapper&) = delete;

    // Writes a new audio comment for the sound's file on range, a range of the document's main
    // text: the comment, its text "Tellora" CR LF, the fields and the speaker icon. Throws
    // EInOutError without a sound and Exception "It is not possible to add a comment to the
    // current selection" when the document refuses the comment; the document is then unchanged.
    //
    // Linked (linkFile): the sound's file is copied beside the saved document as "comment.wma",
    // "comment1.wma", ...; the comment names that copy and carries no audio. A document never
    // saved refuses with a warning (MurmexException, level 1).
    void saveSound(
        IWordDocument* document, IWordRange* range, const ISoundTrackPtr& sound, bool linkFile = false);
    // Rewrites the audio of the comment that belongs to the sound; nothing when there is none.
    // A linked comment is not rewritten: linkFile refuses with "Linkfile option not supported
    // during update".
    static void updateComment(IWordDocument* document, const ISoundTrackPtr& sound,
        SoundTrackFactory* factory, bool linkFile = false);
    // The first audio comment whose commented text starts at range's start, or else (skipNone)
    // inside the range, (skipForward) at or after its start, (skipBackward) before its start,
    // read with its sound; null when there is none. Throws ERangeError for another direction.
    static std::unique_ptr<CommentWrapper> findComment(
        IWordDocument* document, IWordRange* range, int skipDirection, SoundTrackFactory* factory);
    // Deletes the comment that belongs to the sound; true when one was deleted.
    static bool deleteSound(IWordDocument* document, const ISoundTrackPtr& sound);
    // Whether the document holds an audio comment of the sound with that identifier.
    static bool holdsSound(IWordDocument* document, const TGlob& soundId);
    // Deletes the first audio comment whose commented text starts at or inside range.
    static bool deleteComment(IWordDocument* document, IWordRange* range);

    // Where the speaker icon is looked for: images/zav_icon_32x30.png in the install folder.
    static QString speakerIconPath();

    ISoundTrackPtr Sound() const { return fSound; }
    int StartPos() const { return fStartPos; }
    int EndPos() const { return fEndPos; }
    QString title() const { return fTitle; }

    // The comment carries a valid header.
    bool isMurmex() const { return fIsMurmex; }
    QString fieldApplication() const { return fFieldApplication; }
    QString fieldExtension() const { return fFieldExtension; }
    QString fieldFile() const { return fFieldFile; }
    int fieldVersion() const { return fFieldVersion; }
    TGlob fieldGuid() const { return fFieldGuid; }

    // fullTitle when it has at most 120 characters, else its first 120 and "...".
    static QString clipTitle(const QString& fullTitle);

    // The code of chunk 1: an empty line, application, version, "@=1", the extension with its
    // dot, for a linked comment "file=" and the file's name, and the identifier in braces; every
    // line ends with CR LF.
    static QString buildFieldHeader(
        const QString& extension, const TGlob& guid, const QString& linkedFile = {});
    // The code of chunk k (k >= 2): CR LF "@=k" CR LF.
    static QString chunkFieldCode(int k);
    // The Base64 text cut into chunks of 32,400 characters; the last holds the rest.
    static QList<QByteArray> chunksOf(const QByteArray& base64);

    // Reads a field code as name=value lines (names ignoring case; CR CR read as CR LF) and gives
    // its chunk number, 0 when it has none. For chunk 1 the header values are taken into the
    // wrapper, and a header that is not ours (another application, no extension, version 0, an
    // identifier that does not read) gives 0.
    int parseFieldHeader(const QString& codeText);
    // The code text carries chunk number n ("@=n" ended by CR).
    static bool hasChunkNumber(int n, const QString& codeText);

private:
    void readComment(IWordComment* comment, bool load);
    void loadFieldData(IWordComment* comment, IWordFields* fields, int headerIndex);
    void writeEmbedded(IWordComment* comment, const ISoundTrackPtr& sound, bool clearFirst);
    void writeLinked(IWordComment* comment, const ISoundTrackPtr& sound, const QString& documentFile);
    // The speaker icon at the end of range, when the build drew it.
    static void addSpeakerIcon(IWordRange* range);
    static std::unique_ptr<CommentWrapper> findCommentBySound(
        IWordDocument* document, const TGlob& soundId, SoundTrackFactory* factory);

    SoundTrackFactory* fFactory;
    bool fIsMurmex = false;
    platform::com::ComPtr<IWordComment> fComment;
    ISoundTrackPtr fSound;
    int fStartPos = 0;
    int fEndPos = 0;
    QString fTitle;
    QString fFieldApplication;
    QString fFieldExtension;
    QString fFieldFile;
    int fFieldVersion = 0;
    TGlob fFieldGuid;
};

} // namespace tellora::addin
