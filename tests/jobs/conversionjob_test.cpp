/*
 * Drives ConversionJob through the JobTest fixture, which has a scripted fake prediction service
 * and a window and desktop that record what the job shows. The tests check the key and address
 * checks done before any request, then the create request and the poll ticks through each status.
 * They also cover the final statuses, answers without a status, the million-tick poll limit and
 * the elapsed clock. Tests call TimerReplicateTimer and TimerElapsedTimer by hand in place of real
 * timers, and some re-enter them from inside a request or a message box to check that the guards
 * hold.
 */
#include "jobs/conversionjob.h"

#include "jobtesting.h"
#include "service/jsonreformat.h"
#include "subtitles/subtitles.h"
#include "fakes/servicetesting.h"

#include <gtest/gtest.h>

namespace {

// The state panel shows this text from a successful create until a poll answers "processing" or a
// final status.
const QString kRequested =
    QStringLiteral("Requested. Please wait... (This may take up to 10 minutes)");

// A key of only spaces and tabs counts as missing: the field is cleared, focus moves to it, and no
// request is made.
TEST_F(JobTest, AKeyOfBlanksIsEmptiedAndAskedFor)
{
    start();
    window.key = QStringLiteral(" \t ");
    job().ConvertUsingReplicate();
    EXPECT_EQ(window.key, QString());
    EXPECT_EQ(window.focus, QStringLiteral("key"));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("CREDENTIALS"));
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("Please enter your credentials for replicate.com"));
    EXPECT_EQ(desktop.messages[0].icon, MessageIcon::Information);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(job().requestRunning());
}

// An empty address is refused before any request, with focus on the audio field and a warning box.
TEST_F(JobTest, AnEmptyAddressIsAskedFor)
{
    start();
    window.url.clear();
    job().ConvertUsingReplicate();
    EXPECT_EQ(window.focus, QStringLiteral("audio"));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("WARNING"));
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("Please enter the audio URL."));
    EXPECT_EQ(desktop.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(service.requests().empty());
}

// Surrounding blanks, including "\r\n", are cut from the key, and the field itself is rewritten.
// The address is not trimmed, so three blanks go to the service as they are. With vtt off, the
// body asks for "srt" with the "base" model.
TEST_F(JobTest, TheKeyIsTrimmedInPlaceAndAnAddressOfBlanksIsSent)
{
    service.scriptCreate({FakePredictionService::starting("p1")});
    start();
    window.key = QStringLiteral("  r8_key\r\n");
    window.url = QStringLiteral("   ");
    window.vtt = false;
    convert();
    EXPECT_EQ(window.key, QStringLiteral("r8_key"));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Token r8_key");
    EXPECT_NE(requests[0].body.find("\"audio_path\": \"   \""), std::string::npos);
    EXPECT_NE(requests[0].body.find("\"model_name\": \"base\", \"format\": \"srt\""),
              std::string::npos);
}

