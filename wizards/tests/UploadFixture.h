#pragma once

#include "wizards/tests/WizardFixture.h"

#include "common/AppProps.h"
#include "common/DirectoryInfo.h"
#include "common/ErrorHandler.h"
#include "common/ServiceAddresses.h"
#include "common/UserDialogs.h"
#include "testing/EventLoopWait.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/RecordingUserDialogs.h"
#include "wizards/TfoWizard.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Receives the web addresses the desktop would open, for as long as it lives.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The value of a plain field of a multipart post; "<none>" when the post has no such field.
inline QByteArray formField(const QByteArray& body, const QByteArray& name)
{
    const QByteArray head = "name=\"" + name + "\"\r\n\r\n";
    const qsizetype at = body.indexOf(head);
    if (at < 0)
        return "<none>";
    const qsizetype from = at + head.size();
    return body.mid(from, body.indexOf("\r\n", from) - from);
}

// An upload wizard window offscreen whose upload service is the test's loopback server, as the
// export chooser leaves it: process variant wpUpload, Host the service's whole address. The
// preparation step is a test step; a case fills the upload folder itself or runs the photo worker.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tellora::AppProps::setStringProperty(tellora::ServiceAddresses::settingsKey(),
            QLatin1String(tellora::ServiceAddresses::kUploadService), server.url(QString()).toString());
        dialogs = RecordingUserDialogs::install();
        tellora::ErrorHandler::instance().setErrorListener(
            [this](const QString& msg, int) { reports << msg; });
        owner.setGeometry(100, 50, 700, 600);
        owner.show();
        openWizard(tellora::wpUpload, &owner);
    }
    // A new wizard window of variant in place of the one open; with a null owner it stands alone.
    void openWizard(tellora::TWizardProcess variant, QWidget* windowOwner)
    {
        delete window.data();
        window = new tellora::TfoWizard(windowOwner);
        auto mgr = std::make_unique<tellora::WizardManager>(window.data(), variant);
        manager = mgr.get();
        window->setManager(std::move(mgr));
        manager->Host = server.url(QString()).toString();
        window->show();
    }
    void TearDown() override
    {
        delete window.data();
        tellora::ErrorHandler::instance().setErrorListener({});
        tellora::UserDialogs::setInstance(nullptr);
    }

    // The upload folder the preparation would have filled, with these files.
    void uploadFolder(const QList<std::pair<QString, QByteArray>>& files)
    {
        const QString path = QDir::tempPath() + QStringLiteral("/FotoMail/upload_%1").arg(++fFolders);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        for (const auto& [name, bytes] : files) {
            QFile out(path + "/" + name);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        manager->setTempShrinkedImagesDir(tellora::DirectoryInfo::create(path));
    }

    // The session reply went through and the service named where to post.
    void sessionDone(const QString& postPath = QStringLiteral("/upload.php"))
    {
        manager->PostUrl = server.url(postPath).toString();
        manager->HttpCookie = QStringLiteral("PHPSESSID=abc");
    }

    QString activeStep() const { return manager->Step() ? manager->Step()->className() : QString(); }
    bool reached(const QString& stepName, int milliseconds = 10000)
    {
        return testing_support::processEventsUntil([&] { return activeStep() == stepName; }, milliseconds);
    }
    // Lets the loop run a while, for what must not come.
    static void settle(int milliseconds = 300)
    {
        testing_support::processEventsUntil([] { return false; }, milliseconds);
    }

    template <class T> T* child(const QString& name) const
    {
        return manager->Step() ? manager->Step()->findChild<T*>(name) : nullptr;
    }
    // The red text the active step shows; empty while it shows none.
    QString errorShown() const
    {
        const auto* label = child<QLabel>(QStringLiteral("lblError"));
        return label && label->isVisibleTo(manager->Step()) ? label->text() : QString();
    }
    QPushButton* button(const char* name) const
    {
        return window->findChild<QPushButton*>(QLatin1String(name));
    }
    void pressContinue() { QTest::mouseClick(button("btnOk"), Qt::LeftButton); }
    // Clicks a radio button or check box of the active step on its mark.
    void tick(const QString& name)
    {
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton, {}, QPoint(8, 10));
    }

    testing_support::LoopbackHttpServer server;
    std::shared_ptr<RecordingUserDialogs> dialogs;
    QStringList reports;
    QWidget owner;
    QPointer<tellora::TfoWizard> window;
    tellora::WizardManager* manager = nullptr;

private:
    int fFolders = 0;
};
