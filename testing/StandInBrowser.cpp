/*
 * Takes over the application-wide http and https handlers for its lifetime, so two instances must
 * not overlap.
 */
#include "testing/StandInBrowser.h"

#include <QDesktopServices>

StandInBrowser::StandInBrowser()
{
    for (const char* scheme : { "http", "https" })
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

StandInBrowser::~StandInBrowser()
{
    for (const char* scheme : { "http", "https" })
        QDesktopServices::unsetUrlHandler(scheme);
}
