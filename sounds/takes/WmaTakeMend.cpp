#include "sounds/takes/WmaTakeMend.h"

#include "common/IDirectoryInfo.h"
#include "common/PosixFiles.h"
#include "common/ProgramFolders.h"
#include "common/Translation.h"
#include "platform/wmf/PcmReader.h"
#include "platform/wmf/TempFileTarget.h"
#include "platform/wmf/WmProfile.h"
#include "platform/wmf/WmaWriter.h"
#include "platform/wmf/WmfError.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <optional>
#include <vector>

namespace tellora {

namespace {

// The profile takes are recorded with; a working default when the install has none.
platform::wmf::WmProfile recordingProfile()
{
    try {
        return platform::wmf::loadProfile(
            QFile::encodeName(dataDirectory(QStringLiteral("sounds/profiles"))->FullName()
                + QStringLiteral("/wma-mixed.zav.prx"))
                .toStdString());
    } catch (const std::exception&) {
        platform::wmf::WmProfile fallback;
        fallback.sampleRate = 22050;
        fallback.channels = 1;
        fallback.bitrate = 24000;
        return fallback;
    }
}

} // namespace

bool writeWmaTake(const QString& source, const QString& path, const QString& title, QString* error)
{
    return writeWmaTakes(QStringList { source }, path, title, error);
}

bool writeWmaTakes(const QStringList& sources, const QString& path, const QString& title, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (sources.isEmpty())
        return fail(translate("no recorded sound"));
    try {
        std::optional<platform::wmf::WmaWriter> writer;
        std::optional<platform::wmf::PcmFormat> format;
        std::size_t total = 0;
        for (const QString& source : sources) {
            // Every part is read in the format of the first, so that one writer takes them all.
            platform::wmf::PcmReader reader(QFile::encodeName(source).toStdString(), format);
            if (!writer) {
                format = reader.format();
                writer.emplace(QFile::encodeName(path).toStdString(), recordingProfile(), *format,
                    platform::wmf::WmaWriter::Flushing::AtEnd, title.toStdString());
            }
            const std::size_t channels = format->channels;
            std::vector<std::int16_t> block(16384 * channels);
            for (;;) {
                // A read may end inside a frame: the block is filled before it is written, so
                // frames stay whole; only a frame cut by the end of the sound is left out.
                std::size_t filled = 0;
                for (std::size_t n = 1; filled < block.size() && n > 0; filled += n)
                    n = reader.readSamples(block.data() + filled, block.size() - filled);
                const std::size_t read = filled / channels;
                if (read == 0)
                    break;
                writer->write(block.data(), read);
                total += read;
            }
        }
        writer->finish();
        // A part that took in no sound (its disk filled at once) adds nothing; all of them none
        // is no take.
        if (total == 0)
            return fail(translate("no recorded sound in ") + sources.join(QStringLiteral(", ")));
        return true;
    } catch (const std::exception& ex) {
        return fail(QString::fromStdString(ex.what()));
    }
}

bool mendWmaTake(const QString& source, const QString& target, bool replace, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!replace && posix_files::entryExists(target))
        return fail(translate("the file exists: ") + target);
    try {
        platform::wmf::TempFileTarget out(QFile::encodeName(target).toStdString());
        if (!writeWmaTake(source, QFile::decodeName(out.tempPath().c_str()), QString(), error))
            return false;
        if (replace)
            out.commit();
        else if (!out.commitAsNew())
            return fail(translate("the file exists: ") + target);
        return true;
    } catch (const std::exception& ex) {
        return fail(QString::fromStdString(ex.what()));
    }
}

} // namespace tellora
