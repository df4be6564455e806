#pragma once

// Office files their authors protected, made from the LibreOffice-written fixtures: a package with
// one XML entry changed as the office programs write protection into it, and a package encrypted
// with a password as the office programs store one under the document's own name (a compound file
// holding the streams EncryptionInfo and EncryptedPackage).
#include "platform/office/docx/tests/PackageReading.h"
#include "testing/ZipBuilder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>
#include <string>

namespace office_testing {

// The package at path written anew with entry's text put in right after the first occurrence of
// after (read with unzip, every other entry as it was).
inline void insertIntoEntry(
    const QString& path, const std::string& entry, const QByteArray& after, const QByteArray& inserted)
{
    testing_support::ZipBuilder package;
    for (const std::string& name : entriesOf(path)) {
        QByteArray bytes = QByteArray::fromStdString(entryOf(path, name));
        if (name == entry) {
            const qsizetype at = bytes.indexOf(after);
            ASSERT_GE(at, 0) << entry << " holds no " << after.toStdString();
            bytes.insert(at + after.size(), inserted);
        }
        package.add(QString::fromStdString(name), bytes);
    }
    package.write(path);
}

// A compound file of version 3 (512-byte sectors): its header, one sector of the allocation
// table, one of the directory (the root and the two streams of an encrypted package, both empty).
inline void writeEncryptedPackage(const QString& path)
{
    QByteArray file(512 * 3, '\0');
    auto put16 = [&](int at, quint16 value) { qToLittleEndian(value, file.data() + at); };
    auto put32 = [&](int at, quint32 value) { qToLittleEndian(value, file.data() + at); };
    file.replace(0, 8, QByteArray::fromHex("d0cf11e0a1b11ae1"));
    put16(0x18, 0x003e); // minor version
    put16(0x1a, 0x0003); // major version: 512-byte sectors
    put16(0x1c, 0xfffe); // little-endian
    put16(0x1e, 9); // sector shift
    put16(0x20, 6); // mini sector shift
    put32(0x2c, 1); // sectors of the allocation table
    put32(0x30, 1); // the directory's first sector
    put32(0x38, 4096); // the mini stream's cutoff
    put32(0x3c, 0xfffffffe); // no mini allocation table
    put32(0x44, 0xfffffffe); // no more allocation sectors
    put32(0x4c, 0); // the allocation table stands in sector 0
    for (int i = 1; i < 109; ++i)
        put32(0x4c + 4 * i, 0xffffffff);
    const int table = 512; // sector 0
    for (int i = 0; i < 128; ++i)
        put32(table + 4 * i, 0xffffffff);
    put32(table, 0xfffffffd); // sector 0: the allocation table
    put32(table + 4, 0xfffffffe); // sector 1: the directory, one sector long
    const int directory = 1024; // sector 1
    const auto entry = [&](int index, const char* name, quint8 type, quint32 child, quint32 right) {
        const int at = directory + 128 * index;
        const QString text = QString::fromLatin1(name);
        for (int i = 0; i < text.size(); ++i)
            put16(at + 2 * i, text[i].unicode());
        put16(at + 0x40, quint16((text.size() + 1) * 2));
        file[at + 0x42] = char(type);
        file[at + 0x43] = 1; // black
        put32(at + 0x44, 0xffffffff); // left sibling
        put32(at + 0x48, right);
        put32(at + 0x4c, child);
        put32(at + 0x74, 0xfffffffe); // no sectors
    };
    entry(0, "Root Entry", 5, 1, 0xffffffff);
    entry(1, "EncryptionInfo", 2, 0xffffffff, 2);
    entry(2, "EncryptedPackage", 2, 0xffffffff, 0xffffffff);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
}

} // namespace office_testing
