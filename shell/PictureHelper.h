#pragma once

#include "shell/ShellExport.h"

#include <QImage>
#include <QString>
#include <map>

namespace tellora {

// The suite's small shared pictures, read once from the program's Qt resources and kept: the
// speaker mark of photos with a comment (38 x 38) and the two 27-pixel arrows. Callers get the
// same image object every time, so they may keep a reference to it.
//
// A picture that cannot be read is reported once, as fatal, through ErrorHandler; its empty
// image stays cached and is what callers get from then on. Main thread only.
class TELLORA_SHELL_EXPORT PictureHelper {
public:
    // The process's helper over the built-in pictures, made on the first call.
    static PictureHelper& getInstance();

    // A helper over the pictures of another resource folder (":/elsewhere"); for tests.
    explicit PictureHelper(QString resourceFolder);
    PictureHelper(const PictureHelper&) = delete;
    PictureHelper& operator=(const PictureHelper&) = delete;

    const QImage& getSpeakerIcon38() { return picture(QStringLiteral("SPEAKER38")); }
    const QImage& getArrowLeftIcon27() { return picture(QStringLiteral("ArrowLeft27")); }
    const QImage& getArrowRightIcon27() { return picture(QStringLiteral("ArrowRight27")); }

    // Where the built-in pictures lie among the resources.
    static constexpr const char* kResourceFolder = ":/pictures";

private:
    const QImage& picture(const QString& name);

    QString fFolder;
    // std::map keeps each image where it was put, so references handed out stay valid.
    std::map<QString, QImage> fPictures;
};

} // namespace tellora
