#include "platform/office/eml/RawMailScan.h"

#include "platform/office/eml/LongHeaderText.h"

namespace platform::office {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Whether a line is one GMime takes for a header wherever it stands in a header block: a name of
// any bytes but blanks, control characters and the colon (8-bit bytes and no byte at all are
// names too), blanks after it, then the colon. A line that starts with a blank continues the
// header before it.
bool isHeaderLine(const char* line, const char* end)
{
    if (line == end || isBlank(*line))
        return false;
    const char* at = line;
    while (at < end && *at != ':' && !isBlank(*at) && quint8(*at) >= 0x20 && quint8(*at) != 0x7f)
        ++at;
    while (at < end && isBlank(*at))
        ++at;
    return at < end && *at == ':';
}

// Each header of the mail's own header block, its lines folded into it: where it starts, where its
// colon stands and the line end that ends it. Stops at the blank line that ends the block;
// answers that line's offset (the mail's size without one).
template <class Visit> qsizetype forEachHeader(QByteArrayView bytes, Visit&& visit)
{
    const qsizetype size = bytes.size();
    const char* const data = bytes.data();
    const auto lineEnd = [&](qsizetype at) {
        const qsizetype end = bytes.indexOf('\n', at);
        return end < 0 ? size : end;
    };
    for (qsizetype at = 0; at < size;) {
        qsizetype end = lineEnd(at);
        if (end == at || (end == at + 1 && data[at] == '\r'))
            return at; // the blank line that ends the header block
        if (!isHeaderLine(data + at, data + end)) {
            at = end + 1;
            continue;
        }
        // The header runs on over the lines that begin with a blank.
        while (end + 1 < size && isBlank(data[end + 1]))
            end = lineEnd(end + 1);
        visit(at, bytes.indexOf(':', at), end);
        at = end + 1;
    }
    return size;
}

} // namespace

qsizetype partAndHeaderLines(QByteArrayView bytes)
{
    qsizetype count = 0;
    const char* const data = bytes.data();
    for (qsizetype at = 0; at < bytes.size() && count <= kMostPartsAndHeaders;) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        if ((bytes.at(at) == '-' && at + 1 < end && bytes.at(at + 1) == '-')
            || isHeaderLine(data + at, data + end))
            ++count;
        at = end + 1;
    }
    return count;
}

std::vector<LongHeaderValue> longHeaderValues(QByteArrayView bytes, const std::vector<const char*>& names)
{
    std::vector<LongHeaderValue> found;
    const char* const data = bytes.data();
    forEachHeader(bytes, [&](qsizetype at, qsizetype colon, qsizetype end) {
        const qsizetype valueEnd
            = end < bytes.size() && end > colon + 1 && data[end - 1] == '\r' ? end - 1 : end;
        if (valueEnd - (colon + 1) <= kLongHeaderValue)
            return;
        const QByteArrayView name = bytes.sliced(at, colon - at).trimmed();
        for (const char* wanted : names)
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                for (const LongHeaderValue& held : found)
                    if (name.compare(held.name, Qt::CaseInsensitive) == 0)
                        return; // the first of a name counts
                found.push_back({ name.toByteArray(), colon + 1, valueEnd });
                return;
            }
    });
    return found;
}

qsizetype headerBlockEnd(QByteArrayView bytes)
{
    return forEachHeader(bytes, [](qsizetype, qsizetype, qsizetype) {});
}

} // namespace platform::office
