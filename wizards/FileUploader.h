#pragma once

#include "wizards/WizardsExport.h"

#include "common/IFileInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace platform::web {
class HiddenBrowser;
}

namespace tellora {

// The upload service's encoding of form values: letters A-Z and a-z, digits and ! $ ' ( ) * - . @ _
// stay, a blank becomes "+", every other byte "%" and two lower-case hexadecimal digits. Works on
// the bytes as given (the callers pass UTF-8).
TELLORA_WIZARDS_EXPORT QByteArray urlEncode(const QByteArray& text);

// Builds one multipart/form-data request of plain fields and files and has the browser post it to
// Url. The body and its headers keep the form the upload service reads: a fixed boundary, and
// two blanks before name= in a file part. The Cookie header is the one given here, sent as it
// stands. The browser is not owned.
class TELLORA_WIZARDS_EXPORT FileUploader {
public:
    static constexpr const char* kBoundary
        = "---------------------------CPB8517YGJLZ8Y0H2Q5GXQ628431C2HZA3N4XKL188741E6EP";

    explicit FileUploader(platform::web::HiddenBrowser* browser);

    // The only file and its field name (replacing earlier ones).
    void setFile(const QByteArray& paramName, const IFileInfoPtr& f);
    // With reset the plain fields become just this one; otherwise it is appended.
    void addParam(const QByteArray& name, const QByteArray& value, bool reset);
    void setFiles(const std::vector<IFileInfoPtr>& files) { fFiles = files; }
    void setParams(const QList<QByteArray>& names) { fParams = names; }
    void setValues(const QList<QByteArray>& values) { fValues = values; }
    void setFileParams(const QList<QByteArray>& names) { fFileParams = names; }

    QByteArray Cookies() const { return fCookies; }
    void setCookies(const QByteArray& cookies) { fCookies = cookies; }
    QString Url() const { return fUrl; }
    void setUrl(const QString& url) { fUrl = url; }

    // The request's body and header lines as execute sends them. Raises Exception when the lists
    // do not pair up ("FileUploader: Names and Values must have the same length.", "FileUploader:
    // File parameters and FileValues must have the same length.") or a file cannot be read: a file
    // is never sent shorter than it is.
    QByteArray body() const;
    QByteArray headers() const;
    // Builds the request and starts the browser's navigation to Url.
    void execute();

private:
    void checkLists() const;

    platform::web::HiddenBrowser* fBrowser;
    QByteArray fCookies;
    QList<QByteArray> fFileParams;
    std::vector<IFileInfoPtr> fFiles;
    QList<QByteArray> fParams;
    QList<QByteArray> fValues;
    QString fUrl;
};

} // namespace tellora
