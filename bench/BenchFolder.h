// The folder an office benchmark writes its documents to: the first argument, made when missing,
// or the scratch folder the benchmark holds.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace bench {

inline QString workFolder(int argc, char** argv, const QTemporaryDir& scratch)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    QDir().mkpath(folder);
    return folder;
}

} // namespace bench