TEST_F(JobTest, StartingThenProcessingThenSucceeded)
{
    service.scriptCreate({FakePredictionService::starting("p1")});
    service.scriptPolls(
        "p1", {FakePredictionService::starting("p1"), FakePredictionService::processing("p1"),
               FakePredictionService::succeeded("p1", FakePredictionService::webVtt())});
    start();
    // Any earlier count is set here so the test can show that a successful create resets it to 0.
    job().ElapsedSeconds = 77;
    job().ConvertUsingReplicate();
    // Requesting: the busy cursor, the input held, the panel.
    EXPECT_TRUE(job().requestRunning());
    EXPECT_TRUE(window.busyCursor);
    EXPECT_TRUE(window.inputHeld);
    EXPECT_EQ(window.statePanel, QStringLiteral("Requesting..."));
    // WaitFor runs the event loop until the fake service's answer to the create has been handled.
    ASSERT_TRUE(WaitFor([&] { return !job().requestRunning(); }));

    // Waiting.
    EXPECT_EQ(window.statePanel, kRequested);
    EXPECT_FALSE(window.busyCursor);
    EXPECT_FALSE(window.inputHeld);
    EXPECT_FALSE(window.convertEnabled);
    EXPECT_TRUE(window.clockTimer);
    EXPECT_TRUE(window.pollTimer);
    EXPECT_EQ(job().PredictionId, QStringLiteral("p1"));
    EXPECT_EQ(job().PollCount, 0);
    EXPECT_EQ(job().ElapsedSeconds, 0);

    // Each call adds one second to the clock, so 0 becomes 1 and the panel reads "00:01".
    job().TimerElapsedTimer();
    EXPECT_EQ(window.clockPanel, QStringLiteral("00:01"));

    // A "starting" answer only adds one to PollCount.
    tick(); // starting: nothing changes
    EXPECT_EQ(window.statePanel, kRequested);
    EXPECT_EQ(job().PollCount, 1);
    EXPECT_TRUE(window.pollTimer);

    // "processing" changes the panel and puts PollCount back to 0.
    tick(); // processing
    EXPECT_EQ(window.statePanel, QStringLiteral("Processing..."));
    EXPECT_EQ(job().PollCount, 0);
    EXPECT_FALSE(window.convertEnabled);

    tick(); // succeeded
    EXPECT_EQ(window.statePanel, QStringLiteral("Succeeded"));
    // The model's subtitles in the standard form.
    EXPECT_EQ(window.pane,
              NormalizeSubtitles(QString::fromStdString(FakePredictionService::webVtt()),
                                 SubtitleFormat::WebVtt));
    EXPECT_TRUE(window.pane.startsWith(QStringLiteral("WEBVTT\n\n00:00:00.000 --> ")));
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_TRUE(desktop.messages.isEmpty());
    expectIdle();

    const auto requests = service.requests();
    // Four requests in all: the create POST, then one GET for each of the three ticks.
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].path, "/v1/predictions/p1");
    }
}

TEST_F(JobTest, SucceededWithoutSubtitlesShowsTheJsonError)
{
    // The prediction succeeded, but its output holds only text and language fields, with no
    // subtitles.
    startWaiting({FakePredictionService::prediction("p1", "succeeded", 200,
                                                    R"({"text":"hi","language":"en"})")});
    tick();
    // The job still ends as Succeeded with its beep; only the pane reports what is missing.
    EXPECT_EQ(window.pane, QStringLiteral("JSON ERROR: Subtitles not found in \"output\" object!"));
    EXPECT_EQ(window.statePanel, QStringLiteral("Succeeded"));
    EXPECT_EQ(desktop.beeps, 1);
    expectIdle();
}

struct CreateOutcome {
    const char* name;
    FakeAnswer answer;
    // The number of boxes expected from the create request itself: 1 for an HTTP error answer, 0
    // for an answer the job rejects on its content.
    int messages; // boxes shown by the request itself
};

void PrintTo(const CreateOutcome& c, std::ostream* os)
{
    *os << c.name;
}

class CreateFailureTest : public JobTest, public ::testing::WithParamInterface<CreateOutcome> {};

// Any create answer other than "starting" with an identifier ends the job at once as Failed, with
// no beep and no prediction kept for polling.
TEST_P(CreateFailureTest, EndsTheJobAtOnce)
{
    service.scriptCreate({GetParam().answer});
    start();
    convert();
    EXPECT_EQ(window.statePanels.last(), QStringLiteral("Failed"));
    EXPECT_EQ(desktop.messages.size(), GetParam().messages);
    EXPECT_EQ(desktop.beeps, 0);
    EXPECT_FALSE(window.busyCursor);
    EXPECT_TRUE(job().PredictionId.isEmpty());
    expectIdle();
}

// "processing" and "succeeded" at create time count as failures too, as do a missing identifier
// and a non-JSON body.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateFailureTest,
    ::testing::Values(
        CreateOutcome{"processing at once",
                      FakePredictionService::prediction("p1", "processing", 201), 0},
        CreateOutcome{"succeeded at once",
                      FakePredictionService::prediction("p1", "succeeded", 201), 0},
        CreateOutcome{
            "starting without identifier",
            FakePredictionService::raw(201, "application/json", R"({"status":"starting"})"), 0},
        CreateOutcome{"not JSON", FakePredictionService::raw(201, "text/plain", "Created"), 0},
        CreateOutcome{"unauthorized",
                      FakePredictionService::problem(
                          401, "Unauthenticated", "You did not pass a valid authentication token"),
                      1},
        CreateOutcome{"payment required",
                      FakePredictionService::problem(402, "Payment Required", "Add billing"), 1},
        CreateOutcome{"server error",
                      FakePredictionService::htmlPage(500, "500 Internal Server Error"), 1}));

