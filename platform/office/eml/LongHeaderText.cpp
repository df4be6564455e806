// GMime comes first: its GIO headers use "signals" as a name, which Qt's headers make a keyword.
#include <gmime/gmime.h>

#include "platform/office/eml/LongHeaderText.h"

#include <QStringDecoder>
#include <optional>
#include <utility>

namespace platform::office {

namespace {

// How much of a value goes through GMime's decoder at once, at the least.
constexpr qsizetype kPiece = 16 * 1024;

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Folds undone: the line ends go, the blanks that begin the next line stay.
QByteArray unfolded(QByteArrayView raw)
{
    QByteArray text;
    text.reserve(raw.size());
    for (qsizetype at = 0; at < raw.size(); ++at) {
        const char c = raw[at];
        if (c == '\n' || (c == '\r' && at + 1 < raw.size() && raw[at + 1] == '\n'))
            continue;
        text += c;
    }
    return text;
}

QByteArray decoded(QByteArrayView raw)
{
    const QByteArray text = unfolded(raw);
    char* const made = g_mime_utils_header_decode_text(nullptr, text.constData());
    QByteArray result(made);
    g_free(made);
    return result;
}

// The bytes an encoded word of UTF-8 carries when they are whole characters; none for any other
// word. GMime joins the bytes of encoded words that stand next to each other before it converts
// them, so a piece may end between two encoded words only where both carry whole characters.
std::optional<QByteArray> wholeUtf8Of(QByteArrayView word)
{
    if (word.size() < 8 || !word.startsWith("=?") || !word.endsWith("?="))
        return std::nullopt;
    const QByteArrayView inner = word.sliced(2, word.size() - 4);
    const qsizetype first = inner.indexOf('?');
    const qsizetype second = first < 0 ? -1 : inner.indexOf('?', first + 1);
    if (second != first + 2)
        return std::nullopt;
    QByteArrayView charset = inner.first(first);
    if (const qsizetype language = charset.indexOf('*'); language >= 0)
        charset = charset.first(language);
    if (charset.compare("utf-8", Qt::CaseInsensitive) != 0
        && charset.compare("utf8", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QByteArrayView text = inner.sliced(second + 1);
    QByteArray bytes;
    switch (inner[first + 1]) {
    case 'b':
    case 'B': {
        auto result
            = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return std::nullopt;
        bytes = std::move(*result);
        break;
    }
    case 'q':
    case 'Q':
        for (qsizetype at = 0; at < text.size(); ++at) {
            if (text[at] == '_') {
                bytes += ' ';
            } else if (text[at] == '=' && at + 2 < text.size()) {
                bool ok = false;
                bytes += char(text.sliced(at + 1, 2).toUInt(&ok, 16));
                if (!ok)
                    return std::nullopt;
                at += 2;
            } else if (text[at] == '=') {
                return std::nullopt;
            } else {
                bytes += text[at];
            }
        }
        break;
    default:
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text16 = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return bytes;
}

// Where a piece that starts at from (not white) ends: at a run of white space past from + kPiece
// across which the two sides decode apart as they decode together, the run kept (beside a word
// that holds no encoded word) or dropped (between two encoded words of whole UTF-8 characters); at
// the end of raw when there is no such run.
struct Cut {
    qsizetype end;
    qsizetype next;
    bool keepsBlanks;
};

Cut pieceEnd(QByteArrayView raw, qsizetype from)
{
    const qsizetype size = raw.size();
    for (qsizetype at = from + kPiece; at < size;) {
        while (at < size && !isWhite(raw[at]))
            ++at;
        while (at > from + 1 && isWhite(raw[at - 1]))
            --at;
        qsizetype next = at;
        while (next < size && isWhite(raw[next]))
            ++next;
        if (next >= size)
            break;
        qsizetype wordStart = at;
        while (wordStart > from && !isWhite(raw[wordStart - 1]))
            --wordStart;
        qsizetype wordEnd = next;
        while (wordEnd < size && !isWhite(raw[wordEnd]))
            ++wordEnd;
        const QByteArrayView before = raw.sliced(wordStart, at - wordStart);
        const QByteArrayView blanks = raw.sliced(at, next - at);
        const QByteArrayView after = raw.sliced(next, wordEnd - next);
        const bool encodedOnBothSides = before.contains("=?") && after.contains("=?");
        if (encodedOnBothSides && (!wholeUtf8Of(before) || !wholeUtf8Of(after))) {
            at = next;
            continue;
        }
        const QByteArray together = decoded(raw.sliced(wordStart, wordEnd - wordStart));
        const QByteArray first = decoded(before);
        const QByteArray second = decoded(after);
        if (!encodedOnBothSides && together == first + unfolded(blanks) + second)
            return { at, next, true };
        if (encodedOnBothSides && together == first + second)
            return { at, next, false };
        at = next;
    }
    return { size, size, false };
}

// The text the value carries, trimmed as GMime trims a subject it is given.
QStringView trimmedView(QStringView text)
{
    const auto white = [](QChar c) { return c.unicode() < 0x80 && isWhite(char(c.unicode())); };
    while (!text.isEmpty() && white(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && white(text.back()))
        text.chop(1);
    return text;
}

// The longest word that may stand as it is; a longer one goes as encoded words, which fold.
constexpr qsizetype kMostPlainWord = 900;
// UTF-8 bytes an encoded word carries: 56 characters of base64, 68 with what frames them, so that
// even the first fits on the header's first line.
constexpr qsizetype kWordBytes = 42;
constexpr qsizetype kFoldColumn = 76;

// A word a reader takes as it stands: printable ASCII with nothing a decoder would take for the
// start of an encoded word.
bool isPlainWord(QStringView word)
{
    if (word.size() > kMostPlainWord)
        return false;
    for (qsizetype at = 0; at < word.size(); ++at) {
        const char16_t c = word[at].unicode();
        if (c <= 0x20 || c >= 0x7f || (c == '=' && at + 1 < word.size() && word[at + 1] == QLatin1Char('?')))
            return false;
    }
    return true;
}

// The UTF-8 bytes of the character at at: a pair of halves is one character of four bytes; a lone
// half is written as the replacement character.
std::pair<qsizetype, qsizetype> characterAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return { 2, 4 };
    return { 1, c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3 };
}

// Quoted-printable as encoded words carry it: a blank as an underscore, what is not a letter, a
// digit or one of a few marks as =XX.
QByteArray quoted(QByteArrayView bytes)
{
    QByteArray text;
    for (const char c : bytes) {
        if (QByteArrayView("!*+-/").contains(c) || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')
            || (c >= 'a' && c <= 'z'))
            text += c;
        else if (c == ' ')
            text += '_';
        else
            text += '=' + QByteArray::number(quint8(c), 16).toUpper().rightJustified(2, '0');
    }
    return text;
}

template <class Sink> class FoldedWriter {
public:
    FoldedWriter(Sink& sink, QByteArrayView lineEnd, qsizetype column)
        : fSink(sink)
        , fLineEnd(lineEnd)
        , fColumn(column)
    {
    }
    // A word with the blanks in front of it; the line is folded in front of the blanks when the
    // word would pass the fold column on a line that already holds one.
    void put(QByteArrayView blanks, QByteArrayView word)
    {
        if (fWords > 0 && fColumn + blanks.size() + word.size() > kFoldColumn) {
            fSink(fLineEnd);
            fColumn = 0;
        }
        fSink(blanks);
        fSink(word);
        fColumn += blanks.size() + word.size();
        ++fWords;
    }

private:
    Sink& fSink;
    QByteArrayView fLineEnd;
    qsizetype fColumn;
    qsizetype fWords = 0;
};

// The encoded word that carries the characters from at on (never past end), and where the next
// begins. GMime joins the base64 of encoded words that stand next to each other before
// decoding it, so that padding inside a run ends what it reads of the run: a word in base64 carries
// a multiple of three bytes unless it ends the run. Where no run of whole characters of such a size
// begins at at, the word carries quoted-printable, which GMime reads on its own.
std::pair<QByteArray, qsizetype> encodedWordAt(QStringView text, qsizetype at, qsizetype end)
{
    qsizetype bytes = 0;
    qsizetype stop = at;
    qsizetype evenStop = at;
    while (stop < end) {
        const auto [units, length] = characterAt(text, stop);
        if (bytes + length > kWordBytes)
            break;
        bytes += length;
        stop += units;
        if (bytes % 3 == 0)
            evenStop = stop;
    }
    if (stop < end)
        stop = evenStop;
    if (stop > at)
        return { "=?utf-8?b?" + text.sliced(at, stop - at).toUtf8().toBase64() + "?=", stop };
    // Characters in quoted-printable, as many as fit an encoded word of the same length.
    QByteArray carried;
    for (stop = at; stop < end;) {
        const auto units = characterAt(text, stop).first;
        const QByteArray more = quoted(text.sliced(stop, units).toUtf8());
        if (!carried.isEmpty() && carried.size() + more.size() > kWordBytes / 3 * 4)
            break;
        carried += more;
        stop += units;
    }
    return { "=?utf-8?q?" + carried + "?=", stop };
}

template <class Sink> void writeText(QStringView text, QByteArrayView lineEnd, Sink& sink)
{
    FoldedWriter<Sink> writer(sink, lineEnd, qsizetype(sizeof "Subject:" - 1));
    const QByteArray space(" ");
    const qsizetype size = text.size();
    const auto blank = [&](qsizetype at) { return text[at] == QLatin1Char(' '); };
    const auto wordEnd = [&](qsizetype at) {
        while (at < size && !blank(at))
            ++at;
        return at;
    };
    for (qsizetype at = 0; at < size;) {
        const qsizetype blanksStart = at;
        while (at < size && blank(at))
            ++at;
        const QByteArray blanks = at == 0 ? space : QByteArray(at - blanksStart, ' ');
        qsizetype end = wordEnd(at);
        if (isPlainWord(text.sliced(at, end - at))) {
            writer.put(blanks, text.sliced(at, end - at).toLatin1());
            at = end;
            continue;
        }
        // The run of words that are not plain, with the blanks between them, goes as one text in
        // encoded words: the blanks between encoded words are no part of what they carry.
        for (;;) {
            qsizetype next = end;
            while (next < size && blank(next))
                ++next;
            const qsizetype nextEnd = wordEnd(next);
            if (next >= size || isPlainWord(text.sliced(next, nextEnd - next)))
                break;
            end = nextEnd;
        }
        QByteArray separator = blanks;
        while (at < end) {
            auto [word, stop] = encodedWordAt(text, at, end);
            writer.put(separator, word);
            separator = space;
            at = stop;
        }
    }
}

} // namespace

QString decodedHeaderText(QByteArrayView raw)
{
    // White space at both ends goes before decoding: an encoded blank at an end stays.
    while (!raw.isEmpty() && isWhite(raw.back()))
        raw.chop(1);
    QString text;
    text.reserve(raw.size());
    qsizetype from = 0;
    while (from < raw.size() && isWhite(raw[from]))
        ++from;
    while (from < raw.size()) {
        const Cut cut = pieceEnd(raw, from);
        text += QString::fromUtf8(decoded(raw.sliced(from, cut.end - from)));
        if (cut.keepsBlanks)
            text += QString::fromLatin1(unfolded(raw.sliced(cut.end, cut.next - cut.end)));
        from = cut.next;
    }
    return text;
}

QByteArray encodedHeaderText(QStringView text, QByteArrayView lineEnd)
{
    text = trimmedView(text);
    struct Counter {
        qsizetype size = 0;
        void operator()(QByteArrayView bytes) { size += bytes.size(); }
    } counter;
    writeText(text, lineEnd, counter);
    QByteArray value;
    value.reserve(counter.size);
    const auto append = [&value](QByteArrayView bytes) { value.append(bytes); };
    writeText(text, lineEnd, append);
    return value;
}

} // namespace platform::office
