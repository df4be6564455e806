#pragma once

#include "shell/ShellExport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tellora {

// The lines name=value of a skin's "skin.properties", kept as bytes. Lines end with CR, LF or
// CR LF; the name is what stands before the first "=", matched ignoring case; when a name
// appears twice the first line wins. Names and values are taken as they stand, blanks included.
class TELLORA_SHELL_EXPORT SkinProperties {
public:
    static SkinProperties parse(const QByteArray& text);

    bool hasName(const QString& name) const { return find(name) != nullptr; }
    // The raw bytes of the value, empty when the name is missing.
    QByteArray rawValue(const QString& name) const;
    // The value read in the single-byte code page the lines were written in.
    QString value(const QString& name) const { return QString::fromLatin1(rawValue(name)); }

private:
    const QPair<QByteArray, QByteArray>* find(const QString& name) const;

    QList<QPair<QByteArray, QByteArray>> fLines;
};

} // namespace tellora