struct EndCase {
    const char* status;
};

class FinalStatusTest : public JobTest, public ::testing::WithParamInterface<const char*> {};

// "failed", "canceled" and "aborted" each end the job. The pane gets the answer body laid out by
// JsonReformat, with CRLF line ends and tab indents as the prefix check shows. The state is
// Failed, but the beep still sounds.
TEST_P(FinalStatusTest, ShowsTheLaidOutAnswerAndEnds)
{
    FakeAnswer answer =
        FakePredictionService::prediction("p1", GetParam(), 200, {}, "\"E: no audio\"");
    startWaiting({answer});
    tick();
    // The prediction's error field is filled, so the laid-out body carries the model's message
    // into the pane.
    EXPECT_EQ(window.pane, JsonReformat(QString::fromStdString(answer.body)));
    EXPECT_TRUE(window.pane.startsWith(QStringLiteral("{\r\n\t\"id\": \"p1\",\r\n")));
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    EXPECT_EQ(desktop.beeps, 1);
    EXPECT_TRUE(desktop.messages.isEmpty());
    expectIdle();
}

INSTANTIATE_TEST_SUITE_P(Statuses, FinalStatusTest,
                         ::testing::Values("failed", "canceled", "aborted"));

struct WaitCase {
    const char* name;
    FakeAnswer answer;
};

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeepsWaitingTest : public JobTest, public ::testing::WithParamInterface<WaitCase> {};

// A status the job does not know, or one spelt with a capital letter, is treated like "starting".
// PollCount reaches 2 after two ticks, and no panel, pane, box or beep changes.
TEST_P(KeepsWaitingTest, ChangesNothing)
{
    startWaiting({GetParam().answer});
    window.pane = QStringLiteral("untouched");
    tick();
    tick();
    EXPECT_EQ(job().PollCount, 2);
    EXPECT_TRUE(window.statePanels.isEmpty());
    EXPECT_EQ(window.pane, QStringLiteral("untouched"));
    EXPECT_FALSE(window.convertEnabled);
    EXPECT_TRUE(window.pollTimer);
    EXPECT_TRUE(window.clockTimer);
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(desktop.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeepsWaitingTest,
    ::testing::Values(WaitCase{"starting", FakePredictionService::prediction("p1", "starting")},
                      WaitCase{"unknown status", FakePredictionService::prediction("p1", "queued")},
                      WaitCase{"capitalised status",
                               FakePredictionService::prediction("p1", "Succeeded")}));

class DetachTest : public JobTest, public ::testing::WithParamInterface<WaitCase> {};

// A JSON answer without a usable status, or one whose top level is an array, shows "Something is
// wrong!" with the body. It re-enables Convert and stops the clock but leaves the poll timer on,
// so the next answers are still handled: "processing" and then "succeeded" end the job normally.
TEST_P(DetachTest, AnAnswerWithoutStatusDetachesThePolling)
{
    startWaiting({GetParam().answer, FakePredictionService::processing("p1"),
                  FakePredictionService::succeeded("p1", FakePredictionService::subRip())});
    tick();
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    EXPECT_EQ(window.pane, QStringLiteral("Something is wrong!\r\r") +
                               QString::fromStdString(GetParam().answer.body).trimmed());
    EXPECT_TRUE(window.convertEnabled);
    EXPECT_FALSE(window.clockTimer);
    EXPECT_TRUE(window.pollTimer); // polling goes on
    EXPECT_TRUE(desktop.messages.isEmpty());

    tick();
    EXPECT_EQ(window.statePanel, QStringLiteral("Processing..."));
    EXPECT_FALSE(window.clockTimer); // the clock stays stopped
    tick();
    EXPECT_EQ(window.statePanel, QStringLiteral("Succeeded"));
    EXPECT_EQ(window.pane, QString::fromStdString(FakePredictionService::subRip()));
    EXPECT_EQ(desktop.beeps, 1);
    expectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetachTest,
    ::testing::Values(WaitCase{"object without status",
                               FakePredictionService::raw(200, "application/json",
                                                          R"({"id":"p1","output":null})")},
                      WaitCase{"empty status", FakePredictionService::raw(200, "application/json",
                                                                          R"({"status":""})")},
                      WaitCase{"array",
                               FakePredictionService::raw(200, "application/json",
                                                          R"([{"status":"processing"}])")}));

// PollCount starts at 999,998. The first tick gets "starting" and reaches 999,999 while still
// polling. The second tick reaches 1,000,000 and ends the job as Failed even though its answer is
// "succeeded": the pane shows the laid-out body, an error box appears, and there is no beep.
TEST_F(JobTest, ThePollLimitEndsTheJobOnItsMillionthTickWhateverTheAnswer)
{
    FakeAnswer succeeded = FakePredictionService::succeeded("p1", FakePredictionService::webVtt());
    startWaiting({FakePredictionService::starting("p1"), succeeded});
    job().PollCount = 999998;
    tick();
    EXPECT_EQ(job().PollCount, 999999);
    EXPECT_TRUE(window.pollTimer);
    tick();
    EXPECT_EQ(job().PollCount, 1000000);
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    EXPECT_EQ(window.pane, JsonReformat(QString::fromStdString(succeeded.body)));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("Server error!\r\rPlease try again."));
    EXPECT_EQ(desktop.beeps, 0);
    expectIdle();
}

