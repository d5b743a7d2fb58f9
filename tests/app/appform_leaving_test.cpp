// What the main window asks before it loses something: edits in the pane at a quit or at a
// new Convert, and conversions still running at a quit.
#include "app/appform.h"

#include "fakes/servicetesting.h"
#include "jobs/conversionjob.h"
#include "subtitles/widgets/panefiller.h"
#include "support/recordingdesktop.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kEdited = QStringLiteral("WEBVTT\n\n00:00.000 --> 00:01.000\nHello, corrected.\n");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Each test gets a window built over a temporary folder and talking to `service`. Creating a
// prediction answers with id p1 and every poll answers processing, so a conversion started here
// stays running until it is cancelled.
class LeavingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The answers are scripted before `start()`, so the first create request already meets
        // them.
        service.scriptCreate({FakePredictionService::starting("p1")});
        service.scriptPolls("p1", {FakePredictionService::processing("p1")});
        service.start();

        AppEnvironment environment;
        environment.programFile = QCoreApplication::applicationFilePath();
        // The program folder is the temporary folder, which is why the settings file read at the
        // end of the Keep Running test is `folder/settings.ini`.
        environment.programFolder = folder.path();
        environment.appDataBase = folder.filePath(QStringLiteral("appdata"));
        environment.endpoints = EndpointsFor(service);
        form = std::make_unique<TAppForm>(environment, desktop);
        form->FormCreate();
        // The update check is stopped, so no request other than the conversion's is recorded.
        form->TimerChecker->stop();
        // 24 * 3600 * 1000 ms is one day, so neither timer fires during a test. After the create
        // answer nothing polls, and the job stays running.
        form->TimerReplicate->setInterval(24 * 3600 * 1000);
        form->TimerElapsed->setInterval(24 * 3600 * 1000);
        form->show();
        // A key and an address are filled in so that a click on Convert gets as far as sending a
        // create request.
        form->Edit1->setText(QStringLiteral("r8_key"));
        form->Edit3->setText(QStringLiteral("https://files.example/talk.mp3"));
    }

    // The program puts a result into the pane, then the user changes it by typing.
    void editPane()
    {
        // Text put in through the `PaneFiller` counts as the program's own result, so the pane is
        // not yet edited. "corected" differs from `kEdited`, so a saved file holds "corrected"
        // only if the typed edits went into it.
        form->findChild<PaneFiller*>()->setText(
            QStringLiteral("WEBVTT\n\n00:00.000 --> 00:01.000\nHello, corected.\n"));
        ASSERT_FALSE(form->paneEdited());
        // With everything selected, the first keystroke replaces the program's text rather than
        // adding to it.
        form->MemoReplicate->selectAll();
        // Typed line by line: Return breaks the lines, as it does for the user.
        const QStringList lines = kEdited.split(QLatin1Char('\n'));
        // `kEdited` splits into 5 pieces: "WEBVTT", "", the time line, "Hello, corrected." and "".
        // That gives 4 Returns, the last of which restores the trailing line break.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(form->MemoReplicate, Qt::Key_Return);
            QTest::keyClicks(form->MemoReplicate, lines[i]);
        }
        ASSERT_TRUE(form->paneEdited());
    }

    // A conversion whose prediction is being polled.
    void startConversion()
    {
        QTest::mouseClick(form->ToolButtonConvert, Qt::LeftButton);
        // This waits until the create request is answered and p1 is known. With the poll timer set
        // to a day, the job then stays running and idle.
        ASSERT_TRUE(WaitFor([&] {
            return form->conversionJob()->running() && !form->conversionJob()->requestRunning() &&
                   !form->conversionJob()->PredictionId.isEmpty();
        }));
    }

    // The comparison is by exact path, so "/v1/predictions" counts only create requests, never
    // "/v1/predictions/p1/cancel".
    int requestsTo(const std::string& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : service.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    QString savedPath() const { return folder.filePath(QStringLiteral("kept.vtt")); }

    // Members are destroyed in reverse order: the window first, then the desktop and the service
    // it was built over, and the folder last.
    QTemporaryDir folder;
    FakePredictionService service;
    RecordingDesktop desktop;
    std::unique_ptr<TAppForm> form;
};

// One quit scenario: how to quit, which button answers the question, whether the save dialog gets
// a path, and whether the window should end hidden and the file exist.
struct QuitCase {
    const char* name;
    std::function<void(TAppForm&)> quit;
    const char* answer;
    // When false, no save dialog answer is queued. The SaveDialogCancelled case expects that to
    // save nothing and keep the window open.
    bool saveDialogAnswered;
    bool closes;
    bool saved;
};

