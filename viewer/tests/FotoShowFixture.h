#pragma once

#include "sounds/tests/SoundLayerFixture.h"

#include "common/AppProps.h"
#include "shell/FotoPictureLoader.h"
#include "sounds/RecordingOptions.h"
#include "sounds/SoundMgrIdle.h"
#include "sounds/SoundMgrPlayingPhase.h"
#include "sounds/SoundMgrRecordingPhase.h"
#include "sounds/tests/WavFixtures.h"
#include "testing/RiffBuilder.h"
#include "testing/Screenshots.h"
#include "viewer/FotoShowPhotoView.h"
#include "viewer/FotoShowThumbs.h"
#include "viewer/TfoFotoShow2.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QTest>
#include <map>
#include <memory>

// Window tests save what they show with saveGrab(widget, name).
using testing_support::saveGrab;

// Counts the reads of each photo file for as long as it lives.
class ReadsOfEachFile {
public:
    ReadsOfEachFile()
    {
        tellora::setFotoDecodeHook([state = fState](const QString& path) {
            const QMutexLocker lock(&state->mutex);
            ++state->reads[path];
        });
    }
    ~ReadsOfEachFile() { tellora::setFotoDecodeHook({}); }
    std::map<QString, int> reads() const
    {
        const QMutexLocker lock(&fState->mutex);
        return fState->reads;
    }

private:
    struct State {
        QMutex mutex;
        std::map<QString, int> reads;
    };
    std::shared_ptr<State> fState = std::make_shared<State>();
};

// The photo viewer's window over the real sound manager and the fake recorder component, on a
// folder of three photos written by QImage: a.jpg red (stored on its side, 60 x 40, with the
// EXIF mark that turns it upright to 40 x 60), b.png green, c.png blue (both 60 x 40).
class FotoShowTest : public SoundLayerTest {
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        tellora::AppProps::createInstance(QStringLiteral("zavviewer"));
        photos = dir + "/photos";
        QDir().mkpath(photos);
        writeJpegOnItsSide(photos + "/a.jpg", Qt::red);
        writePicture(photos + "/b.png", Qt::green);
        writePicture(photos + "/c.png", Qt::blue);
        // Takes go straight into .wma files: no conversion after the take.
        tellora::AppProps::setPreferredAudioFormat(QStringLiteral("default"), tellora::tafWma);
        ASSERT_TRUE(manager().getRecordingOptions());
        manager().getRecordingOptions()->setRecMode(rmWma);
    }
    void TearDown() override
    {
        window.reset();
        SoundLayerTest::TearDown();
    }

    static void writePicture(const QString& path, const QColor& colour, QSize size = QSize(60, 40))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path));
    }
    // A JPEG whose pixels lie turned a quarter to the left, with the EXIF orientation 6 that
    // tells a viewer to turn it right again: upright it is 40 wide and 60 high, its top a white
    // band.
    static void writeJpegOnItsSide(const QString& path, const QColor& colour)
    {
        QImage upright(40, 60, QImage::Format_RGB32);
        upright.fill(colour);
        QPainter(&upright).fillRect(0, 0, 40, 12, Qt::white);
        const QImage stored = upright.transformed(QTransform().rotate(-90));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(stored.save(&buffer, "JPG", 95));
        // APP1 "Exif": a little-endian TIFF header and one IFD entry, Orientation (0x0112) = 6.
        const QByteArray tiff = QByteArray::fromHex("49492a0008000000"
                                                    "0100"
                                                    "120103000100000006000000"
                                                    "00000000");
        QByteArray app1 = QByteArray("Exif", 4) + QByteArray(2, '\0') + tiff;
        const int length = app1.size() + 2;
        app1.prepend(char(length & 0xff)).prepend(char(length >> 8)).prepend(QByteArray::fromHex("ffe1"));
        jpeg.insert(2, app1);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
    }
    // A comment beside a photo, laid out as the recorder writes WAVs.
    void writeComment(const QString& path, double seconds)
    {
        testing_support::writeFileBytes(path.toStdString(),
            wav_fixtures::recorderWav(
                8000, 1, wav_fixtures::bytesOf(testing_support::sineSamples(440.0, 8000, seconds))));
    }

    tellora::TfoFotoShow2& open(const QStringList& arguments = {})
    {
        window = std::make_unique<tellora::TfoFotoShow2>(arguments);
        window->show();
        settle();
        return *window;
    }
    static tellora::SoundMgr& manager() { return tellora::SoundMgr::getInstance(); }
    // Waits until the view shows the selected photo, read and painted, and the thumbnails are
    // read. Only then does the window know where the photo lies: a click on its corner or a
    // pixel read from it meets that photo, not the one shown before it while it was read.
    void settle()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(testing_support::processEventsUntil([&] { return photoLaidOut(); }))
            << "the selected photo was not read and painted; the view shows item "
            << window->fotoView->currentIndex();
        QCoreApplication::processEvents();
    }
    bool photoLaidOut()
    {
        const tellora::FotoShowPhotoView& view = *window->fotoView;
        if (view.isLoading())
            return false;
        // Painting tells the window where the photo went, and asks for the thumbnails in view
        // (the first paint of a photo lets the strip fill, behind it).
        window->grab();
        if (window->thumbsWaitForPhoto() || window->thumbs->thumbnailsPending())
            return false;
        if (window->teaserShowing() || view.failed())
            return true;
        const int selected = window->fotoPlayList() ? window->fotoPlayList()->getImageIndex() : -1;
        if (view.currentIndex() != selected || view.fileName() != view.items().value(selected))
            return false;
        if (!view.hasPicture())
            return selected < 0;
        return window->lastImageRect() == view.pictureRect();
    }
    // The colour at the centre of the photo as the view shows it.
    QColor shownCentre()
    {
        settle();
        const QImage shot = window->fotoView->grab().toImage();
        const QRect r = window->fotoView->pictureRect();
        return QColor(shot.pixel(r.center()));
    }
    bool waitForState(tellora::SoundMgrState* state)
    {
        return testing_support::processEventsUntil([&] { return manager().State() == state; });
    }
    // Starts a take through the window and waits until it records.
    void recordThroughWindow()
    {
        window->executeAction(tellora::ACTION_RECORD, false);
        ASSERT_TRUE(testing_support::processEventsUntil([] {
            return manager().State() == tellora::SoundMgrPausingRecord::instance()
                || manager().State() == tellora::SoundMgrRecording::instance();
        }));
        if (manager().State() == tellora::SoundMgrPausingRecord::instance())
            window->executeAction(tellora::ACTION_PAUSE, false);
        ASSERT_TRUE(waitForState(tellora::SoundMgrRecording::instance()));
    }
    static bool near(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
            && std::abs(a.blue() - b.blue()) < 40;
    }

    QString photos;
    std::unique_ptr<tellora::TfoFotoShow2> window;
};
