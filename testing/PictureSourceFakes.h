#pragma once

#include "shell/GreetingCardBrowser.h"
#include "shell/ScreenGrabber.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <utility>
#include <vector>

namespace testing_support {

// Hands the screen snip a picture the test made instead of the desktop, and counts the grabs.
class PictureGrabber : public tellora::ScreenGrabber {
public:
    explicit PictureGrabber(QImage picture)
        : fPicture(std::move(picture))
    {
    }
    QImage grabDesktop() override
    {
        ++grabs;
        return fPicture;
    }
    int grabs = 0;

private:
    QImage fPicture;
};

// Stands in for the help and browser window's greeting-card page: keeps what it was asked to show
// and the handler the test then calls with the card the "user" chose.
class FakeCardBrowser : public tellora::GreetingCardBrowser {
public:
    void showGreetingCardPage(QWidget* owner, const QString& url, CardHandler onCard) override
    {
        owners.push_back(owner);
        urls.push_back(url);
        handler = std::move(onCard);
        page.show();
    }
    std::vector<QWidget*> owners;
    QStringList urls;
    CardHandler handler;
    QWidget page;
};

} // namespace testing_support
