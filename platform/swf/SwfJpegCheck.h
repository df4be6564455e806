#pragma once

#include <QByteArray>
#include <string>

namespace platform::swf {

// Whether a movie's JPEG picture decodes whole. A picture whose data ends early decodes
// without complaint in Qt, the missing part grey, even when the data still ends in an end
// marker; a few hundred bytes may declare 5,600 x 5,600 pixels. The check decodes at an eighth
// of the size (every coefficient is still read, so damage anywhere shows) and stops at the
// first complaint, so a damaged picture costs little and a sound one a small fraction of its
// full decoding. Empty when it decodes whole; otherwise what is wrong with it.
std::string jpegDamage(const QByteArray& jpeg);

} // namespace platform::swf
