#pragma once

#include <QByteArray>
#include <QString>

namespace platform::web {

// The text of a loaded document as a page script reads it through the body's innerText: for
// HTML the body's text (the whole document's when it has no body element) with tags, comments,
// scripts and styles removed, character references decoded, runs of white space made one blank
// and line breaks where <br>, paragraphs, divisions, list items, table rows and headings break
// the text; lines trimmed. Malformed markup never fails: a "<" that opens no tag is text, an
// unclosed tag ends the text. A text/plain document is its text as it stands. The bytes are read
// in the charset of contentType, else UTF-8.
QString documentText(const QByteArray& content, const QByteArray& contentType);

// "&amp;", "&lt;", "&#233;", "&#xe9;" and the other common named references decoded; an unknown
// or unterminated reference stays as written.
QString decodeCharacterReferences(const QString& text);

} // namespace platform::web
