// The conversion through the real main window: typed key and address, Convert, the fake
// service's answers, the pane, its menu and saving.
#include "app/appform.h"

#include "fakes/servicetesting.h"
#include "jobs/conversionjob.h"
#include "subtitles/subtitles.h"
#include "subtitles/textbytes.h"
#include "support/recordingdesktop.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The status the window shows once the create request has been answered and the job is waiting to
// poll. Several tests compare against it exactly.
const QString kRequested =
    QStringLiteral("Requested. Please wait... (This may take up to 10 minutes)");

// A file that cannot be opened reads as "<missing>" rather than as nothing. This keeps a save that
// never happened apart from an empty file, which matters for the byte-order-mark test below.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Types text key by key, non-ASCII characters included.
void typeText(QWidget* widget, const QString& text)
{
    // Each UTF-16 unit goes as its own press and release, with no key code but the character as
    // the event's text. The widget therefore inserts it as typed input, the way a user's keystroke
    // would.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class AppFormConversionTest : public ::testing::Test {
protected:
    // The fake service must be listening before form() is first called, because the window's
    // endpoints are taken from it.
    void SetUp() override { service.start(); }

    // The window is made on the first call only. A test can script the service before the window
    // exists, and after restartForm the next call builds a fresh window on the same folders.
    TAppForm& form()
    {
        if (!m_form) {
            AppEnvironment environment;
            environment.programFile = QCoreApplication::applicationFilePath();
            environment.programFolder = folder.path();
            environment.appDataBase = folder.filePath(QStringLiteral("appdata"));
            environment.endpoints = EndpointsFor(service);
            m_form = std::make_unique<TAppForm>(environment, desktop);
            m_form->FormCreate();
            // The update check is not ours; the job's ticks are driven by the test.
            m_form->TimerChecker->stop();
            // Both timers keep running, since tests check isActive, but a one-day interval means
            // they never fire on their own. Polls come only from tick().
            m_form->TimerReplicate->setInterval(24 * 3600 * 1000);
            m_form->TimerElapsed->setInterval(24 * 3600 * 1000);
            // The job reads time from nowMs, so elapsed times depend on tick() and not on the
            // machine.
            m_form->conversionJob()->setClock([this] { return nowMs; });
            // The field starts empty; these conversions are of a web address.
            m_form->Edit3->setText(QStringLiteral("https://files.example/sample.mp3"));
            // The window is shown so that clicks reach its buttons and the pane's context menu can
            // become visible.
            m_form->show();
        }
        return *m_form;
    }

    bool waitForRequest()
    {
        // Gives false if WaitFor gives up while the job still has a request in flight. Callers
        // assert on it.
        return WaitFor([&] { return !form().conversionJob()->requestRunning(); });
    }

    void typeInto(QLineEdit* field, const QString& text)
    {
        // Clearing first makes keyClicks replace the preset address rather than append to it.
        field->clear();
        QTest::keyClicks(field, text);
    }

    // A tick of the poll timer, a second after the previous one on the job's clock.
    void tick()
    {
        // Each tick moves the job's clock one second. From the start value of 1000000, the first
        // tick reads 1001000.
        nowMs += 1000;
        form().TimerReplicateTimer();
        // The tick fails the test if the poll's request never finishes.
        ASSERT_TRUE(waitForRequest());
    }

    QTemporaryDir folder;
    FakePredictionService service;
    RecordingDesktop desktop;
    qint64 nowMs = 1000000;

    // The program closes and starts again on the same folders.
    void restartForm() { m_form.reset(); }

private:
    std::unique_ptr<TAppForm> m_form;
};