class QuitWithEditsTest : public LeavingTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWithEditsTest, AsksAndDoesWhatTheAnswerSays)
{
    const QuitCase& c = GetParam();
    editPane();
    desktop.choiceAnswers = {QString::fromLatin1(c.answer)};
    if (c.saveDialogAnswered)
        desktop.saveDialogAnswers = {savedPath()};
    c.quit(*form);

    // Exactly one question is asked, whichever route quits.
    ASSERT_EQ(desktop.choices.size(), 1);
    EXPECT_EQ(
        desktop.choices[0].buttons,
        (QStringList{QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}));
    // Index 2 is Cancel in the button list, so pressing Escape counts as Cancel.
    EXPECT_EQ(desktop.choices[0].escapeButton, 2);
    EXPECT_EQ(form->isVisible(), !c.closes);
    EXPECT_EQ(QFile::exists(savedPath()), c.saved);
    if (c.saved) {
        EXPECT_TRUE(readAll(savedPath()).contains("Hello, corrected."));
    }
    // Whatever did not go ahead leaves the edits where they were.
    if (!c.closes) {
        EXPECT_TRUE(form->paneEdited());
        EXPECT_TRUE(form->MemoReplicate->toPlainText().contains(QStringLiteral("corrected.")));
    }
}

// The two routes to quitting: the File menu's Exit item and the window's own `close()`.
void exitFromMenu(TAppForm& form)
{
    form.Exit1->trigger();
}
void closeBox(TAppForm& form)
{
    form.close();
}
// The last argument names each instance by its `name` field, e.g. ".../ExitSave", instead of a
// number.
INSTANTIATE_TEST_SUITE_P(
    Answers, QuitWithEditsTest,
    ::testing::Values(QuitCase{"ExitSave", exitFromMenu, "Save", true, true, true},
                      QuitCase{"CloseBoxSave", closeBox, "Save", true, true, true},
                      QuitCase{"SaveDialogCancelled", exitFromMenu, "Save", false, false, false},
                      QuitCase{"ExitDiscard", exitFromMenu, "Discard", false, true, false},
                      QuitCase{"CloseBoxDiscard", closeBox, "Discard", false, true, false},
                      QuitCase{"ExitCancel", exitFromMenu, "Cancel", false, false, false},
                      QuitCase{"CloseBoxCancel", closeBox, "Cancel", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeavingTest, NothingIsAskedWhenNothingWouldBeLost)
{
    // A result the program put in, and one the user saved after editing.
    form->findChild<PaneFiller*>()->setText(QStringLiteral("WEBVTT\n"));
    // A pane holding only the program's text has nothing to lose, so closing asks nothing.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(desktop.choices.isEmpty());

    form->show();
    editPane();
    desktop.saveDialogAnswers = {savedPath()};
    form->Save1->trigger();
    EXPECT_EQ(form->statusPanelText(0), QStringLiteral("Saved as kept.vtt"));
    // A successful save clears the edited state, so the close that follows also asks nothing.
    EXPECT_FALSE(form->paneEdited());
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(desktop.choices.isEmpty());
}

TEST_F(LeavingTest, SavingBeforeQuittingUsesTheFileSavedToBefore)
{
    editPane();
    desktop.saveDialogAnswers = {savedPath()};
    form->Save1->trigger();
    ASSERT_EQ(desktop.saveDialogSuggestions.size(), 1);
    // Typing after the save marks the pane edited again.
    QTest::keyClicks(form->MemoReplicate, QStringLiteral("More."));
    ASSERT_TRUE(form->paneEdited());

    desktop.choiceAnswers = {QStringLiteral("Save")};
    form->close();
    EXPECT_FALSE(form->isVisible());
    // The Save answer at closing writes to kept.vtt, the file saved before, without opening the
    // dialog again.
    EXPECT_EQ(desktop.saveDialogSuggestions.size(), 1); // no second dialog
    EXPECT_TRUE(readAll(savedPath()).contains("More."));
}

TEST_F(LeavingTest, AFailedSaveKeepsTheWindowOpen)
{
    editPane();
    desktop.choiceAnswers = {QStringLiteral("Save")};
    // The folder does not exist, so writing the file fails.
    desktop.saveDialogAnswers = {folder.filePath(QStringLiteral("no/such/folder/kept.vtt"))};
    form->close();
    EXPECT_TRUE(form->isVisible());
    // The failure is reported once, the window stays open and the edits stay marked as unsaved.
    EXPECT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(form->paneEdited());
}

struct ConvertCase {
    const char* answer;
    bool converts;
};

class ConvertOverEditsTest : public LeavingTest,
                             public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertOverEditsTest, AsksBeforeTheResultReplacesThem)
{
    const ConvertCase& c = GetParam();
    editPane();
    desktop.choiceAnswers = {QString::fromLatin1(c.answer)};
    desktop.saveDialogAnswers = {savedPath()};
    QTest::mouseClick(form->ToolButtonConvert, Qt::LeftButton);
    ASSERT_EQ(desktop.choices.size(), 1);
    // The question mentions converting, telling the user that the result will replace the pane.
    EXPECT_TRUE(desktop.choices[0].text.contains(QStringLiteral("converting")));
    if (c.converts) {
        // Save and Discard both go on to one create request.
        ASSERT_TRUE(WaitFor([&] { return requestsTo("/v1/predictions") == 1; }));
    } else {
        // Nothing started: no request, the pane as the user left it.
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->conversionJob()->running());
        EXPECT_TRUE(form->MemoReplicate->toPlainText().contains(QStringLiteral("corrected.")));
        EXPECT_EQ(requestsTo("/v1/predictions"), 0);
    }
    // The file exists only when the answer was Save.
    EXPECT_EQ(QFile::exists(savedPath()), QLatin1String(c.answer) == QLatin1String("Save"));
}

