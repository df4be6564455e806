/*
 * Turns a take's note into JSON and back. Writing takes the fields as they are; reading treats the
 * text as outside input, and passes each path, file name, digest and identity through its own
 * check before it enters the note. A value that fails its check becomes empty, unknown or its
 * default, and the rest of the note still counts. Both directions share the state names and the
 * key spellings, so a change to one side must be made to the other.
 */
#include "sounds/takes/TakeNote.h"

#include "common/PosixFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tellora {

namespace {

// A path or a name is never longer than this in a note of ours.
constexpr qsizetype kMaxPathLength = 4096;
// Counted in QChar units, as QString counts, and not in bytes; a longer title is cut here and not
// refused.
constexpr qsizetype kMaxTitleLength = 1024;
// An earlier build's take went on to another disk only a few times.
constexpr qsizetype kMaxEarlierParts = 16;
// A SHA-256 in hex digits.
constexpr qsizetype kDigestLength = 64;

// Used for writing and, by comparing against each state's name, for reading. A new state needs its
// case here and its place in the list in fromJson, or it is written but not recognised when read.
const char* stateName(TakeNote::State state)
{
    switch (state) {
    case TakeNote::State::Running:
        return "running";
    case TakeNote::State::NotStored:
        return "not-stored";
    case TakeNote::State::InUnsavedDocument:
        return "in-unsaved-document";
    case TakeNote::State::Stored:
        return "stored";
    }
    return "running";
}

// The numbers are written as strings because a JSON number is commonly held as a double, which is
// exact only up to 2^53, while these values may use all 64 bits. A rounded inode would denote
// another file.
QJsonObject identityJson(const FileIdentity& identity)
{
    QJsonObject o;
    o.insert(QStringLiteral("device"), QString::number(identity.device));
    o.insert(QStringLiteral("inode"), QString::number(identity.inode));
    o.insert(QStringLiteral("birth"), QString::number(identity.birth));
    return o;
}

FileIdentity identityFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    bool deviceOk = false;
    bool inodeOk = false;
    bool birthOk = false;
    FileIdentity identity;
    identity.device = o.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    identity.inode = o.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    identity.birth = o.value(QStringLiteral("birth")).toString().toULongLong(&birthOk);
    // Device and inode count only together: one without the other identifies no file. The birth
    // time may be missing or unreadable and then becomes 0, with the other two kept.
    if (!deviceOk || !inodeOk)
        return {};
    if (!birthOk)
        identity.birth = 0;
    return identity;
}

// An absolute, clean path, or nothing.
QString absolutePathFrom(const QJsonValue& value)
{
    const QString path = value.toString();
    // A NUL is refused because C file calls would end the path there and act on a different file
    // from the one checked. A relative path is refused since its meaning would depend on the
    // working folder.
    if (path.isEmpty() || path.size() > kMaxPathLength || path.contains(QChar(u'\0'))
        || !path.startsWith(u'/'))
        return {};
    // Cleaning resolves "." and ".." in the text alone, so "/a/b/../c" becomes "/a/c". It does not
    // look at the disk or follow links, and callers still have to judge where the path leads.
    return QDir::cleanPath(path);
}

// A plain file name inside the record: what the note names, or the name of a file of the record
// that an older note gave with its folder.
QString fileNameFrom(const QJsonValue& value, const QString& recordFolder)
{
    QString name = value.toString();
    if (name.isEmpty() || name.size() > kMaxPathLength || name.contains(QChar(u'\0')))
        return {};
    // With the record folder "/t/r1", "/t/r1/take.wav" is cut to "take.wav", while
    // "/t/r2/take.wav" and "/t/r1/../take.wav" give nothing. Cleaning before comparing is what
    // catches the second. With no record folder given, any name with a slash is refused.
    if (name.contains(u'/')) {
        const QFileInfo info(QDir::cleanPath(name));
        if (recordFolder.isEmpty() || info.absolutePath() != QDir::cleanPath(recordFolder))
            return {};
        name = info.fileName();
    }
    // Checked last so that it covers both forms of name; either of these would denote a folder and
    // not a file of the record.
    if (name == u"." || name == u"..")
        return {};
    return name;
}

// A digest as the publication writes it: hex digits of a known length, or nothing.
QByteArray digestFrom(const QJsonValue& value)
{
    // Characters outside Latin-1 become a replacement character here, which the hex test below
    // refuses. Capital hex digits are refused too, so digests must be written in small letters.
    const QByteArray digest = value.toString().toLatin1();
    if (digest.size() != kDigestLength)
        return {};
    for (const char c : digest)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    return digest;
}

} // namespace

