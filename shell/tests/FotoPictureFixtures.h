#pragma once

#include "common/tests/FileFixtures.h"
#include "common/tests/JpegFixtures.h"
#include "shell/FotoPictureLoader.h"

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <cstdlib>
#include <limits>
#include <utility>

// Pictures the photo tests make, and holds on the threads that decode them.
namespace foto_fixtures {

inline QImage solid(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

inline QString writeJpeg(const QString& path, const QImage& image, int orientation = 1)
{
    writeFile(path, jpeg_fixtures::jpegWithOrientation(image, quint16(orientation)));
    return path;
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
        && std::abs(a.blue() - b.blue()) < tolerance;
}

// Counts the pictures the decoding threads read, for as long as it lives.
class DecodeCounter {
public:
    DecodeCounter()
    {
        tellora::setFotoDecodeHook([this](const QString& path) {
            const QMutexLocker lock(&fMutex);
            fPaths << path;
        });
    }
    ~DecodeCounter() { tellora::setFotoDecodeHook({}); }
    QStringList paths()
    {
        const QMutexLocker lock(&fMutex);
        return fPaths;
    }

private:
    QMutex fMutex;
    QStringList fPaths;
};

// Holds both picture decoding threads busy until let go, so that requests made meanwhile wait for
// a thread together.
class DecodingThreadsHeld {
public:
    DecodingThreadsHeld()
    {
        for (int i = 0; i < 2; ++i)
            tellora::fotoDecodePool().start(
                [this] {
                    fRunning.release();
                    fGo.acquire();
                },
                std::numeric_limits<int>::max());
        fRunning.acquire(2);
    }
    ~DecodingThreadsHeld() { release(); }
    void release()
    {
        if (!std::exchange(fReleased, true))
            fGo.release(2);
    }

private:
    QSemaphore fRunning;
    QSemaphore fGo;
    bool fReleased = false;
};

} // namespace foto_fixtures
