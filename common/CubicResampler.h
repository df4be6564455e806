#pragma once

#include "common/CommonExport.h"

#include <QImage>
#include <QSize>

namespace tellora {

// Resamples image to exactly size with a bicubic (Keys, a = -0.5) filter, separably, widening
// the filter by the scale when shrinking so every source pixel counts. Pictures with alpha are
// resampled premultiplied and come back as Format_ARGB32_Premultiplied, others as Format_RGB32.
// A null image when there is no memory for the result.
TELLORA_COMMON_EXPORT QImage resampleBicubic(const QImage& image, QSize size);

} // namespace tellora
