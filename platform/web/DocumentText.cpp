/*
 * Turns the bytes of a loaded document into plain text. The bytes are decoded to one string first;
 * a text/plain document is returned at that point, and any other type goes through a single
 * forward scan that cuts the string into text runs and tags. Text runs go to a collector that
 * folds blanks and then decodes character references, tags add line breaks or skip hidden content,
 * and empty lines are dropped at the very end. Positions are indexes into the decoded string, with
 * -1 for "not found".
 */
#include "platform/web/DocumentText.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace platform::web {

namespace {

// Elements whose start or end breaks the text into lines.
bool breaksLine(const QString& tag)
{
    static const QStringList blocks { "br", "p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6",
        "table", "ul", "ol", "pre", "blockquote", "hr", "form", "body" };
    // The comparison is case-sensitive, so the tag must come in lower case, as htmlText() passes
    // it.
    return blocks.contains(tag);
}

// Elements whose content is no text of the page.
bool hidesContent(const QString& tag)
{
    return tag == u"script" || tag == u"style" || tag == u"head" || tag == u"title" || tag == u"template";
}

QString decoded(const QByteArray& content, const QByteArray& contentType)
{
    static const QRegularExpression charsetPattern(
        QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charsetPattern.match(QString::fromLatin1(contentType));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        // A charset name the decoder does not know falls through to UTF-8, as a missing one does.
        if (decoder.isValid())
            return decoder.decode(content);
    }
    return QString::fromUtf8(content);
}

// Where the index of "</name" (ignoring case) starts at or after from; -1 without one.
qsizetype closingTag(const QString& html, const QString& name, qsizetype from)
{
    const QString needle = QStringLiteral("</") + name;
    for (qsizetype at = html.indexOf(needle, from, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(needle, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + needle.size();
        // The name must end here: looking for "</b" must not stop at "</body>". A needle at the
        // very end of the text counts as found.
        if (after >= html.size() || !html[after].isLetterOrNumber())
            return at;
    }
    return -1;
}

// The end of the tag that opens at html[at] ("<"): the index of its ">", skipping quoted
// attribute values; -1 when it is never closed.
qsizetype tagEnd(const QString& html, qsizetype at)
{
    // Null while outside a quoted value, else the quote character that ends it.
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            // Only a quote that starts an attribute value (after "=" and any blanks) opens a
            // quoted part.
            qsizetype before = i - 1;
            // For <a title = "x>y"> this walks back over the blank to "=", so the ">" inside the
            // value does not end the tag. The walk stops at the "<" at the latest.
            while (before > at && html[before].isSpace())
                --before;
            if (html[before] == u'=')
                quote = c;
        } else if (c == u'>')
            return i;
    }
    return -1;
}

class TextCollector {
public:
    void text(const QString& raw)
    {
        QString collapsed;
        collapsed.reserve(raw.size());
        for (const QChar c : raw) {
            // A line feed of the source is a blank here, so "a\nb" stays on one line. The no-break
            // space is not in the list and is kept.
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
                if (!collapsed.endsWith(u' '))
                    collapsed += u' ';
            } else
                collapsed += c;
        }
        // Decoding comes after the folding, so blanks written as references are not folded.
        fText += decodeCharacterReferences(collapsed);
    }
    void lineBreak() { fText += u'\n'; }
    QString lines() const
    {
        // Neighbouring block tags may add several breaks in a row; dropping blank lines here turns
        // "a\n\n b" into "a\nb".
        QStringList kept;
        for (const QString& line : fText.split(u'\n')) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                kept << trimmed;
        }
        return kept.join(u'\n');
    }

private:
    QString fText;
};