// At the limit, a body that is not JSON goes into the pane unchanged instead of through the JSON
// layout.
TEST_F(JobTest, ThePollLimitShowsAnAnswerThatIsNotJsonAsItIs)
{
    startWaiting({FakePredictionService::htmlPage(504, "504 Gateway Time-out")});
    job().PollCount = 999999;
    tick();
    EXPECT_TRUE(window.pane.startsWith(QStringLiteral("<html>")));
    EXPECT_EQ(desktop.messages.value(0).text, QStringLiteral("Server error!\r\rPlease try again."));
    expectIdle();
}

// A "processing" answer resets the count even a few ticks before the limit, so the following
// "starting" counts from 1, and the job goes on polling.
TEST_F(JobTest, ProcessingResetsTheCounterBeforeTheLimit)
{
    startWaiting({FakePredictionService::processing("p1"), FakePredictionService::starting("p1")});
    job().PollCount = 999998;
    tick();
    EXPECT_EQ(job().PollCount, 0);
    tick();
    EXPECT_EQ(job().PollCount, 1);
    EXPECT_TRUE(window.pollTimer);
    EXPECT_TRUE(desktop.messages.isEmpty());
}

// The key is read from the window on every poll, so an edit made between ticks is used on the next
// request.
TEST_F(JobTest, EachFetchReadsTheKeyAnew)
{
    startWaiting({FakePredictionService::starting("p1")});
    tick();
    window.key = QStringLiteral("r8_corrected");
    tick();
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Token r8_key");
    EXPECT_EQ(requests[1].header("Authorization"), "Token r8_corrected");
}

// A second successful convert drops p1: the identifier, the poll count and the elapsed seconds all
// start again. The clock panel keeps its last text until the new clock first ticks, and later
// polls go to p2 only.
TEST_F(JobTest, ANewConvertReplacesThePolledPrediction)
{
    service.scriptCreate(
        {FakePredictionService::starting("p1"), FakePredictionService::starting("p2")});
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    service.scriptPolls("p2", {FakePredictionService::starting("p2")});
    start();
    convert();
    tick();
    job().TimerElapsedTimer();
    job().TimerElapsedTimer();
    EXPECT_EQ(window.clockPanel, QStringLiteral("00:02"));
    convert();
    EXPECT_EQ(job().PredictionId, QStringLiteral("p2"));
    EXPECT_EQ(job().PollCount, 0);
    EXPECT_EQ(job().ElapsedSeconds, 0);
    EXPECT_EQ(window.clockPanel, QStringLiteral("00:02")); // until the new clock's first tick
    service.clearRequests();
    tick();
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/predictions/p2");
}

