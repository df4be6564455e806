#pragma once

#include <QUrl>

namespace platform::net {

// True for a valid http or https address that names a host: the only addresses the program
// downloads from, browses to or sends to a web service.
bool isWebAddress(const QUrl& url);

// Whether two addresses name the same server: scheme, host (ignoring case) and port (the scheme's
// own when none is given).
bool sameServer(const QUrl& a, const QUrl& b);

} // namespace platform::net
