/*
 * Judges addresses by their parsed text alone, with no name lookup, so two names of one machine
 * count as different servers.
 */
#include "platform/net/WebAddress.h"

namespace platform::net {

namespace {

int defaultPort(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

} // namespace

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool sameServer(const QUrl& a, const QUrl& b)
{
    // An https address without a port equals one giving 443, while http on 443 still differs by
    // scheme.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace platform::net