// The second create fails with a 500, so the panel reads Failed, Convert is enabled and the clock
// stops. The prediction identifier and the poll timer still belong to p1, and the next tick goes
// on polling it.
TEST_F(JobTest, AFailedNewConvertLeavesTheEarlierPredictionPolled)
{
    service.scriptCreate(
        {FakePredictionService::starting("p1"),
         FakePredictionService::problem(500, "Internal Server Error", "Try again")});
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    start();
    convert();
    convert();
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    EXPECT_TRUE(window.convertEnabled);
    EXPECT_FALSE(window.clockTimer);
    EXPECT_TRUE(window.pollTimer);
    EXPECT_EQ(job().PredictionId, QStringLiteral("p1"));
    service.clearRequests();
    tick();
    EXPECT_EQ(service.requests().at(0).path, "/v1/predictions/p1");
    EXPECT_EQ(window.statePanel, QStringLiteral("Processing..."));
}

// The poll is answered after 300 ms, so the second tick and the convert both arrive while it is
// still running and are dropped. Only the one GET is ever sent.
TEST_F(JobTest, ATickNeverRunsInsideARequest)
{
    FakeAnswer slow = FakePredictionService::processing("p1");
    slow.delayMs = 300;
    startWaiting({slow});
    job().TimerReplicateTimer();
    ASSERT_TRUE(job().requestRunning());
    // A tick inside the request is skipped: the next one polls. The user's own commands never
    // get here during a request: the window holds them and runs them once it has ended. The
    // job itself still never starts a second conversion inside a running request.
    job().TimerReplicateTimer();
    job().ConvertUsingReplicate();
    ASSERT_TRUE(WaitFor([&] { return !job().requestRunning(); }));
    QTest::qWait(50);
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(job().PollCount, 0); // one tick counted, then reset by "processing"
}

// The poll gets a 401, which opens a box. While the box is open, the handler moves the fixture's
// clock on by 5 seconds and fires the poll timer twice. The checks show that neither nested tick
// sends a request or counts: one box, one request, PollCount 1.
TEST_F(JobTest, ATickNeverRunsInsideATicksOwnBox)
{
    startWaiting({FakePredictionService::problem(401, "Unauthenticated",
                                                 "You did not pass a valid authentication token")});
    int ticksInBox = 0;
    desktop.onMessage = [&](const RecordingDesktop::Message&) {
        // The poll timer keeps firing while a real box is open.
        nowMs += 5000;
        job().TimerReplicateTimer();
        job().TimerReplicateTimer();
        ++ticksInBox;
    };
    tick();
    QTest::qWait(50);
    EXPECT_EQ(ticksInBox, 1);
    EXPECT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(job().PollCount, 1);
}

// ElapsedText writes whole minutes, then seconds with two digits. Minutes grow past 99 without a
// cap: 6,000 s is 100 minutes, giving "100:00", and 600,000 s is "10000:00".
TEST(ElapsedText, MinutesAndSecondsGrowPastNinetyNine)
{
    EXPECT_EQ(ElapsedText(0), QStringLiteral("00:00"));
    EXPECT_EQ(ElapsedText(1), QStringLiteral("00:01"));
    EXPECT_EQ(ElapsedText(59), QStringLiteral("00:59"));
    EXPECT_EQ(ElapsedText(60), QStringLiteral("01:00"));
    EXPECT_EQ(ElapsedText(5999), QStringLiteral("99:59"));
    EXPECT_EQ(ElapsedText(6000), QStringLiteral("100:00"));
    EXPECT_EQ(ElapsedText(600000), QStringLiteral("10000:00"));
}

// 61 one-second clock ticks make one minute and one second.
TEST_F(JobTest, TheClockCountsFromTheStart)
{
    service.scriptCreate({FakePredictionService::starting("p1")});
    service.scriptPolls("p1", {FakePredictionService::starting("p1")});
    start();
    convert();
    for (int i = 0; i < 61; ++i)
        job().TimerElapsedTimer();
    EXPECT_EQ(window.clockPanel, QStringLiteral("01:01"));
}

} // namespace
