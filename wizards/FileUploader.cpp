/*
 * Assembles a multipart/form-data request in memory and has the browser post it. Names and values,
 * and file fields and files, are parallel lists paired by index; the setters may fill them in any
 * order, since their lengths are compared only when body runs. execute builds the body, then the
 * headers, and both use the same boundary. Files are read whole, so the request needs memory for
 * all of them at once.
 */
#include "wizards/FileUploader.h"

#include "common/Exception.h"
#include "platform/web/HiddenBrowser.h"

#include <QFile>

namespace tellora {

namespace {

const QByteArray kLineBreak = "\r\n";

// A file name inside the quotes of filename="…", escaped as browsers do: a quote or a line break
// of the name would otherwise end the header and let the name add fields of its own.
QByteArray quotedFileName(const QString& name)
{
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    return bytes;
}

} // namespace

QByteArray urlEncode(const QByteArray& text)
{
    static const QByteArray kept = "!$'()*-.@_";
    static const char hex[] = "0123456789abcdef";
    QByteArray encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        // char may be signed: without the cast a byte above 0x7f could be negative and byte >> 4
        // would index outside hex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || kept.contains(c))
            encoded += c;
        else if (c == ' ')
            encoded += '+';
        else {
            // High four bits first: "é" in UTF-8 is the bytes C3 A9 and becomes "%c3%a9".
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0f];
        }
    }
    return encoded;
}

FileUploader::FileUploader(platform::web::HiddenBrowser* browser)
    : fBrowser(browser)
{
}

void FileUploader::setFile(const QByteArray& paramName, const IFileInfoPtr& f)
{
    // Both lists are replaced together, which keeps them the same length.
    fFileParams = { paramName };
    fFiles = { f };
}

void FileUploader::addParam(const QByteArray& name, const QByteArray& value, bool reset)
{
    if (reset) {
        fParams.clear();
        fValues.clear();
    }
    fParams << name;
    fValues << value;
}

void FileUploader::checkLists() const
{
    if (fParams.size() != fValues.size())
        throw Exception(QStringLiteral("FileUploader: Names and Values must have the same length."));
    if (fFileParams.size() != static_cast<qsizetype>(fFiles.size()))
        throw Exception(
            QStringLiteral("FileUploader: File parameters and FileValues must have the same length."));
}

QByteArray FileUploader::body() const
{
    // Must come before the loops: each takes its count from one list and indexes the other with
    // it.
    checkLists();
    const QByteArray delimiter = QByteArray("--") + kBoundary + kLineBreak;
    QByteArray out;
    for (qsizetype i = 0; i < fParams.size(); ++i) {
        out += delimiter;
        out += "Content-Disposition: form-data; name=\"" + fParams[i] + '"' + kLineBreak;
        out += kLineBreak;
        out += fValues[i] + kLineBreak;
    }
    for (size_t i = 0; i < fFiles.size(); ++i) {
        const IFileInfoPtr& file = fFiles[i];
        // A null entry gets an empty name here; the test below checks the pointer before it tries
        // to open anything.
        QFile in(file ? file->FullName() : QString());
        if (!file || !in.open(QIODevice::ReadOnly))
            throw Exception(
                QStringLiteral("The file %1 cannot be read.").arg(file ? file->FullName() : QString()));
        const QByteArray bytes = in.readAll();
        // readAll has no failure value of its own, so a read that broke off shows only in the
        // error state or in a size that differs from the file's.
        if (in.error() != QFileDevice::NoError || bytes.size() != in.size())
            throw Exception(QStringLiteral("The file %1 cannot be read.").arg(file->FullName()));
        out += delimiter;
        out += "Content-Disposition: form-data;  name=\"" + fFileParams[static_cast<qsizetype>(i)]
            + "\"; filename=\"" + quotedFileName(file->Name()) + '"' + kLineBreak;
        out += "Content-Type: " + file->mimetype().toUtf8() + kLineBreak;
        out += kLineBreak;
        out += bytes + kLineBreak;
    }
    // The two dashes after the boundary mark the end of the last part; the two before it belong to
    // every delimiter and are not in the boundary the header names.
    out += QByteArray("--") + kBoundary + "--" + kLineBreak;
    return out;
}

QByteArray FileUploader::headers() const
{
    QByteArray out;
    if (!fCookies.isEmpty())
        out += "Cookie: " + fCookies + kLineBreak;
    // The second line break is the empty line that ends the headers.
    out += QByteArray("Content-Type: multipart/form-data; boundary=") + kBoundary + kLineBreak + kLineBreak;
    return out;
}

void FileUploader::execute()
{
    // Built before the browser is touched, so an exception from body leaves no navigation started.
    const QByteArray content = body();
    fBrowser->navigate(fUrl, content, headers());
}

} // namespace tellora