TEST_F(AppFormConversionTest, ConvertPollSaveEndToEnd)
{
    // The create answer is held back 200 ms, so the request is still running while the test clicks
    // and types below.
    FakeAnswer slowCreate = FakePredictionService::starting("p1");
    slowCreate.delayMs = 200;
    service.scriptCreate({slowCreate});
    service.scriptPolls("p1",
                        {FakePredictionService::processing("p1"),
                         FakePredictionService::succeeded("p1", FakePredictionService::webVtt())});
    TAppForm& window = form();
    typeInto(window.Edit1, QStringLiteral("r8_typed_key"));
    typeInto(window.Edit3, QStringLiteral("https://files.example/talk.mp3"));

    // Requesting through the button sets "Requesting..." at once, before any answer arrives.
    QTest::mouseClick(window.ToolButtonConvert, Qt::LeftButton);
    EXPECT_EQ(window.statusPanelText(0), QStringLiteral("Requesting..."));
    ASSERT_TRUE(window.conversionJob()->requestRunning());
    // The window takes no input while the request runs; what the user typed waits for it.
    QTest::keyClicks(window.Edit3, QStringLiteral("?x"));
    EXPECT_EQ(window.Edit3->text(), QStringLiteral("https://files.example/talk.mp3"));
    // After the request ends, processEvents lets the held keystrokes through. The field then ends
    // in "?x", while the request already sent carried the address without it.
    ASSERT_TRUE(waitForRequest());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Edit3->text(), QStringLiteral("https://files.example/talk.mp3?x"));

    EXPECT_EQ(window.statusPanelText(0), kRequested);
    EXPECT_FALSE(window.ToolButtonConvert->isEnabled());
    EXPECT_TRUE(window.TimerReplicate->isActive());
    EXPECT_TRUE(window.TimerElapsed->isActive());
    // Called directly rather than by the timer. One call advances the shown elapsed time to 00:01.
    window.TimerElapsedTimer();
    EXPECT_EQ(window.statusPanelText(1), QStringLiteral("00:01"));

    // The two ticks use up the two scripted polls in order: processing, then succeeded.
    tick();
    EXPECT_EQ(window.statusPanelText(0), QStringLiteral("Processing..."));
    tick();
    EXPECT_EQ(window.statusPanelText(0), QStringLiteral("Succeeded"));
    EXPECT_TRUE(window.ToolButtonConvert->isEnabled());
    EXPECT_FALSE(window.TimerReplicate->isActive());
    EXPECT_FALSE(window.TimerElapsed->isActive());
    // Success is signalled by exactly one beep and no message box.
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_TRUE(desktop.messages.isEmpty());

    // The pane shows the model's subtitles in the standard form.
    const QString subtitles = NormalizeSubtitles(
        QString::fromStdString(FakePredictionService::webVtt()), SubtitleFormat::WebVtt);
    EXPECT_TRUE(subtitles.startsWith(QStringLiteral("WEBVTT\n\n00:00:00.000 --> 00:00:03.480\n")));
    EXPECT_EQ(window.MemoReplicate->toPlainText(), subtitles);
    const auto requests = service.requests();
    // Three requests in all: the create and the two polls.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Authorization"), "Token r8_typed_key");
    EXPECT_NE(requests[0].body.find("\"audio_path\": \"https://files.example/talk.mp3\""),
              std::string::npos);
    EXPECT_NE(requests[0].body.find("\"format\": \"vtt\""), std::string::npos);

    // An edit in the pane, then File > Save through the toolbar button.
    window.MemoReplicate->moveCursor(QTextCursor::End);
    // The cursor was moved to the end, so the typed word lands after the last cue.
    typeText(window.MemoReplicate, QStringLiteral("Tschüss"));
    const QString path = folder.filePath(QStringLiteral("talk.vtt"));
    desktop.saveDialogAnswers.push_back(path);
    QTest::mouseClick(window.ToolButton2, Qt::LeftButton);

    ASSERT_EQ(desktop.saveDialogFilters.size(), 1);
    EXPECT_EQ(desktop.saveDialogFilters[0],
              QStringList({"VTT File|*.vtt", "SRT File|*.srt", "TXT File|*.txt"}));
    EXPECT_EQ(desktop.saveDialogSuffixes[0], QStringLiteral("txt"));
    // The typed line ends the last cue; the file is standard WebVTT.
    QByteArray expected = "\xEF\xBB\xBF" + (subtitles + QStringLiteral("Tschüss\n")).toUtf8();
    expected.replace("\n", "\r\n");
    EXPECT_EQ(readAll(path), expected);
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(AppFormConversionTest, TenMegabytesOfSubtitlesReachThePaneAndTheFile)
{
    // Ten mebibytes of WebVTT, well above one fill piece, so the pane fills over many turns of the
    // event loop.
    const std::string large = FakePredictionService::largeWebVtt(10 * 1024 * 1024);
    service.scriptCreate({FakePredictionService::starting("p1")});
    service.scriptPolls("p1", {FakePredictionService::succeeded("p1", large)});
    TAppForm& window = form();
    window.Edit1->setText(QStringLiteral("r8_key"));
    // Calls the conversion directly, skipping the button and the typed address.
    window.ConvertUsingReplicate();
    ASSERT_TRUE(waitForRequest());
    tick();
    EXPECT_EQ(window.statusPanelText(0), QStringLiteral("Succeeded"));
    const QString expected =
        NormalizeSubtitles(QString::fromStdString(large), SubtitleFormat::WebVtt);
    // Guards the test's meaning: the pane must show the normalised text, and here that differs
    // from the raw answer.
    ASSERT_NE(expected, QString::fromStdString(large));
    // Ten megabytes go into the pane by pieces; a loaded machine may take a while.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.MemoReplicate->document()->characterCount() == expected.size() + 1; },
        60000));
    // Lets events still queued after the last piece run before the pane is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.MemoReplicate->toPlainText(), expected);

    const QString path = folder.filePath(QStringLiteral("large.vtt"));
    desktop.saveDialogAnswers.push_back(path);
    window.Save1Click();
    // Unlike the edited pane above, nothing is appended here: the file is the BOM and the
    // normalised text with CR LF breaks.
    QByteArray bytes = "\xEF\xBB\xBF" + expected.toUtf8();
    bytes.replace("\n", "\r\n");
    EXPECT_EQ(readAll(path), bytes);
}

