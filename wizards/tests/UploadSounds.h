#pragma once

#include "common/FileInfo.h"
#include "sounds/SoundImageAttachment.h"
#include "sounds/SoundTrackFactory.h"
#include "testing/RiffBuilder.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// A sound whose comment is a short tone, with a photo of 1600 x 1200 attached, in the test's
// temporary folder.
inline tellora::ISoundTrackPtr soundWithPhoto(const QString& name)
{
    using namespace tellora;
    const QString dir = QDir::tempPath() + "/sounds";
    QDir().mkpath(dir);
    const QString wav = dir + "/" + name + ".wav";
    testing_support::writePcmWav(
        wav.toStdString(), 22050, 1, testing_support::sineSamples(440.0, 22050, 1.0, 9000.0));
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(QColor(20, 30, 90));
    QPainter(&image).fillRect(400, 300, 800, 600, QColor(90, 120, 200));
    EXPECT_TRUE(image.save(dir + "/" + name + ".jpg"));
    auto attachment = std::make_unique<SoundImageAttachment>();
    attachment->addImage(FileInfo::create(dir + "/" + name + ".jpg"));
    ISoundTrackPtr sound = SoundTrackFactory::byName("DirectorySoundTrackFactory")
                               ->newSoundTrack(TGlob {}, FileInfo::create(wav), nullptr);
    sound->setAttachment(std::move(attachment));
    // As the playlist knows it from the file.
    sound->setDuration(1.0);
    return sound;
}
