#pragma once

#include <QUrl>

namespace platform::net {

// True for a valid http or https address that names a host: the only addresses the program
// downloads from, browses to or sends to a web service.
bool isWebAddress(const QUrl& url);

} // namespace platform::net
