// Menu commands chosen while the main window waits for the prediction service.
#include "app/appform.h"

#include "fakes/servicetesting.h"
#include "jobs/conversionjob.h"
#include "support/recordingdesktop.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture: each test gets its own temporary folder, fake prediction service and main window, with
// a key and a source address already filled in so that Convert sends a create request at once.
class MenuCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeAnswer slowCreate = FakePredictionService::starting("p1");
        // The create answer is held back 400 ms, so the request is still running while the test
        // opens menus and chooses from them.
        slowCreate.delayMs = 400;
        service.scriptCreate({slowCreate});
        service.scriptPolls("p1", {FakePredictionService::processing("p1")});
        service.start();

        AppEnvironment environment;
        environment.programFile = QCoreApplication::applicationFilePath();
        environment.programFolder = folder.path();
        environment.appDataBase = folder.filePath(QStringLiteral("appdata"));
        environment.endpoints = EndpointsFor(service);
        form = std::make_unique<TAppForm>(environment, desktop);
        form->FormCreate();
        // The update-check timer is stopped and the other two are pushed out to a day, so no timer
        // fires in the middle of a test and only the test's own steps drive the window.
        form->TimerChecker->stop();
        form->TimerReplicate->setInterval(24 * 3600 * 1000);
        form->TimerElapsed->setInterval(24 * 3600 * 1000);
        form->show();
        form->Edit1->setText(QStringLiteral("r8_key"));
        form->Edit3->setText(QStringLiteral("https://files.example/talk.mp3"));
    }

    // Starts a conversion whose create request is still running when this returns.
    void startRequest()
    {
        QTest::mouseClick(form->ToolButtonConvert, Qt::LeftButton);
        // Checked straight after the click: the create request must already be in flight here, or
        // the commands chosen next would not be held at all.
        ASSERT_TRUE(form->conversionJob()->requestRunning());
    }

    // Chooses item in menu with a click, as the user does.
    void choose(QMenu* menu, QAction* item)
    {
        menu->popup(form->mapToGlobal(QPoint(30, 30)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        // The pointer is moved onto the item first, as a user's would be, so the click lands on an
        // item that is already active.
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        EXPECT_FALSE(menu->isVisible());
    }

    QTemporaryDir folder;
    FakePredictionService service;
    RecordingDesktop desktop;
    std::unique_ptr<TAppForm> form;
};

TEST_F(MenuCommandsTest, SettingsChosenDuringARequestRunsWhenTheRequestEnds)
{
    const bool panelBefore = form->Panel7->isVisible();
    startRequest();
    choose(form->Conversion1, form->Settings1);
    QCoreApplication::processEvents();
    // Compared with the state before the request rather than with a fixed value, so the test holds
    // whichever way the panel starts.
    EXPECT_EQ(form->Panel7->isVisible(), panelBefore); // not yet

    ASSERT_TRUE(WaitFor([&] { return !form->conversionJob()->requestRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Panel7->isVisible(), !panelBefore);
    EXPECT_EQ(form->Settings1->isChecked(), !panelBefore);
}

TEST_F(MenuCommandsTest, ExitChosenDuringARequestClosesTheWindowWhenTheRequestEnds)
{
    startRequest();
    // Asked once the request has ended; the conversion goes on on the service.
    desktop.choiceAnswers = {QStringLiteral("Keep Running")};
    choose(form->File1, form->Exit1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    // No question about running conversions has been asked yet, which shows that Exit itself is
    // held and not merely answered late.
    EXPECT_TRUE(desktop.choices.isEmpty());

    ASSERT_TRUE(WaitFor([&] { return !form->conversionJob()->requestRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    // Exactly one question is asked, and it is answered from choiceAnswers with "Keep Running".
    ASSERT_EQ(desktop.choices.size(), 1);
    EXPECT_EQ(desktop.choices[0].title, QStringLiteral("Conversions running"));
}

TEST_F(MenuCommandsTest, ConvertChosenDuringARequestIsNotLost)
{
    startRequest();
    choose(form->Conversion1, form->Translate1);
    ASSERT_TRUE(WaitFor([&] { return !form->conversionJob()->requestRunning(); }));
    // The chosen Convert starts its own create request once the first has ended.
    ASSERT_TRUE(WaitFor([&] {
        // Events are also turned inside the condition itself, so the held Convert gets its chance
        // to run.
        QCoreApplication::processEvents();
        return service.requests().size() >= 2;
    }));
    // Index 1 is the second request the fake recorded; its path must be the create path, not a
    // poll of the first prediction.
    EXPECT_EQ(service.requests().at(1).path, "/v1/predictions");
    ASSERT_TRUE(WaitFor([&] { return !form->conversionJob()->requestRunning(); }));
}

} // namespace
