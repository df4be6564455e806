#include "common/PictureSizeLimit.h"

#include "common/Exception.h"
#include "common/Translation.h"

namespace tellora::picture_size {

QString tooLargeText(QSize size)
{
    return translate("The picture is too large to show: %1 x %2 pixels").arg(size.width()).arg(size.height());
}

void check(QSize size)
{
    if (tooLarge(size))
        throw Exception(tooLargeText(size));
}

} // namespace tellora::picture_size