TEST_F(AppFormConversionTest, ARefusedKeyOpensTheCredentialsPanel)
{
    service.scriptCreate({FakePredictionService::problem(
        401, "Unauthenticated", "You did not pass a valid authentication token")});
    TAppForm& window = form();
    // Blanks and a tab around the key are bytes of 0x20 or below, so trimming removes them.
    window.Edit1->setText(QStringLiteral("  r8_wrong \t"));
    window.ConvertUsingReplicate();
    ASSERT_TRUE(waitForRequest());
    // The key was trimmed in place, and the field saved it as trimmed.
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("r8_wrong"));
    // The streamed file contents are printed only when the check fails, showing what the settings
    // file held instead.
    EXPECT_TRUE(
        readAll(window.DataFolder() + QStringLiteral("settings.ini")).contains("Key=r8_wrong\n"))
        << readAll(window.DataFolder() + QStringLiteral("settings.ini")).toStdString();
    EXPECT_EQ(service.requests().at(0).header("Authorization"), "Token r8_wrong");
    // A 401 answer opens the credentials panel and checks its menu item, alongside the single
    // warning below.
    EXPECT_TRUE(window.Panel7->isVisibleTo(&window));
    EXPECT_TRUE(window.Settings1->isChecked());
    EXPECT_EQ(window.statusPanelText(0), QStringLiteral("Failed"));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("WARNING"));
    EXPECT_TRUE(window.ToolButtonConvert->isEnabled());
    // A refused key stops both timers, so nothing polls after the failure.
    EXPECT_FALSE(window.TimerElapsed->isActive());
    EXPECT_FALSE(window.TimerReplicate->isActive());
}

TEST_F(AppFormConversionTest, SrtFailureAndLineBreaksInThePane)
{
    service.scriptCreate({FakePredictionService::starting("p1")});
    // A plain-text answer with every kind of line break (a proxy's page would be retried).
    service.scriptPolls(
        "p1", {FakePredictionService::raw(200, "text/plain",
                                          "Upstream error\r\nline 2\rline 3\nline 4\r\n")});
    TAppForm& window = form();
    window.Edit1->setText(QStringLiteral("r8_key"));
    window.RadioButton2->setChecked(true);
    window.ConvertUsingReplicate();
    ASSERT_TRUE(waitForRequest());
    EXPECT_NE(service.requests().at(0).body.find("\"format\": \"srt\""), std::string::npos);
    tick();
    // "Something is wrong!", CR CR, then the page: the pane splits at every kind of break.
    EXPECT_EQ(window.MemoReplicate->toPlainText(),
              QStringLiteral("Something is wrong!\n\nUpstream error\nline 2\nline 3\nline 4"));
    EXPECT_EQ(window.MemoReplicate->document()->blockCount(), 6); // the last break trimmed
    EXPECT_FALSE(window.MemoReplicate->toPlainText().contains(QLatin1Char('\r')));
    EXPECT_TRUE(window.ToolButtonConvert->isEnabled());
    // Polling goes on after this answer while Convert is enabled again.
    EXPECT_TRUE(window.TimerReplicate->isActive());

    // An empty answer stands for a cancelled dialog, and no file of any of the three kinds is
    // written.
    desktop.saveDialogAnswers.push_back(QString()); // cancelled
    window.Save1Click();
    ASSERT_EQ(desktop.saveDialogFilters.size(), 1);
    // The SRT filter comes first because RadioButton2 selected SRT for this conversion.
    EXPECT_EQ(desktop.saveDialogFilters[0].first(), QStringLiteral("SRT File|*.srt"));
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.srt", "*.vtt", "*.txt"}, QDir::Files).isEmpty());
}

