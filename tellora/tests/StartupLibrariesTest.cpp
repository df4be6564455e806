#include "testing/EventLoopWait.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>

// A program loads at start what its first window uses; the libraries of the features a start does
// not use (speech, encoders, downloads, zip archives, tags, the sound server, the browser engine,
// the network library under web pages and uploads) are loaded when a feature first needs them.
// Each program here is the real one, started offscreen in a home of its own with the start-up
// probe, which lists what the process maps once its first window (the viewer's: its first photo)
// has painted.

namespace {

namespace fs = std::filesystem;

// The libraries that only a feature needs, by a part of their file names.
const QStringList kFeatureLibraries { "/libpocketsphinx.so", "/libsphinxbase.so", "/libmp3lame.so",
    "/libspeexdsp.so", "/libzip.so", "/libtag.so", "/libzav-rec-tags.so", "/libgnutls.so", "/libcurl",
    "/libpulse.so", "/libsndfile.so", "/libavcodec.so", "/libavformat.so", "/libgmime", "/libQt6WebEngine",
    "/libQt6Network.so" };

// The libraries among mapped that only a feature needs, but those allowed, a line each.
std::string featureLibrariesIn(const QStringList& mapped, const QStringList& allowed = {})
{
    QStringList found;
    for (const QString& library : mapped)
        for (const QString& feature : kFeatureLibraries)
            if (library.contains(feature) && !allowed.contains(feature))
                found << library;
    return found.join(u'\n').toStdString();
}

// A home of its own for one start: HOME, the XDG folders and the temporary folder.
QProcessEnvironment homeEnvironment(const fs::path& root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(root.string());
    for (const char* folder : { "home", "config", "data", "configdirs", "tmp" })
        QDir().mkpath(home + u'/' + QLatin1String(folder));
    environment.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), home + QStringLiteral("/configdirs"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TELLORA_STARTUP_PROBE"), QStringLiteral("keep"));
    return environment;
}

// A program of the suite running with the start-up probe; ended as on a log-out (SIGTERM) when the
// test is done with it.
class ProbedStart {
public:
    ProbedStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        fProcess.setProcessEnvironment(environment);
        fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fProcess.start(program, arguments);
        fProcess.waitForStarted();
    }
    ~ProbedStart()
    {
        fProcess.terminate();
        if (!fProcess.waitForFinished(60000)) {
            fProcess.kill();
            fProcess.waitForFinished();
        }
    }

    // The libraries the program mapped when its first window painted, as its probe listed them;
    // empty when the program ended or no report came in time.
    QStringList librariesAtFirstPaint()
    {
        QStringList libraries;
        qsizetype expected = -1;
        QDeadlineTimer deadline(120000);
        for (;;) {
            while (fProcess.canReadLine()) {
                const QByteArray line = fProcess.readLine().trimmed();
                if (line.startsWith("startup-probe "))
                    expected = line.mid(line.indexOf("libraries=") + 10).toLongLong();
                else if (line.startsWith("startup-probe-library "))
                    libraries << QString::fromUtf8(line.mid(22));
            }
            if (expected >= 0 && libraries.size() >= expected)
                return libraries;
            if (deadline.hasExpired() || fProcess.state() != QProcess::Running)
                return {};
            fProcess.waitForReadyRead(int(deadline.remainingTime()));
        }
    }

    // The libraries the program maps now, read from outside.
    QStringList librariesNow() const
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(fProcess.processId()));
        if (!maps.open(QIODevice::ReadOnly))
            return {};
        QSet<QString> libraries;
        for (const QByteArray& line : maps.readAll().split('\n'))
            if (const qsizetype path = line.indexOf('/'); path >= 0 && line.contains(".so"))
                libraries.insert(QString::fromUtf8(line.mid(path)));
        return QStringList(libraries.begin(), libraries.end());
    }

private:
    QProcess fProcess;
};

// A photo of 1600 x 1200, a picture the viewer has to shrink.
void writePhoto(const QString& path, QColor colour)
{
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(colour);
    QPainter painter(&photo);
    painter.fillRect(400, 300, 800, 600, Qt::white);
    painter.end();
    ASSERT_TRUE(photo.save(path, "JPG", 90));
}

QString userHiveOf(const fs::path& root)
{
    return QString::fromStdString((root / "config" / "Brellion" / "user.reg").string());
}

} // namespace

