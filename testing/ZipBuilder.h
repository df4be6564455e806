#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace testing_support {

// Zip archives made by the tests themselves through libzip, entries deflated in the order added.
class ZipBuilder {
public:
    ZipBuilder& add(const QString& name, const QByteArray& data);
    // An entry that Unix unzippers restore as a symbolic link to target.
    ZipBuilder& addSymlink(const QString& name, const QByteArray& target);
    // Writes the archive, replacing path; throws std::runtime_error on failure.
    void write(const QString& path) const;

    // Rewrites the uncompressed size that the local and the central header of entry name
    // declare, leaving the data as it is: an entry that inflates past what it claims.
    static void patchDeclaredSize(const QString& path, const QString& name, quint32 size);

private:
    QList<QPair<QString, QByteArray>> fEntries;
    QList<QString> fLinks;
};

} // namespace testing_support
