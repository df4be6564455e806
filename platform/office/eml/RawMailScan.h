#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace platform::office {

// What a mail's bytes hold, found before GMime reads them: how many parts and header lines (a
// bound), the header values too long to hand to GMime whole, and where the mail's own header
// block ends.

// The most part boundaries and header lines a mail may hold. GMime makes an object of each, a
// part costing it over a kilobyte and a header line about five hundred bytes however few bytes
// they are written in: 7 MB of empty parts cost 1.3 GB and twenty seconds. Real mails hold tens of
// parts and a few hundred header lines; a mail past this is refused before it is parsed.
constexpr qsizetype kMostPartsAndHeaders = 100'000;

// The lines that may begin a part ("--" and a boundary) or a header, counted up to the first past
// the bound.
qsizetype partAndHeaderLines(QByteArrayView bytes);

// A header of the mail's own header block whose value is longer than kLongHeaderValue: its name as
// the mail writes it, and where its value stands (from after the colon to the line end that ends
// the header, folded lines and all).
struct LongHeaderValue {
    QByteArray name;
    qsizetype from = 0;
    qsizetype to = 0;
};

// The first long header of each of the names given (matched ignoring case), in the order they
// stand in the mail.
std::vector<LongHeaderValue> longHeaderValues(QByteArrayView bytes, const std::vector<const char*>& names);

// Where the mail's own header block ends: the offset of the blank line that ends it (the mail's
// size when there is none).
qsizetype headerBlockEnd(QByteArrayView bytes);

} // namespace platform::office
