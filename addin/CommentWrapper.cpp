/*
 * Stores recordings in word-processor documents as comments with add-in fields, and finds, reads,
 * rewrites and deletes them again. Writing runs from saveSound into writeEmbedded or writeLinked.
 * The searches walk the document's comments and let readComment look for a field whose code
 * parseFieldHeader accepts as a header; only when asked to load does loadFieldData join the
 * chunks, decode them to a temporary file and have the factory make a sound track. The field-code
 * text is the contract between writer and reader, so the functions that build it and those that
 * parse it must change together.
 */
#include "addin/CommentWrapper.h"
#include "addin/OfficeCallCheck.h"

#include "addin/Base64Helper.h"
#include "addin/GuidText.h"
#include "addin/TAddInModule.h"
#include "common/EConvertError.h"
#include "common/EInOutError.h"
#include "common/Exception.h"
#include "common/FileInfo.h"
#include "common/IDirectoryInfo.h"
#include "common/MurmexException.h"
#include "common/PosixFiles.h"
#include "common/SystemInfo.h"
#include "common/TLogger.h"
#include "sounds/BstrText.h"
#include "sounds/SoundTrackFactory.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include <QHash>
#include <QRegularExpression>

namespace tellora::addin {

namespace {

// buildFieldHeader writes this value and parseFieldHeader compares it exactly, case included, so
// with another value the comments in existing documents would no longer be recognised.
const QString kApplication = QStringLiteral("Tellora");

TLogger* commentWrapperLog()
{
    return TLogger::getLogger(QStringLiteral("CommentWrapper"));
}

// The character codes of text, for the log.
QString dump(const QString& text)
{
    // Numbers make line breaks visible in the log: "=1" followed by CR comes out as "61 49 13".
    QStringList codes;
    for (const QChar c : text)
        codes << QString::number(c.unicode());
    return codes.join(u' ');
}

using platform::com::ComBstr;
using platform::com::ComPtr;

// Like the helpers after it, this passes the call's result code to checkOfficeCall under the
// member's name and returns the value itself, which lets callers nest the reads.
LONG startOf(IWordRange* range)
{
    LONG value = 0;
    checkOfficeCall(range->get_Start(&value), "Range.Start");
    return value;
}

LONG endOf(IWordRange* range)
{
    LONG value = 0;
    checkOfficeCall(range->get_End(&value), "Range.End");
    return value;
}

QString textOf(IWordRange* range)
{
    ComBstr text;
    checkOfficeCall(range->get_Text(text.out()), "Range.Text");
    return qstringOf(text.get());
}

// The scope is the stretch of document text the comment is attached to, whereas textRangeOf gives
// the comment's own text, where the fields stand. Swapping the two would direct writes at the
// document's text.
ComPtr<IWordRange> scopeOf(IWordComment* comment)
{
    ComPtr<IWordRange> scope;
    checkOfficeCall(comment->get_Scope(scope.put()), "Comment.Scope");
    return scope;
}

ComPtr<IWordRange> textRangeOf(IWordComment* comment)
{
    ComPtr<IWordRange> range;
    checkOfficeCall(comment->get_Range(range.put()), "Comment.Range");
    return range;
}

ComPtr<IWordFields> fieldsOf(IWordRange* range)
{
    ComPtr<IWordFields> fields;
    checkOfficeCall(range->get_Fields(fields.put()), "Range.Fields");
    return fields;
}

// The index counts from 1, so loops over the fields run between 1 and countOf inclusive.
ComPtr<IWordField> fieldAt(IWordFields* fields, LONG index)
{
    ComPtr<IWordField> field;
    checkOfficeCall(fields->Item(index, field.put()), "Fields.Item");
    return field;
}

LONG countOf(IWordFields* fields)
{
    LONG count = 0;
    checkOfficeCall(fields->get_Count(&count), "Fields.Count");
    return count;
}

bool isAddInField(IWordField* field)
{
    LONG type = 0;
    checkOfficeCall(field->get_Type(&type), "Field.Type");
    return type == wdFieldAddin;
}

QString codeOf(IWordField* field)
{
    ComPtr<IWordRange> code;
    checkOfficeCall(field->get_Code(code.put()), "Field.Code");
    return textOf(code.get());
}

ComPtr<IWordComments> commentsOf(IWordDocument* document)
{
    ComPtr<IWordComments> comments;
    checkOfficeCall(document->get_Comments(comments.put()), "Document.Comments");
    return comments;
}

LONG commentCount(IWordComments* comments)
{
    LONG count = 0;
    checkOfficeCall(comments->get_Count(&count), "Comments.Count");
    return count;
}

ComPtr<IWordComment> commentAt(IWordComments* comments, LONG index)
{
    ComPtr<IWordComment> comment;
    checkOfficeCall(comments->Item(index, comment.put()), "Comments.Item");
    return comment;
}

// Every chunk number a field code names ("@=" and the number, ended by CR), as hasChunkNumber
// reads them: a number written with a leading zero names none.
std::vector<int> chunkNumbersIn(const QString& code)
{
    std::vector<int> numbers;
    // The search resumes just behind the last "@=", so one code can yield several numbers: "@=2"
    // CR "@=5" CR gives 2 and 5.
    for (qsizetype at = code.indexOf(QLatin1String("@=")); at >= 0;
         at = code.indexOf(QLatin1String("@="), at + 2)) {
        qsizetype end = at + 2;
        // QChar::isDigit also accepts digits of other scripts; the limit of 128 keeps to ASCII,
        // the only digits QString::number writes and hasChunkNumber can therefore match.
        while (end < code.size() && code[end].isDigit() && code[end].unicode() < 128)
            ++end;
        // "@=" without digits, or with digits that run to the end of the text or into something
        // other than CR, names no chunk.
        if (end == at + 2 || end >= code.size() || code[end] != u'\r')
            continue;
        bool ok = false;
        const QStringView digits = QStringView(code).mid(at + 2, end - at - 2);
        const int number = digits.toInt(&ok);
        // Converting back must give the same digits: "07" reads as 7 but does not equal "7", so it
        // is dropped. A number too large for int fails through ok.
        if (ok && digits == QString::number(number))
            numbers.push_back(number);
    }
    return numbers;
}

void logLooking(TLogger* log, LONG k, LONG n, IWordRange* scope, IWordRange* range)
{
    log->debug(QStringLiteral("Looking at comment %1 of %2: %3/%4")
                   .arg(k)
                   .arg(n)
                   .arg(startOf(scope))
                   .arg(endOf(scope)));
    log->debug(QStringLiteral("Selection range is%1/%2").arg(startOf(range)).arg(endOf(range)));
}

} // namespace

// The process id keeps the temporary sounds of two running instances in separate folders; process
// 4711 gets "Tellora/Word/4711".
QString wordWorkingSubFolder()
{
    return QStringLiteral("Tellora/Word/%1").arg(::getpid());
}

CommentWrapper::CommentWrapper(SoundTrackFactory* factory)
    : fFactory(factory)
{
    // Without a factory or a current module fFactory stays null. Headers can still be read then,
    // which is enough for finding and deleting; only loadFieldData needs the factory and throws
    // without one.
    if (!fFactory)
        if (TAddInModule* module = TAddInModule::currentAddInModule())
            fFactory = module->TrackFactory();
}

CommentWrapper::~CommentWrapper() = default;

QString CommentWrapper::speakerIconPath()
{
    return SystemInfo::getProgramFilesFolder()->FullName() + QStringLiteral("/images/zav_icon_32x30.png");
}

void CommentWrapper::saveSound(
    IWordDocument* document, IWordRange* range, const ISoundTrackPtr& sound, bool linkFile)
{
    TLogger* log = commentWrapperLog();
    log->debug(QStringLiteral("CommentWrapper.createComment"));
    if (!sound)
        throw EInOutError(QStringLiteral("invalid Murmex temporary file: null"));
    if (!document)
        throw Exception(QStringLiteral("No document is active. Can not create a comment"));
    ComPtr<IWordComment> comment;
    // A null range is reported just like a refused Add. The comment starts out empty; its text and
    // fields come from the write methods.
    if (!range || FAILED(commentsOf(document)->Add(range, bstrOf(QString()).get(), comment.put()))
        || !comment)
        throw Exception(QStringLiteral("It is not possible to add a comment to the current selection"));
    log->debug(QStringLiteral("Comment is not nil"));
    // A comment without its sound is worth nothing to the reader: it goes again on a failure.
    try {
        if (linkFile) {
            platform::com::ComBstr name;
            checkOfficeCall(document->get_FullName(name.out()), "Document.FullName");
            const QString documentFile = qstringOf(name.get());
            // A document never saved has a bare name such as "Document1" and hence no folder to
            // put the copy in. This is tested after the comment was added, so the throw relies on
            // the catch below to take the comment away again.
            if (!documentFile.contains(QLatin1Char('/')) && !documentFile.contains(QLatin1Char('\\')))
                throw MurmexException(
                    QStringLiteral(
                        "Please save your document before an audio file can be linked to it externally. "),
                    1);
            writeLinked(comment.get(), sound, documentFile);
        } else {
            writeEmbedded(comment.get(), sound, false);
        }
    } catch (...) {
        // The result of Delete is deliberately not checked here: an error from it would replace
        // the one that made the write fail, which is the one the caller needs to see.
        comment->Delete();
        throw;
    }
}

void CommentWrapper::writeEmbedded(IWordComment* comment, const ISoundTrackPtr& sound, bool clearFirst)
{
    TLogger* log = commentWrapperLog();
    const IFileInfoPtr file = sound->getClassification();
    if (!file)
        throw EInOutError(QStringLiteral("invalid Murmex temporary file: null"));
    // The file is encoded before the comment's text is touched, so a file that can't be encoded
    // fails before anything is cleared or written here.
    const QByteArray base64 = Base64Helper::base64Encode(file);
    const ComPtr<IWordRange> range = textRangeOf(comment);
    // Set by updateComment, whose comment still holds its old text and icon after the fields were
    // removed.
    if (clearFirst)
        checkOfficeCall(range->Delete(), "Range.Delete");
    checkOfficeCall(range->put_Text(bstrOf(QStringLiteral("Tellora\r\n")).get()), "Range.Text");
    // Setting the text leaves the range spanning it; collapsed to its end, the range becomes the
    // insertion point behind "Tellora" where the fields go.
    checkOfficeCall(range->Collapse(wdCollapseEnd), "Range.Collapse");
    const QList<QByteArray> chunks = chunksOf(base64);
    const ComPtr<IWordFields> fields = fieldsOf(range.get());
    // Chunk numbers start at 1 while the list starts at 0. A Base64 text of 70,000 characters
    // gives chunks of 32,400, 32,400 and 5,200; the fields are added as 1, 2, 3 and end up
    // standing as 3, 2, 1, with the header field last.
    for (int k = 1; k <= chunks.size(); ++k) {
        const QString code = k == 1 ? buildFieldHeader(file->Extension(), sound->getId()) : chunkFieldCode(k);
        ComPtr<IWordField> field;
        checkOfficeCall(
            fields->Add(range.get(), wdFieldAddin, bstrOf(code).get(), field.put()), "Fields.Add");
        // The audio goes into the field's data, not its code, so the code stays short and can be
        // parsed without fetching the recording.
        checkOfficeCall(field->put_Data(bstrOf(QString::fromLatin1(chunks[k - 1])).get()), "Field.Data");
        checkOfficeCall(field->put_ShowCodes(VARIANT_FALSE), "Field.ShowCodes");
    }
    log->debug(QStringLiteral("after encoding field"));
    addSpeakerIcon(range.get());
}

void CommentWrapper::writeLinked(
    IWordComment* comment, const ISoundTrackPtr& sound, const QString& documentFile)
{
    const IFileInfoPtr file = sound->getClassification();
    if (!file)
        throw EInOutError(QStringLiteral("invalid Murmex temporary file: null"));
    // The copy stands beside the document, so that the two travel together.
    const IFileInfoPtr linked
        = FileInfo::create(documentFile)
              ->Directory()
              ->nextSequentialFilename(QStringLiteral("comment"), file->Extension(), QString());
    QString why;
    if (!posix_files::copyFile(file->FullName(), linked->FullName(), true, &why))
        throw EInOutError(QStringLiteral("Can not copy ") + file->FullName() + QStringLiteral(" to ")
            + linked->FullName() + QStringLiteral(": ") + why);
    // The file's name stands twice: as a second text line for the reader, and as "file=" in the
    // field code, which is how readComment tells a linked comment from an embedded one. Only the
    // name is kept, not the folder.
    const ComPtr<IWordRange> range = textRangeOf(comment);
    checkOfficeCall(
        range->put_Text(
            bstrOf(QStringLiteral("Tellora\r\n") + linked->Name() + QStringLiteral("\r\n")).get()),
        "Range.Text");
    checkOfficeCall(range->Collapse(wdCollapseEnd), "Range.Collapse");
    ComPtr<IWordField> field;
    checkOfficeCall(fieldsOf(range.get())
                        ->Add(range.get(), wdFieldAddin,
                            bstrOf(buildFieldHeader(file->Extension(), sound->getId(), linked->Name())).get(),
                            field.put()),
        "Fields.Add");
    checkOfficeCall(field->put_ShowCodes(VARIANT_FALSE), "Field.ShowCodes");
    addSpeakerIcon(range.get());
}

void CommentWrapper::addSpeakerIcon(IWordRange* range)
{
    const QString icon = speakerIconPath();
    // A missing icon is only logged, since the recording is complete without it; throwing here
    // would make saveSound delete the comment.
    if (!QFileInfo::exists(icon)) {
        commentWrapperLog()->warn(QStringLiteral("Unable to find speaker icon file at: ") + icon);
        return;
    }
    checkOfficeCall(range->Collapse(wdCollapseEnd), "Range.Collapse");
    ComPtr<IWordInlineShapes> shapes;
    checkOfficeCall(range->get_InlineShapes(shapes.put()), "Range.InlineShapes");
    // The two flags ask for a picture that is not linked to the icon file but saved with the
    // document, so it also shows where the icon file does not exist. The created shape is not
    // needed, hence the null result pointer.
    checkOfficeCall(shapes->AddPicture(bstrOf(icon).get(), VARIANT_FALSE, VARIANT_TRUE, range, nullptr),
        "InlineShapes.AddPicture");
}

// Looks for the header field and takes its values and the scope's positions into the wrapper. With
// load false no audio is fetched and no file written, which keeps searches cheap; with load true
// fSound and fTitle are filled as well.
void CommentWrapper::readComment(IWordComment* comment, bool load)
{
    TLogger* log = commentWrapperLog();
    fIsMurmex = false;
    if (!comment)
        return;
    const ComPtr<IWordRange> range = textRangeOf(comment);
    const ComPtr<IWordFields> fields = fieldsOf(range.get());
    // Runs from the last field to the first because the header, added first, was pushed behind the
    // chunks that followed it. An embedded comment's header is thus normally met at once.
    for (LONG i = countOf(fields.get()); i >= 1; --i) {
        const ComPtr<IWordField> field = fieldAt(fields.get(), i);
        if (!isAddInField(field.get()))
            continue;
        const QString code = codeOf(field.get());
        // Only 1 means an accepted header. A later chunk gives its own number and a foreign or
        // damaged header gives 0; in both cases the search goes on with the field before.
        if (parseFieldHeader(code) != 1) {
            log->debug(QStringLiteral("field.Code.Text= ") + code + QStringLiteral(" IsMurmex: ")
                + (fIsMurmex ? QStringLiteral("true") : QStringLiteral("false")));
            continue;
        }
        log->debug(QStringLiteral("extension is: ") + fFieldExtension);
        fIsMurmex = true;
        const ComPtr<IWordRange> scope = scopeOf(comment);
        fStartPos = startOf(scope.get());
        fEndPos = endOf(scope.get());
        // A linked comment is recognised by searches that read only headers, but loading its sound
        // throws.
        if (load) {
            if (!fFieldFile.isEmpty())
                throw Exception(
                    QStringLiteral("Can not read linked file in Word. Feature not yet implemented"));
            loadFieldData(comment, fields.get(), i);
        }
        return;
    }
}

void CommentWrapper::loadFieldData(IWordComment* comment, IWordFields* fields, int headerIndex)
{
    // Each add-in field from the header down is one chunk; they are read once and joined by their
    // numbers, wherever each stands, so that a long recording takes as long as it is to read.
    std::vector<ComPtr<IWordField>> chunks;
    // Runs parallel to chunks: codes[k] is the code of chunks[k]. Going down from the header, an
    // undisturbed comment has chunk 1 at k = 0, chunk 2 at k = 1 and so on.
    std::vector<QString> codes;
    for (int i = headerIndex; i >= 1; --i) {
        ComPtr<IWordField> field = fieldAt(fields, i);
        if (!isAddInField(field.get()))
            continue;
        codes.push_back(codeOf(field.get()));
        chunks.push_back(std::move(field));
    }
    // A chunk in its place is taken there; one out of place is the first that names its number.
    std::vector<IWordField*> byNumber(chunks.size() + 1, nullptr);
    // Slot 0 of byNumber stays unused so that chunk numbers serve as indexes. The pointers are
    // borrowed from chunks, which must outlive them and must not change from here on.
    for (std::size_t k = 0; k < chunks.size(); ++k)
        if (hasChunkNumber(int(k + 1), codes[k]))
            byNumber[k + 1] = chunks[k].get();
    // Fills only the slots still empty. With codes numbered 1, 3, 2 the first pass places 1 alone;
    // this one then puts the second field in slot 3 and the third in slot 2. Numbers outside the
    // slots are ignored.
    for (std::size_t k = 0; k < chunks.size(); ++k)
        for (const int number : chunkNumbersIn(codes[k]))
            if (number >= 1 && number <= int(chunks.size()) && !byNumber[std::size_t(number)])
                byNumber[std::size_t(number)] = chunks[k].get();
    QByteArray data;
    // The number of add-in fields found sets how many parts are expected: fields numbered 1, 2 and
    // 4 make three slots, slot 3 stays empty, and the load stops with part 3 reported instead of
    // joining audio with a gap.
    for (std::size_t next = 1; next < byNumber.size(); ++next) {
        if (!byNumber[next])
            throw Exception(QStringLiteral("The recording's part %1 is missing from the comment").arg(next));
        ComBstr chunk;
        checkOfficeCall(byNumber[next]->get_Data(chunk.out()), "Field.Data");
        data += qstringOf(chunk.get()).toLatin1();
    }
    // The extension comes from the document: the working folder refuses one that names a folder.
    const IFileInfoPtr file
        = SystemInfo::getTemporaryFile(wordWorkingSubFolder(), QStringLiteral("comment"), fFieldExtension);
    // A failed decode must not leave a partial file in the working folder, so it is removed before
    // the error goes on.
    try {
        Base64Helper::base64Decode(data, file);
    } catch (...) {
        file->deleteFile();
        throw;
    }
    commentWrapperLog()->debug(QStringLiteral("extracted from comment to :") + file->FullName());
    if (!fFactory)
        throw Exception(QStringLiteral("No sound track factory"));
    fSound = fFactory->newSoundTrack(fFieldGuid, file, nullptr);
    // The title is the commented document text, not the comment's own text, which reads "Tellora"
    // for an embedded recording.
    fTitle = clipTitle(textOf(scopeOf(comment).get()));
}

std::unique_ptr<CommentWrapper> CommentWrapper::findComment(
    IWordDocument* document, IWordRange* range, int skipDirection, SoundTrackFactory* factory)
{
    TLogger* log = commentWrapperLog();
    if (skipDirection < skipNone || skipDirection > skipBackward)
        throw Exception(QStringLiteral("invalid skip direction: ") + QString::number(skipDirection));
    const ComPtr<IWordComments> comments = commentsOf(document);
    const LONG n = commentCount(comments.get());
    const LONG rangeStart = startOf(range);
    const LONG rangeEnd = endOf(range);
    for (LONG k = 1; k <= n; ++k) {
        // Searching backward visits the comments from the last to the first: with n = 5, k = 1
        // gives comment 5 and k = 5 gives comment 1. The first match is therefore the one with the
        // highest index.
        const ComPtr<IWordComment> comment
            = commentAt(comments.get(), skipDirection == skipBackward ? n - k + 1 : k);
        const ComPtr<IWordRange> scope = scopeOf(comment.get());
        logLooking(log, k, n, scope.get(), range);
        const LONG start = startOf(scope.get());
        // A comment starting exactly at the range's start counts in any direction. For
        // skipBackward this matters, as its own test below is strictly less than.
        bool candidate = start == rangeStart;
        if (!candidate) {
            switch (skipDirection) {
            case skipNone:
                // Both ends are included: for a range from 10 to 20 a comment starting at 20
                // matches and one at 21 does not, though skipForward would take it.
                candidate = start >= rangeStart && start <= rangeEnd;
                break;
            case skipForward:
                candidate = start >= rangeStart;
                break;
            default:
                candidate = start < rangeStart;
                break;
            }
            if (candidate)
                log->debug(QStringLiteral("found a comment"));
        }
        if (!candidate)
            continue;
        // A header-only probe comes first, so ordinary comments are passed over without decoding
        // anything. The match is then read again by a fresh wrapper, this time with its sound.
        CommentWrapper probe(factory);
        probe.readComment(comment.get(), false);
        if (!probe.isMurmex())
            continue;
        log->debug(QStringLiteral("found a Murmex comment"));
        auto wrapper = std::make_unique<CommentWrapper>(factory);
        wrapper->readComment(comment.get(), true);
        return wrapper;
    }
    return nullptr;
}

// Reads headers only, so the wrapper returned has an identifier and positions but no Sound() and
// no title. It is the one place that sets fComment, which deleteSound and updateComment need to
// act on the comment.
std::unique_ptr<CommentWrapper> CommentWrapper::findCommentBySound(
    IWordDocument* document, const TGlob& soundId, SoundTrackFactory* factory)
{
    if (!document)
        return nullptr;
    const ComPtr<IWordComments> comments = commentsOf(document);
    const LONG n = commentCount(comments.get());
    for (LONG k = 1; k <= n; ++k) {
        auto wrapper = std::make_unique<CommentWrapper>(factory);
        const ComPtr<IWordComment> comment = commentAt(comments.get(), k);
        wrapper->readComment(comment.get(), false);
        // isMurmex has to be asked first: without an accepted header fFieldGuid does not hold an
        // identifier read from this comment.
        if (wrapper->isMurmex() && sameGlob(wrapper->fFieldGuid, soundId)) {
            wrapper->fComment = comment;
            return wrapper;
        }
    }
    return nullptr;
}

bool CommentWrapper::deleteSound(IWordDocument* document, const ISoundTrackPtr& sound)
{
    // A null sound belongs to no comment and gives false. No factory is passed, since nothing is
    // loaded.
    const auto wrapper = sound ? findCommentBySound(document, sound->getId(), nullptr) : nullptr;
    if (!wrapper || !wrapper->fComment)
        return false;
    checkOfficeCall(wrapper->fComment->Delete(), "Comment.Delete");
    return true;
}

bool CommentWrapper::holdsSound(IWordDocument* document, const TGlob& soundId)
{
    return findCommentBySound(document, soundId, nullptr) != nullptr;
}

bool CommentWrapper::deleteComment(IWordDocument* document, IWordRange* range)
{
    TLogger* log = commentWrapperLog();
    const ComPtr<IWordComments> comments = commentsOf(document);
    const LONG n = commentCount(comments.get());
    const LONG rangeStart = startOf(range);
    const LONG rangeEnd = endOf(range);
    for (LONG k = 1; k <= n; ++k) {
        const ComPtr<IWordComment> comment = commentAt(comments.get(), k);
        const ComPtr<IWordRange> scope = scopeOf(comment.get());
        logLooking(log, k, n, scope.get(), range);
        const LONG start = startOf(scope.get());
        const bool exact = start == rangeStart;
        if (!exact && !(start >= rangeStart && start <= rangeEnd))
            continue;
        CommentWrapper probe(nullptr);
        probe.readComment(comment.get(), false);
        if (!probe.isMurmex())
            continue;
        if (!exact)
            log->debug(QStringLiteral("found a comment for deleting"));
        // The loop ends with the first deletion. Going on would be wrong in any case, because n
        // and the indexes of later comments no longer fit once one is gone.
        checkOfficeCall(comment->Delete(), "Comment.Delete");
        return true;
    }
    return false;
}

void CommentWrapper::updateComment(
    IWordDocument* document, const ISoundTrackPtr& sound, SoundTrackFactory* factory, bool linkFile)
{
    const auto wrapper = sound ? findCommentBySound(document, sound->getId(), factory) : nullptr;
    if (!wrapper || !wrapper->fComment)
        return;
    // Reached only when the sound has a comment; without one, the call returns quietly even with
    // linkFile set.
    if (linkFile)
        throw Exception(QStringLiteral("Linkfile option not supported during update"));
    const ComPtr<IWordFields> fields = fieldsOf(textRangeOf(wrapper->fComment.get()).get());
    // Deleting from the last field down keeps the indexes of the remaining ones valid; counting up
    // would skip a field after each deletion.
    for (LONG i = countOf(fields.get()); i >= 1; --i)
        checkOfficeCall(fieldAt(fields.get(), i)->Delete(), "Field.Delete");
    wrapper->writeEmbedded(wrapper->fComment.get(), sound, true);
}

QString CommentWrapper::clipTitle(const QString& fullTitle)
{
    if (fullTitle.size() <= kTitleLength)
        return fullTitle;
    // The dots come on top of the limit, so a title of 121 characters becomes one of 123.
    return fullTitle.left(kTitleLength) + QStringLiteral("...");
}

QString CommentWrapper::buildFieldHeader(
    const QString& extension, const TGlob& guid, const QString& linkedFile)
{
    // "@=1" must be followed directly by CR, or hasChunkNumber would not find chunk 1. The
    // extension is written as given, with its dot, and goes back unchanged into the temporary
    // file's name on reading.
    QString header = QStringLiteral("\r\napplication=") + kApplication
        + QStringLiteral("\r\nversion=1\r\n@=1\r\n") + QStringLiteral("extension=") + extension
        + QStringLiteral("\r\n");
    if (!linkedFile.isEmpty())
        header += QStringLiteral("file=") + linkedFile + QStringLiteral("\r\n");
    return header + QStringLiteral("guid={") + guidToText(guid) + QStringLiteral("}\r\n");
}

QString CommentWrapper::chunkFieldCode(int k)
{
    return QStringLiteral("\r\n@=") + QString::number(k) + QStringLiteral("\r\n");
}

QList<QByteArray> CommentWrapper::chunksOf(const QByteArray& base64)
{
    QList<QByteArray> chunks;
    // mid stops at the end of the text, so the last chunk may be shorter. An empty text gives no
    // chunks at all.
    for (qsizetype offset = 0; offset < base64.size(); offset += kChunkLength)
        chunks << base64.mid(offset, kChunkLength);
    return chunks;
}

int CommentWrapper::parseFieldHeader(const QString& codeText)
{
    // The word processor may hand line breaks back as CR CR: the second reads as LF.
    QString text = codeText;
    // A changed character is LF when the loop reaches it, so it can't start another pair: CR CR CR
    // CR becomes CR LF CR LF, two line breaks and not three.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\r')
            text[i + 1] = u'\n';
    QHash<QString, QString> values;
    // CR LF stands first in the pattern so that the pair counts as one break.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString name = line.left(equals).toLower();
        // The first line with a name wins and later ones are ignored. The value is all that
        // follows the first "=", so it may contain further equals signs.
        if (!values.contains(name))
            values.insert(name, line.mid(equals + 1));
    }
    TLogger* log = commentWrapperLog();
    log->debug(dump(text));
    bool ok = false;
    int sequence = values.value(QStringLiteral("@")).toInt(&ok);
    if (!ok)
        sequence = 0;
    log->debug(QStringLiteral("sequence result is: ") + QString::number(sequence));
    // Leaves before any member is assigned, so parsing a later chunk does not disturb header
    // values already taken.
    if (sequence != 1)
        return sequence;

    fFieldApplication = values.value(QStringLiteral("application"));
    fFieldExtension = values.value(QStringLiteral("extension"));
    fFieldVersion = values.value(QStringLiteral("version")).toInt(&ok);
    if (!ok)
        fFieldVersion = 0;
    fFieldFile = values.value(QStringLiteral("file"));
    const QString guid = values.value(QStringLiteral("guid"));
    // A bare identifier has 36 characters and one in braces 38; anything of 35 or fewer is refused
    // before parsing. The members above are already overwritten at this point, so after a result
    // of 0 their values mean nothing.
    if (fFieldApplication != kApplication || fFieldExtension.isEmpty() || fFieldVersion <= 0
        || guid.size() <= 35)
        return 0;
    try {
        fFieldGuid = parseGuidText(guid);
    } catch (const EConvertError&) {
        return 0;
    }
    return sequence;
}

bool CommentWrapper::hasChunkNumber(int n, const QString& codeText)
{
    // The closing CR keeps 1 from matching inside 12: "@=12" CR contains "@=1" but not "@=1" CR.
    return codeText.contains(QStringLiteral("@=") + QString::number(n) + u'\r');
}

} // namespace tellora::addin
