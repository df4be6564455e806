#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's web browser while it lives: every http and https address the
// program opens is kept instead of shown.
class StandInBrowser : public QObject {
    Q_OBJECT
public:
    StandInBrowser();
    ~StandInBrowser() override;
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
    QList<QUrl> opened;
};
