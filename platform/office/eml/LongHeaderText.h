#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform::office {

// A header value of more bytes than this is never handed to GMime whole. GMime makes an object of
// every word of a text header when it reads or sets one, and GLib's slice allocator keeps what those
// objects took after they are let go: a subject of 20 MB costs it over 400 MB. Such a value is read
// and written here instead, never more than about this much of it at a time through GMime.
constexpr qsizetype kLongHeaderValue = 64 * 1024;

// The text a text header's raw value (what follows the colon, folded lines and all) holds, as GMime
// reads it: white space at both ends dropped, folds undone, encoded words decoded.
QString decodedHeaderText(QByteArrayView raw);

// The raw value of a Subject header holding text (white space at both ends dropped, as GMime
// drops it), to follow "Subject:": words of printable ASCII stay as they are, every other run of words goes
// as UTF-8 encoded words of whole characters, and lines are folded before 78 columns with lineEnd
// wherever a blank allows. Its size is worked out first, so the value is held in an array of its
// very size.
QByteArray encodedHeaderText(QStringView text, QByteArrayView lineEnd);

} // namespace platform::office
