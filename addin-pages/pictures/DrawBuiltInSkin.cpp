// Writes the built-in skin archive that every installation carries, and the large-fonts skin
// beside it (see BuiltInSkin.h). Run by the build.
//   addin_pages_skin_maker <archive path> <large-fonts archive path>
#include "addin-pages/BuiltInSkin.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zip.h>

namespace {

bool add(zip_t* archive, const char* name, const QByteArray& data)
{
    // libzip reads the data when the archive is closed: it keeps its own copy.
    void* copy = std::malloc(size_t(data.size()));
    if (!copy)
        return false;
    std::memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
    if (!source)
        return false;
    if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

bool write(const char* archivePath, bool largeFonts)
{
    const QString path = QString::fromLocal8Bit(archivePath);
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(archivePath, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::fprintf(stderr, "cannot create %s\n", archivePath);
        return false;
    }
    bool ok = true;
    for (const auto& entry : tellora::built_in_skin::entries(largeFonts))
        ok = !entry.data.isEmpty() && add(archive, entry.name, entry.data) && ok;
    if (!ok || zip_close(archive) != 0) {
        if (ok)
            zip_discard(archive);
        std::fprintf(stderr, "cannot write %s\n", archivePath);
        QFile::remove(path);
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: addin_pages_skin_maker <archive path> <large-fonts archive path>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return write(argv[1], false) && write(argv[2], true) ? 0 : 1;
}
