#pragma once

#include "addin-pages/AbstractPage.h"
#include "addin-pages/AbstractPageFactory.h"
#include "addin-pages/TrayManager.h"
#include "sounds/IZavForm.h"
#include "sounds/SoundMgrState.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Pages and factories that record what the tray manager does to them, over a host that only
// keeps a form, a playlist and the actions it was asked to run.
namespace tray_fakes {

using namespace tellora;

class Host : public IZavForm {
public:
    IPlaylistPtr playList;
    QWidget form;
    std::vector<int> actions;
    // What action 73 (close the tray) does; set by the test.
    std::function<void()> closeTray;

    Host() { form.resize(920, 640); }
    IPlaylistPtr getPlayList() override { return playList; }
    QWidget* getForm() override { return &form; }
    AutoPlayer* getAutoPlayManager() override { return nullptr; }
    void setAutoPlayManager(AutoPlayer*) override { }
    QObject* getSkin() override { return nullptr; }
    void setSkin(QObject*) override { }
    ISoundTrackPtr getSound() override { return nullptr; }
    void setPlayList(const IPlaylistPtr& value) override { playList = value; }
    QObject* getTrayManagerUntyped() override { return nullptr; }
    void updateTitle() override { }
    QRect getSideBarBounds() override { return {}; }
    void translate() override { }
    void executeAction(int action, bool) override
    {
        actions.push_back(action);
        if (action == 73 && closeTray)
            closeTray();
    }
};

// What every fake page was told, by page class name.
struct Journal {
    std::vector<std::string> lines;
    void add(const AbstractPage& page, const QString& what)
    {
        lines.push_back((page.pageClassName() + " " + what).toStdString());
    }
};
inline Journal* gJournal = nullptr;

// A title label and a "Done" button that closes the tray (tag 73), as the pages put them on the
// form.
template <class Base> class FakePage : public Base {
public:
    explicit FakePage(IZavForm& dialog)
        : Base(dialog)
    {
        title = this->own(new QLabel(QStringLiteral("Title"), dialog.getForm()));
        title->setGeometry(402, 76, 350, 30);
        done = this->own(new QPushButton(QStringLiteral("Done"), dialog.getForm()));
        done->setProperty("Tag", 73);
        done->setGeometry(402, 500, 80, 24);
        QObject::connect(done, &QPushButton::clicked, this, [this] { this->tagButtonClick(done); });
    }
    void onStateChanged(SoundMgrState* state) override
    {
        if (gJournal)
            gJournal->add(*this, QString::fromLatin1(state->className()));
    }
    void executeAction(int actionId, bool async) override
    {
        if (gJournal)
            gJournal->add(*this, QStringLiteral("action %1").arg(actionId));
        Base::executeAction(actionId, async);
    }
    void skinChanged(const ZavSkin&) override
    {
        if (gJournal)
            gJournal->add(*this, QStringLiteral("skin"));
    }
    void playListChanged(const IPlaylistPtr&) override
    {
        if (gJournal)
            gJournal->add(*this, QStringLiteral("playlist"));
    }
    void release() override
    {
        if (gJournal)
            gJournal->add(*this, QStringLiteral("released"));
        Base::release();
    }

    QLabel* title = nullptr;
    QPushButton* done = nullptr;
};

class MenuPage : public FakePage<AbstractPage> {
    Q_OBJECT
public:
    using FakePage::FakePage;
};

class OptionsPage : public FakePage<AbstractPage> {
    Q_OBJECT
public:
    using FakePage::FakePage;
};

class RecordingPage : public FakePage<AbstractPage> {
    Q_OBJECT
public:
    using FakePage::FakePage;
    Q_INVOKABLE void checkPeakLevel()
    {
        if (gJournal)
            gJournal->add(*this, QStringLiteral("checkPeakLevel"));
    }
};

class DirectoryFileListPage : public FakePage<AbstractPlayListPage> {
    Q_OBJECT
public:
    using FakePage::FakePage;
    void reactivate() override
    {
        if (gJournal)
            gJournal->add(*this, QStringLiteral("reactivate"));
    }
};

// A playlist page that stays, hidden, while a take runs.
class StayingPage : public FakePage<AbstractPlayListPage> {
    Q_OBJECT
public:
    explicit StayingPage(IZavForm& dialog)
        : FakePage(dialog)
    {
        fDisplayWhenRecording = true;
    }
    void reactivate() override
    {
        if (gJournal)
            gJournal->add(*this, QStringLiteral("reactivate"));
    }
};

// A page that keeps the window's transport from running while it is shown.
class ModalPage : public FakePage<AbstractPage> {
    Q_OBJECT
public:
    using FakePage::FakePage;
    bool isModal() override { return true; }
};

template <class Page> class Factory : public AbstractPageFactory {
public:
    explicit Factory(const char* name, int priority = 0)
        : fName(QString::fromLatin1(name))
        , fPriority(priority)
    {
    }
    QString className() const override { return fName; }
    int getShowPriority(IZavForm&) override { return fPriority; }
    AbstractPage* showPage(IZavForm& dialog) override
    {
        if (failNext) {
            failNext = false;
            throw std::runtime_error("page failed");
        }
        return new Page(dialog);
    }
    bool failNext = false;

private:
    QString fName;
    int fPriority;
};

// The factories under the window's names, with the staying page as "StayingPageFactory" and the
// modal page as "ModalPageFactory".
inline void registerFakeFactories()
{
    AbstractPageFactory::registerFactory(
        std::make_unique<Factory<DirectoryFileListPage>>("DirectoryListPageFactory"));
    AbstractPageFactory::registerFactory(std::make_unique<Factory<MenuPage>>("MenuPageFactory", 5));
    AbstractPageFactory::registerFactory(std::make_unique<Factory<RecordingPage>>("RecordingPageFactory"));
    AbstractPageFactory::registerFactory(std::make_unique<Factory<OptionsPage>>("OptionsPageFactory"));
    AbstractPageFactory::registerFactory(std::make_unique<Factory<StayingPage>>("StayingPageFactory"));
    AbstractPageFactory::registerFactory(std::make_unique<Factory<ModalPage>>("ModalPageFactory"));
}

} // namespace tray_fakes
