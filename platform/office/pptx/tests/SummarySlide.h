#pragma once

#include <QString>

#include "platform/office/pptx/Presentation.h"

// A summary slide as the add-in writes one, put in through the presentation model: first slide on
// the title-and-content layout, its own background F0E8E0, a white title in 32-point Times New
// Roman blue, a white body in 18-point black without bullets whose seventh paragraph is 12 points.
namespace office_testing {

inline constexpr const char* kDownloadParagraph = "Tellora can be downloaded from https://tellora.example/";

inline int writeSummarySlide(platform::office::Presentation& talk, const QString& numbers)
{
    using platform::office::Presentation;
    const int id = talk.addSlide(1);
    talk.setFollowMasterBackground(1, false);
    talk.setBackgroundColor(1, 0xF0E8E0);
    const int title = talk.shapes(1)[0].id;
    const int body = talk.shapes(1)[1].id;
    for (const int shape : { title, body }) {
        talk.setFillColor(1, shape, Presentation::FillColor::Back, 0xffffff);
        talk.setFillColor(1, shape, Presentation::FillColor::Fore, 0xffffff);
        talk.setSolidFill(1, shape);
    }
    talk.insertText(1, title, 0, QStringLiteral("Tellora Audio Comments"));
    talk.formatText(1, title, 1, talk.paragraphCount(1, title),
        { .size = 32.0, .fontName = QStringLiteral("Times New Roman"), .color = 0x0000ff });
    talk.setRulerLevel(1, body, 1, {});
    talk.insertText(1, body, 0,
        QStringLiteral("This presentation contains Tellora audio comments on the following slides: \r\n"));
    talk.formatText(1, body, 1, talk.paragraphCount(1, body),
        { .size = 18.0,
            .fontName = QStringLiteral("Times New Roman"),
            .color = 0,
            .bullet = false,
            .indentLevel = 1 });
    talk.insertText(1, body, 0, numbers + QStringLiteral("\r\n\r\n"));
    talk.insertText(1, body, 0,
        QStringLiteral(
            "To listen to the comments navigate to the slides and double-click the media file icon. \r\n"
            "You can delete, hide or move this summary slide at any time.\r\n\r\n")
            + QString::fromUtf8(kDownloadParagraph) + QStringLiteral("\r\n"));
    talk.formatText(1, body, 7, 7, { .size = 12.0 });
    return id;
}

} // namespace office_testing