TEST_F(AppFormConversionTest, AFailedSaveShowsTheErrorAndKeepsThePane)
{
    TAppForm& window = form();
    window.MemoReplicate->setPlainText(QStringLiteral("keep me"));
    // The folder "missing" does not exist, so the file cannot be created and the save must fail.
    const QString path = folder.filePath(QStringLiteral("missing/talk.vtt"));
    desktop.saveDialogAnswers.push_back(path);
    window.Save1Click();
    ASSERT_EQ(desktop.messages.size(), 1);
    // The error box carries the program's name as title and names the path. The pane's text is
    // left as it was.
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("Parlotext"));
    EXPECT_EQ(desktop.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(desktop.messages[0].text.contains(path));
    EXPECT_EQ(window.MemoReplicate->toPlainText(), QStringLiteral("keep me"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(AppFormConversionTest, AnEmptyPaneSavesTheByteOrderMarkOnly)
{
    TAppForm& window = form();
    window.MemoReplicate->clear();
    const QString path = folder.filePath(QStringLiteral("empty.txt"));
    desktop.saveDialogAnswers.push_back(path);
    window.Save1Click();
    // An empty pane gives the three BOM bytes and no line break.
    EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBF"));
}

TEST_F(AppFormConversionTest, ThePaneMenuActsOnlyOnThePanesPage)
{
    TAppForm& window = form();
    const QList<QAction*> items = window.PopupMenu2->actions();
    // Eight entries, with two separators splitting the menu into three groups.
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0], window.U1);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], window.C1);
    EXPECT_EQ(items[3], window.C2);
    EXPECT_EQ(items[4], window.P1);
    EXPECT_EQ(items[5], window.D1);
    EXPECT_TRUE(items[6]->isSeparator());
    EXPECT_EQ(items[7], window.S1);
    EXPECT_EQ(window.S1->text(), QStringLiteral("Select All"));

    // A right click in the pane opens the menu.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10),
                                 window.MemoReplicate->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window.MemoReplicate->viewport(), &rightClick);
    EXPECT_TRUE(window.PopupMenu2->isVisible());
    window.PopupMenu2->hide();

    window.MemoReplicate->setPlainText(QStringLiteral("line one\nline two"));
    // With a second tab current, S1 and D1 leave the pane's text and cursor alone.
    auto* otherPage = new QWidget;
    window.PageControl2->addTab(otherPage, QStringLiteral("Other"));
    window.PageControl2->setCurrentIndex(1);
    window.S1->trigger();
    window.D1->trigger();
    EXPECT_EQ(window.MemoReplicate->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_FALSE(window.MemoReplicate->textCursor().hasSelection());

    window.PageControl2->setCurrentIndex(0);
    window.S1->trigger();
    // 17 is "line one" (8), one separator unit (the selection holds the break as U+2029) and "line
    // two" (8).
    EXPECT_EQ(window.MemoReplicate->textCursor().selectedText().size(), 17);
    window.C2->trigger();
    // The clipboard holds the break as LF.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line one\nline two"));
    window.D1->trigger();
    EXPECT_EQ(window.MemoReplicate->toPlainText(), QString());
    window.U1->trigger();
    // U1 brings back the text removed by D1.
    EXPECT_EQ(window.MemoReplicate->toPlainText(), QStringLiteral("line one\nline two"));
    window.MemoReplicate->moveCursor(QTextCursor::End);
    // With the cursor at the end, P1 puts the clipboard text straight after "line two", with no
    // break between.
    window.P1->trigger();
    EXPECT_EQ(window.MemoReplicate->toPlainText(),
              QStringLiteral("line one\nline twoline one\nline two"));
}

TEST_F(AppFormConversionTest, AJobLeftRunningIsResumedByTheNextStart)
{
    // The first run stops at "Processing...", leaving the job unfinished when the window closes.
    service.scriptCreate({FakePredictionService::starting("p1")});
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    form().Edit1->setText(QStringLiteral("r8_key"));
    form().ConvertUsingReplicate();
    ASSERT_TRUE(waitForRequest());
    tick();
    EXPECT_EQ(form().statusPanelText(0), QStringLiteral("Processing..."));

    // The window is destroyed. The next form() call builds a new one on the same folders, which
    // finds the unfinished job.
    restartForm();
    // Re-scripted so that the resumed job's next poll succeeds.
    service.scriptPolls("p1",
                        {FakePredictionService::succeeded("p1", FakePredictionService::webVtt())});
    TAppForm& window = form();
    EXPECT_TRUE(
        window.statusPanelText(0).startsWith(QStringLiteral("Resumed the conversion started on ")));
    EXPECT_TRUE(window.TimerReplicate->isActive());
    // Convert stays disabled while the resumed job runs.
    EXPECT_FALSE(window.ToolButtonConvert->isEnabled());
    tick();
    EXPECT_EQ(window.statusPanelText(0), QStringLiteral("Succeeded"));
    EXPECT_EQ(window.MemoReplicate->toPlainText(),
              NormalizeSubtitles(QString::fromStdString(FakePredictionService::webVtt()),
                                 SubtitleFormat::WebVtt));
    // Only one POST to the create path across both starts: the resumed job polls and does not
    // create again.
    int creates = 0;
    for (const RecordedRequest& request : service.requests())
        creates += request.method == "POST" && request.path == "/v1/predictions";
    EXPECT_EQ(creates, 1);

    // Nothing is left for a third start.
    restartForm();
    EXPECT_EQ(form().statusPanelText(0), QString());
    EXPECT_FALSE(form().TimerReplicate->isActive());
}

} // namespace