INSTANTIATE_TEST_SUITE_P(Answers, ConvertOverEditsTest,
                         ::testing::Values(ConvertCase{"Save", true}, ConvertCase{"Discard", true},
                                           ConvertCase{"Cancel", false}));

TEST_F(LeavingTest, KeepRunningQuitsAndLeavesTheConversionOnTheService)
{
    startConversion();
    desktop.choiceAnswers = {QStringLiteral("Keep Running")};
    form->Exit1->trigger();
    ASSERT_EQ(desktop.choices.size(), 1);
    EXPECT_EQ(desktop.choices[0].title, QStringLiteral("Conversions running"));
    EXPECT_EQ(desktop.choices[0].buttons,
              (QStringList{QStringLiteral("Keep Running"), QStringLiteral("Stop Them"),
                           QStringLiteral("Don't Quit")}));
    EXPECT_FALSE(form->isVisible());
    // Destroying the window must still not cancel the prediction, and it records p1 in the
    // settings file.
    form.reset();
    EXPECT_EQ(requestsTo("/v1/predictions/p1/cancel"), 0);
    // Kept for the next start.
    EXPECT_TRUE(
        readAll(folder.filePath(QStringLiteral("settings.ini"))).contains("PredictionId=p1"));
}

TEST_F(LeavingTest, DontQuitKeepsTheWindowAndTheConversion)
{
    startConversion();
    desktop.choiceAnswers = {QStringLiteral("Don't Quit")};
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->conversionJob()->running());
    EXPECT_EQ(requestsTo("/v1/predictions/p1/cancel"), 0);
}

TEST_F(LeavingTest, StopThemCancelsOnTheServiceThenQuits)
{
    startConversion();
    desktop.choiceAnswers = {QStringLiteral("Stop Them")};
    // Don't Quit here goes through the close box rather than the menu.
    form->close();
    // Still there while the cancel is under way, taking no commands.
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->ToolBar1->isEnabled());
    EXPECT_TRUE(form->StopWaitTimer->isActive());
    EXPECT_EQ(form->StopWaitTimer->interval(), 10000);
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(requestsTo("/v1/predictions/p1/cancel"), 1);
    EXPECT_FALSE(form->conversionJob()->running());
    EXPECT_FALSE(form->StopWaitTimer->isActive());
}

TEST_F(LeavingTest, StopThemQuitsWhenTheServiceDoesNotAnswerInTime)
{
    FakeAnswer slowCancel = FakePredictionService::prediction("p1", "canceled");
    // The cancel answer arrives 1500 ms late, so the window is still waiting when the limit is
    // forced.
    slowCancel.delayMs = 1500;
    service.scriptCancel("p1", slowCancel);
    startConversion();
    desktop.choiceAnswers = {QStringLiteral("Stop Them")};
    form->close();
    ASSERT_TRUE(WaitFor([&] { return requestsTo("/v1/predictions/p1/cancel") == 1; }));
    EXPECT_TRUE(form->isVisible());
    // The wait's limit comes.
    QMetaObject::invokeMethod(form->StopWaitTimer, "timeout");
    EXPECT_FALSE(form->isVisible());
}

} // namespace
