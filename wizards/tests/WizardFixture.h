#pragma once

#include "common/Exception.h"
#include "wizards/IWizardContainer.h"
#include "wizards/TWizardStep.h"
#include "wizards/WizardManager.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Texts in test failures as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A wizard window stand-in that keeps what the manager and the steps asked of it, in order.
class RecordingContainer : public tellora::IWizardContainer {
public:
    void setHeader(const QString& title) override { calls << QStringLiteral("header ") + title; }
    void setButtonState(tellora::TWizardButtonState state) override
    {
        calls << QStringLiteral("buttons %1").arg(static_cast<int>(state));
    }
    void setButtonCaptions(const QString& ok, const QString& cancel) override
    {
        calls << QStringLiteral("captions %1 %2").arg(ok, cancel);
    }
    void displayStep(QFrame* frame) override
    {
        shown = frame;
        calls << QStringLiteral("display ") + static_cast<tellora::TWizardStep*>(frame)->className();
    }
    QWidget* getContainer() override { return &container; }
    void setUploadProgressListener(tellora::TOzMessageEvent listener) override
    {
        progress = std::move(listener);
    }
    QObject* getMessageTarget() override { return &container; }
    void forwardAction(int actionId) override { calls << QStringLiteral("forward %1").arg(actionId); }
    void finish() override { calls << QStringLiteral("finish"); }

    QWidget container;
    QStringList calls;
    QFrame* shown = nullptr;
    tellora::TOzMessageEvent progress;
};

// A step of a test: named as the test wants, counting its activations and the messages it got;
// OK raises when told to.
class TestStep : public tellora::TWizardStep {
public:
    TestStep(QWidget* owner, tellora::WizardManager* mgr, QString name)
        : TWizardStep(owner, mgr)
        , fName(std::move(name))
    {
    }
    QString className() const override { return fName; }
    void activate(tellora::TWizardStep* oldStep) override
    {
        ++activations;
        predecessor = oldStep;
        TWizardStep::activate(oldStep);
    }
    void onProgress(tellora::WindowMessageEvent& msg) override { progress.push_back(msg.WParam()); }
    void onOkButtonClicked() override
    {
        if (failOnOk)
            throw tellora::Exception(QStringLiteral("the step failed"));
        ++okPresses;
    }

    int activations = 0;
    int okPresses = 0;
    bool failOnOk = false;
    tellora::TWizardStep* predecessor = nullptr;
    std::vector<std::intptr_t> progress;

private:
    QString fName;
};

// Gives factory names test steps for the life of a test (steps this build has not got yet, or
// names of the test's own), and gives the names their former makers (or none) again.
class TestStepRows {
public:
    explicit TestStepRows(const QStringList& names, const QString& className = QString())
        : fNames(names)
    {
        for (const QString& name : names) {
            fFormer.push_back(tellora::WizardManager::stepMaker(name));
            const QString made = className.isEmpty() ? name : className;
            tellora::WizardManager::setStepMaker(name, [made](QWidget* owner, tellora::WizardManager* mgr) {
                auto* step = new TestStep(owner, mgr, made);
                step->addComponents();
                return step;
            });
        }
    }
    ~TestStepRows()
    {
        for (int i = 0; i < fNames.size(); ++i)
            tellora::WizardManager::setStepMaker(fNames[i], fFormer[i]);
    }
    TestStepRows(const TestStepRows&) = delete;
    TestStepRows& operator=(const TestStepRows&) = delete;

private:
    QStringList fNames;
    std::vector<tellora::WizardManager::StepMaker> fFormer;
};

// The names this build has no step for yet, each once.
inline QStringList stepsNotBuilt(const QStringList& names)
{
    QStringList missing;
    for (const QString& name : names) {
        if (!tellora::WizardManager::isStepBuilt(name) && !missing.contains(name))
            missing << name;
    }
    return missing;
}

// Lets queued calls, posted messages and deferred deletes (closed wizards) run.
inline void flushEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The text of the exception fn raises; empty when it raises none.
template <class Fn> QString raisedBy(Fn&& fn)
{
    try {
        fn();
    } catch (const tellora::Exception& e) {
        return e.message();
    }
    return QString();
}

// The window's child of that name; a test failure when there is none.
template <class T = QWidget> T* childOf(QWidget* window, const char* name)
{
    T* widget = window->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

// Clicks the button of that name near its left edge, where a check box or a radio button has its
// box.
inline void clickChild(QWidget* window, const char* name)
{
    if (auto* button = childOf<QAbstractButton>(window, name))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}