// The viewer on a folder of photos without spoken comments: its first photo shows without any
// feature's library and with one JPEG decoder, and so does the recorder component, which the
// viewer registers once the photo shows (the component reads tags and records only when asked to).
TEST(StartupLibraries, TheViewerShowsItsFirstPhotoWithoutTheLibrariesOfFeatures)
{
    const fs::path root = testing_support::TestEnvironment::makeScratchDir("viewer-start");
    const QString photos = QString::fromStdString((root / "photos").string());
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_NO_FATAL_FAILURE(writePhoto(photos + QStringLiteral("/a.jpg"), Qt::darkGreen));
    ASSERT_NO_FATAL_FAILURE(writePhoto(photos + QStringLiteral("/b.jpg"), Qt::darkBlue));

    ProbedStart viewer(QStringLiteral(TELLORA_ZAVVIEWREC), { photos + QStringLiteral("/a.jpg") },
        homeEnvironment(root / "home"));
    const QStringList atFirstPhoto = viewer.librariesAtFirstPaint();
    ASSERT_FALSE(atFirstPhoto.isEmpty()) << "the first photo never showed";
    EXPECT_EQ(featureLibrariesIn(atFirstPhoto), "");
    // The photo is decoded by libjpeg, which Qt's own JPEG reader loads too: no second decoder.
    EXPECT_EQ(atFirstPhoto.filter(QStringLiteral("/libturbojpeg.so")).join(u'\n').toStdString(), "");
    EXPECT_FALSE(atFirstPhoto.filter(QStringLiteral("/libjpeg.so")).isEmpty());

    const QString hive = userHiveOf(root / "home");
    ASSERT_TRUE(testing_support::processEventsUntil(
        [&] {
            QFile file(hive);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("libzav-rec.so");
        },
        120000))
        << "the recorder component was not registered";
    const QStringList registered = viewer.librariesNow();
    EXPECT_FALSE(registered.filter(QStringLiteral("/libzav-rec.so")).isEmpty()) << "registered by loading it";
    EXPECT_EQ(featureLibrariesIn(registered), "");
}

// Tellora's main window and the recorder window of SoundDialog2, on a first start (the welcome
// message selected: the window shows its title, which TagLib reads) and on an empty voice folder
// of a later start (nothing to read). The recorder window draws itself with its skin, which a zip archive
// holds. Tellora runs as one instance, which it learns through a local socket of the network library.
TEST(StartupLibraries, TelloraAndTheRecorderWindowOpenWithoutTheLibrariesOfFeatures)
{
    struct Case {
        const char* what;
        const char* program;
        bool emptyVoiceFolder;
        QStringList allowed;
    };
    const Case cases[] = {
        { "Tellora, a first start, the welcome message selected", TELLORA_PROGRAM, false,
            { "/libtag.so", "/libzav-rec-tags.so", "/libQt6Network.so" } },
        { "Tellora, an empty voice folder", TELLORA_PROGRAM, true, { "/libQt6Network.so" } },
        { "SoundDialog2, a first start, the welcome message selected", TELLORA_SOUNDDIALOG2, false,
            { "/libtag.so", "/libzav-rec-tags.so", "/libzip.so" } },
        { "SoundDialog2, an empty voice folder", TELLORA_SOUNDDIALOG2, true, { "/libzip.so" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = testing_support::TestEnvironment::makeScratchDir("tellora-start");
        const QProcessEnvironment environment = homeEnvironment(root);
        if (c.emptyVoiceFolder) {
            ASSERT_TRUE(QDir().mkpath(
                environment.value(QStringLiteral("HOME")) + QStringLiteral("/Documents/My Voice Messages")));
            // A later start: the first, which gives the welcome recording to an empty folder, is over.
            QDir().mkpath(QFileInfo(userHiveOf(root)).path());
            QFile hive(userHiveOf(root));
            ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
            hive.write("[Software\\Brellion\\Tellora]\n\"FirstStartDone\"=int:1\n");
        }
        ProbedStart program(QString::fromUtf8(c.program), {}, environment);
        const QStringList mapped = program.librariesAtFirstPaint();
        ASSERT_FALSE(mapped.isEmpty()) << "the window never painted";
        EXPECT_EQ(featureLibrariesIn(mapped, c.allowed), "");
    }
}
