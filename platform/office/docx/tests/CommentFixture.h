#pragma once

#include <QImage>
#include <QString>
#include <gtest/gtest.h>
#include <vector>

#include "platform/office/docx/WordDocument.h"
#include "testing/TestEnvironment.h"

namespace office_testing {

// A speaker icon of 32 by 30 pixels, written as a PNG file into a fresh folder.
inline QString icon()
{
    const QString path = QString::fromStdString(
        (testing_support::TestEnvironment::makeScratchDir("icon") / "speaker.png").string());
    QImage picture(32, 30, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    EXPECT_TRUE(picture.save(path));
    return path;
}

// What the add-in writes: a comment on the words, "Tellora" and a paragraph end as its text, then
// at the collapsed end the fields, each in front of the one before, and the icon in front of all.
inline int writeVoiceComment(
    platform::office::WordDocument& document, int start, int end, const std::vector<QString>& chunks)
{
    const int id = document.addComment(start, end, QStringLiteral("Tellora"));
    const platform::office::StoryId text { platform::office::StoryType::Comments, id };
    document.setText(text, 0, 0, QStringLiteral("Tellora\r\n"));
    const int collapsed = document.storyLength(text) - 1;
    for (size_t k = 0; k < chunks.size(); ++k) {
        document.addAddInField(text, collapsed, QStringLiteral("\r\n@=%1\r\n").arg(k + 1));
        const auto standing = document.fields(text, collapsed, collapsed);
        EXPECT_EQ(standing.size(), k + 1);
        document.setFieldData(standing.front().begin, chunks[k]);
    }
    document.addPicture(text, collapsed, icon());
    return id;
}

} // namespace office_testing
