/*
 * Looks a picture up by name in a map and loads the PNG from the resource folder when the name is
 * first asked for.
 */
#include "shell/PictureHelper.h"

#include "common/ErrorHandler.h"
#include "common/Translation.h"

#include <utility>

namespace tellora {

PictureHelper& PictureHelper::getInstance()
{
    static PictureHelper instance { QString::fromLatin1(kResourceFolder) };
    return instance;
}

PictureHelper::PictureHelper(QString resourceFolder)
    : fFolder(std::move(resourceFolder))
{
}

const QImage& PictureHelper::picture(const QString& name)
{
    auto found = fPictures.find(name);
    if (found != fPictures.end())
        return found->second;
    // The empty entry goes into the map before the load, so a failed name is found next time and
    // neither read nor reported again.
    QImage& image = fPictures[name];
    if (!image.load(fFolder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG")) {
        ErrorHandler::instance().fatal(
            translate("A required file is missing or corrupt. Please reinstall this application. ")
            + QStringLiteral(" (%1)").arg(name));
    }
    return image;
}

} // namespace tellora