QString htmlText(const QString& html)
{
    qsizetype from = 0;
    qsizetype to = html.size();
    static const QRegularExpression bodyStart(
        QStringLiteral("<body(\\s[^>]*)?/?>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch body = bodyStart.match(html);
    if (body.hasMatch()) {
        from = body.capturedEnd();
        // Without a closing tag the body runs to the end of the document.
        const qsizetype end = closingTag(html, QStringLiteral("body"), from);
        if (end >= 0)
            to = end;
    }

    TextCollector out;
    qsizetype i = from;
    while (i < to) {
        const qsizetype open = html.indexOf(u'<', i);
        // The search runs over the whole string, so it may find the "<" of "</body>" at the end of
        // the range; what is left before it is text.
        if (open < 0 || open >= to) {
            out.text(html.mid(i, to - i));
            break;
        }
        const QChar next = open + 1 < to ? html[open + 1] : QChar();
        if (!next.isLetter() && next != u'/' && next != u'!' && next != u'?') {
            // A "<" that opens no tag is text.
            out.text(html.mid(i, open + 1 - i));
            // Going on behind the "<" keeps the loop moving: "a < b" is collected as "a <" and
            // then " b".
            i = open + 1;
            continue;
        }
        out.text(html.mid(i, open - i));
        // Comments are handled before tagEnd(), which would end them at the first ">" they
        // contain.
        if (html.mid(open, 4) == u"<!--") {
            const qsizetype end = html.indexOf(QStringLiteral("-->"), open + 4);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        const qsizetype close = tagEnd(html, open);
        if (close < 0 || close >= to)
            break;
        const bool closing = next == u'/';
        static const QRegularExpression namePattern(QStringLiteral("^</?([A-Za-z][A-Za-z0-9]*)"));
        // A doctype or "<?xml" does not match and gives an empty name, which neither breaks a line
        // nor hides anything.
        const QString tag = namePattern.match(html.mid(open, close - open)).captured(1).toLower();
        i = close + 1;
        if (breaksLine(tag))
            out.lineBreak();
        if (!closing && hidesContent(tag)) {
            // Hidden content is jumped over, not scanned: the "<" in a script's "a<b" would
            // otherwise be taken for a tag.
            const qsizetype end = closingTag(html, tag, i);
            if (end < 0 || end >= to)
                break;
            const qsizetype endClose = tagEnd(html, end);
            i = endClose < 0 ? to : endClose + 1;
        }
    }
    return out.lines();
}

} // namespace

// One pass from left to right; replaced text is not looked at again, so "&amp;lt;" becomes "&lt;"
// and not "<".
QString decodeCharacterReferences(const QString& text)
{
    static const QList<std::pair<QString, QString>> named {
        { "amp", "&" },
        { "lt", "<" },
        { "gt", ">" },
        { "quot", "\"" },
        { "apos", "'" },
        { "nbsp", QString(QChar(0xa0)) },
        { "copy", QString(QChar(0xa9)) },
        { "reg", QString(QChar(0xae)) },
        { "euro", QString(QChar(0x20ac)) },
    };
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(u'&', i);
        if (amp < 0) {
            result += QStringView(text).mid(i);
            break;
        }
        result += QStringView(text).mid(i, amp - i);
        // References are short: a ";" far behind the "&" ends something else, so it is looked for
        // only that far (a search to the end from every "&" makes a page of them take minutes).
        constexpr qsizetype kLongestReference = 10;
        const qsizetype near = QStringView(text).mid(amp + 1, kLongestReference).indexOf(u';');
        // The index found counts from behind the "&": in "a&lt;b" amp is 1 and near is 2, so semi
        // is 4 and the name is "lt".
        const qsizetype semi = near < 0 ? -1 : amp + 1 + near;
        if (semi < 0) {
            result += u'&';
            i = amp + 1;
            continue;
        }
        const QString name = text.mid(amp + 1, semi - amp - 1);
        QString replacement;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (ok) {
                // Zero, surrogates and values above 0x10ffff are no characters and become U+FFFD;
                // "&#xe9;" passes as 233. Digits that do not parse leave ok false and the
                // reference as written.
                const bool valid = code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
                const char32_t point = valid ? char32_t(code) : char32_t(0xfffd);
                replacement = QString::fromUcs4(&point, 1);
            }
        } else {
            for (const auto& [key, value] : named) {
                if (key == name)
                    replacement = value;
            }
        }
        // Only the "&" is given out and the scan resumes right behind it, so in "&&lt;" the name
        // "&lt" is unknown but the second "&" still decodes, giving "&<".
        if (replacement.isNull()) {
            result += u'&';
            i = amp + 1;
            continue;
        }
        result += replacement;
        i = semi + 1;
    }
    return result;
}

QString documentText(const QByteArray& content, const QByteArray& contentType)
{
    const QString text = decoded(content, contentType);
    // Parameters are cut off before comparing: "Text/Plain; charset=utf-8" gives "text/plain". An
    // empty type is read as HTML.
    const QByteArray mime = contentType.split(';').value(0).trimmed().toLower();
    if (mime == "text/plain")
        return text;
    return htmlText(text);
}

} // namespace platform::web