// Optional parts are left out when they hold nothing, and fromJson reads a missing key as empty or
// unknown. The start time is written to the second, so its milliseconds do not survive the round
// trip.
QByteArray TakeNote::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("state"), QString::fromLatin1(stateName(state)));
    o.insert(QStringLiteral("program"), program);
    o.insert(QStringLiteral("stored"), stored);
    o.insert(QStringLiteral("capture"), capture);
    if (captureIdentity.isKnown())
        o.insert(QStringLiteral("captureIdentity"), identityJson(captureIdentity));
    o.insert(QStringLiteral("kept"), kept);
    if (keptIdentity.isKnown())
        o.insert(QStringLiteral("keptIdentity"), identityJson(keptIdentity));
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("started"), started.toString(Qt::ISODate));
    // The size, identity and digest describe the published file and mean nothing without its path,
    // so they are written only along with it.
    if (!published.isEmpty()) {
        o.insert(QStringLiteral("published"), published);
        o.insert(QStringLiteral("publishedIdentity"), identityJson(publishedIdentity));
        o.insert(QStringLiteral("publishedSize"), QString::number(publishedSize));
        if (!publishedDigest.isEmpty())
            o.insert(QStringLiteral("publishedDigest"), QString::fromLatin1(publishedDigest));
    }
    if (!working.isEmpty()) {
        o.insert(QStringLiteral("working"), working);
        o.insert(QStringLiteral("workingIdentity"), identityJson(workingIdentity));
    }
    if (reservation.isKnown())
        o.insert(QStringLiteral("reservation"), identityJson(reservation));
    if (!earlier.isEmpty())
        o.insert(QStringLiteral("earlier"), QJsonArray::fromStringList(earlier));
    return QJsonDocument(o).toJson();
}

// Answers nothing only when the bytes are not valid JSON or the top level is no object. Even "{}"
// gives a note, so callers cannot take a note's presence as proof that a field is filled.
std::optional<TakeNote> TakeNote::fromJson(const QByteArray& bytes, const QString& recordFolder)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    TakeNote note;
    const QString state = o.value(QStringLiteral("state")).toString();
    // An unknown or missing state matches none of these and leaves the default a new TakeNote has.
    for (const State s : { State::Running, State::NotStored, State::InUnsavedDocument, State::Stored })
        if (state == QLatin1String(stateName(s)))
            note.state = s;
    note.program = o.value(QStringLiteral("program")).toString().left(kMaxPathLength);
    note.stored = absolutePathFrom(o.value(QStringLiteral("stored")));
    note.reservation = identityFromJson(o.value(QStringLiteral("reservation")));
    note.capture = fileNameFrom(o.value(QStringLiteral("capture")), recordFolder);
    note.captureIdentity = identityFromJson(o.value(QStringLiteral("captureIdentity")));
    note.kept = fileNameFrom(o.value(QStringLiteral("kept")), recordFolder);
    note.keptIdentity = identityFromJson(o.value(QStringLiteral("keptIdentity")));
    note.title = o.value(QStringLiteral("title")).toString().left(kMaxTitleLength);
    note.title.remove(QChar(u'\0'));
    note.started = QDateTime::fromString(o.value(QStringLiteral("started")).toString(), Qt::ISODate);
    note.published = absolutePathFrom(o.value(QStringLiteral("published")));
    note.publishedIdentity = identityFromJson(o.value(QStringLiteral("publishedIdentity")));
    bool sizeOk = false;
    // A missing, malformed or negative size becomes -1, which keeps an unknown size apart from a
    // real size of 0.
    note.publishedSize = o.value(QStringLiteral("publishedSize")).toString().toLongLong(&sizeOk);
    if (!sizeOk || note.publishedSize < 0)
        note.publishedSize = -1;
    note.publishedDigest = digestFrom(o.value(QStringLiteral("publishedDigest")));
    note.working = absolutePathFrom(o.value(QStringLiteral("working")));
    note.workingIdentity = identityFromJson(o.value(QStringLiteral("workingIdentity")));
    for (const QJsonValue& folder : o.value(QStringLiteral("earlier")).toArray()) {
        const QString path = absolutePathFrom(folder);
        // Duplicates are found after cleaning, so "/a/b" and "/a/./b" count once. The order of the
        // list is kept, and folders beyond the limit are dropped without failing the note.
        if (!path.isEmpty() && !note.earlier.contains(path) && note.earlier.size() < kMaxEarlierParts)
            note.earlier << path;
    }
    return note;
}

} // namespace tellora
