// Polling through a flaky network and a service that says no: the back-off, the limits of
// the poll rhythm, the answers that end a job.
#include "jobs/conversionjob.h"

#include "jobtesting.h"
#include "service/pollbackoff.h"
#include "subtitles/subtitles.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace {

// The panel text for a prediction that is still starting;
// AStartingPredictionSaysSoAgainAfterTheRetry expects it to come back once a retry gets a starting
// answer.
const QString kRequested =
    QStringLiteral("Requested. Please wait... (This may take up to 10 minutes)");
// The subtitle body that every succeeded answer in this file carries; the pane is compared against
// its normalized form, not against this raw text.
const std::string kSubtitles = FakePredictionService::webVtt();
// What the pane shows of kSubtitles: their standard form.
QString shownSubtitles()
{
    return NormalizeSubtitles(QString::fromStdString(kSubtitles), SubtitleFormat::WebVtt);
}

// A processing answer for p1 whose connection is dropped, so the job gets no answer at all; most
// tests use it as the plain transport fault.
FakeAnswer dropped()
{
    FakeAnswer answer = FakePredictionService::processing("p1");
    answer.dropConnection = true;
    return answer;
}

// Takes the answer by value, so the caller's answer is left as it was and the copy gains one
// header.
FakeAnswer withHeader(FakeAnswer answer, const std::string& name, const std::string& value)
{
    answer.headers.emplace(name, value);
    return answer;
}

// Each step is the previous one doubled, from 1000 ms up to a ceiling of 30000 ms, and the jitter
// only shortens a step by up to a quarter, never below 1000. For example, the fifth call must give
// a value from 12000 to 16000, and the first call can only give exactly 1000.
TEST(PollBackoff, DoublesFromOneToThirtySecondsWithJitterBelowEachStep)
{
    // A fixed seed keeps the jittered delays the same on every run.
    PollBackoff backoff(42);
    const qint64 steps[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (const qint64 step : steps) {
        const qint64 delay = backoff.failed();
        EXPECT_LE(delay, step);
        EXPECT_GE(delay, std::max<qint64>(1000, step * 3 / 4));
    }
    // After reset the sequence starts again at the first step, which the bounds above force to be
    // exactly 1000.
    backoff.reset();
    EXPECT_EQ(backoff.failed(), 1000);
}

// Two back-offs with the same seed give the same eight delays, and a different seed gives at least
// one different delay.
TEST(PollBackoff, TheJitterDependsOnTheSeedAndIsRepeatable)
{
    PollBackoff a(1), b(1), c(2);
    std::vector<qint64> first, second, third;
    for (int i = 0; i < 8; ++i) {
        first.push_back(a.failed());
        second.push_back(b.failed());
        third.push_back(c.failed());
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
}

// With a requested wait, failed() takes the longer of the request and the current step, up to a
// cap. 12000 beats the first step of 1000 and is used as it stands. 500 is shorter than the second
// step, so the jittered 2000 ms step applies. 2^40 ms is cut to kLongestRequestedMs.
TEST(PollBackoff, ARetryAfterLongerThanTheStepIsHonouredAndAbsurdOnesAreCapped)
{
    PollBackoff backoff(3);
    EXPECT_EQ(backoff.failed(12000), 12000);
    EXPECT_LE(backoff.failed(500), 2000); // shorter than the step: the step holds
    EXPECT_EQ(backoff.failed(qint64(1) << 40), PollBackoff::kLongestRequestedMs);
}

// RetryAfterMs reads either whole seconds, with surrounding spaces ignored, or an HTTP-date
// measured from now. A date already past gives 0, and an empty, negative or unreadable value gives
// a negative result, which means no usable wait. For example, a date thirty seconds after now
// gives 30000.
TEST(RetryAfter, SecondsAndHttpDates)
{
    // A fixed now makes the date cases give the same result on every run.
    const QDateTime now(QDate(2026, 12, 10), QTime(12, 0, 0), Qt::UTC);
    EXPECT_EQ(RetryAfterMs("5", now), 5000);
    EXPECT_EQ(RetryAfterMs(" 0 ", now), 0);
    EXPECT_EQ(RetryAfterMs("Thu, 10 Dec 2026 12:00:30 GMT", now), 30000);
    EXPECT_EQ(RetryAfterMs("Thu, 10 Dec 2026 11:00:00 GMT", now), 0);
    EXPECT_LT(RetryAfterMs("", now), 0);
    EXPECT_LT(RetryAfterMs("-3", now), 0);
    EXPECT_LT(RetryAfterMs("soon", now), 0);
}

// One row of the classification table: a name for the test output, the fetch answer, and the
// verdict it must get.
struct VerdictCase {
    const char* name;
    FetchAnswer answer;
    FetchVerdict verdict;
};

// Lets gtest print the case name when a row fails, instead of dumping the struct's bytes.
void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds an answer the service did give; a default FetchAnswer, with answered left unset, is the
// table's transport failure.
FetchAnswer answerOf(int status, const char* contentType, const char* body)
{
    FetchAnswer answer;
    answer.answered = true;
    answer.status = status;
    answer.contentType = contentType;
    answer.body = QString::fromUtf8(body);
    return answer;
}

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, Classifies)
{
    EXPECT_EQ(ClassifyFetch(GetParam().answer), GetParam().verdict);
}

const char* const kJson = "application/json";
const char* const kProblem = "application/problem+json";

// Only a 200 with a JSON body is an Answer. HTML is Transient even with status 200, whether it is
// recognized by its content type or, with no type, by its doctype. 408, 429 and 5xx are Transient,
// 401 and 403 are Credentials, 402 is Billing, 404 is Gone, and 400 and 422 are Refused.
INSTANTIATE_TEST_SUITE_P(
    Table, VerdictTest,
    ::testing::Values(
        VerdictCase{"transport", FetchAnswer{}, FetchVerdict::Transient},
        VerdictCase{"200", answerOf(200, kJson, R"({"status":"processing"})"),
                    FetchVerdict::Answer},
        VerdictCase{"200 html page",
                    answerOf(200, "text/html; charset=utf-8", "<html>portal</html>"),
                    FetchVerdict::Transient},
        VerdictCase{"html without type", answerOf(200, "", "<!DOCTYPE html><p>x"),
                    FetchVerdict::Transient},
        VerdictCase{"408", answerOf(408, kProblem, "{}"), FetchVerdict::Transient},
        VerdictCase{"429", answerOf(429, kProblem, R"({"status":429})"), FetchVerdict::Transient},
        VerdictCase{"500", answerOf(500, kProblem, "{}"), FetchVerdict::Transient},
        VerdictCase{"502", answerOf(502, "text/html", "<html>"), FetchVerdict::Transient},
        VerdictCase{"503", answerOf(503, kJson, "{}"), FetchVerdict::Transient},
        VerdictCase{"401", answerOf(401, kProblem, R"({"status":401})"), FetchVerdict::Credentials},
        VerdictCase{"403", answerOf(403, kProblem, "{}"), FetchVerdict::Credentials},
        VerdictCase{"402", answerOf(402, kProblem, "{}"), FetchVerdict::Billing},
        VerdictCase{"404", answerOf(404, kProblem, R"({"status":404})"), FetchVerdict::Gone},
        VerdictCase{"400", answerOf(400, kProblem, "{}"), FetchVerdict::Refused},
        VerdictCase{"422", answerOf(422, kProblem, "{}"), FetchVerdict::Refused}));

// A fault to ride out, with the waiting text the panel must show; the default applies when the
// panel does not name a status.
struct FaultCase {
    const char* name;
    FakeAnswer fault;
    // The first panel while waiting, with %1 for the seconds left.
    QString waiting = QStringLiteral("Connection lost, retrying in %1 s...");
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Combines the job fixture with a FaultCase parameter, so each fault runs through the same polling
// script.
class RiddenOutTest : public JobTest, public ::testing::WithParamInterface<FaultCase> {};

// Trace: tick 1 gets processing; tick 2 gets the first fault and waits 1 s; tick 3 gets the second
// fault and waits 2 s; tick 4 only counts down; tick 5 gets processing; tick 6 gets the subtitles.
TEST_P(RiddenOutTest, IsRetriedAfterASecondAndTheSubtitlesArrive)
{
    // The poll answers for p1, in the order the polls receive them.
    startWaiting({FakePredictionService::processing("p1"), GetParam().fault, GetParam().fault,
                  FakePredictionService::processing("p1"),
                  FakePredictionService::succeeded("p1", kSubtitles)});
    tick();
    EXPECT_EQ(window.statePanel, QStringLiteral("Processing..."));
    tick();
    EXPECT_EQ(window.statePanel, GetParam().waiting.arg(1));
    // The poll timer stays on through the fault, because the wait is driven by ticks, and Convert
    // stays disabled while the job lives.
    EXPECT_TRUE(window.pollTimer);
    EXPECT_FALSE(window.convertEnabled);
    EXPECT_TRUE(window.clockTimer); // the clock keeps running
    tick();                         // the second fault: two seconds now
    // Three GETs so far: the processing answer and the two faults.
    EXPECT_EQ(countRequests("GET", "/v1/predictions/p1"), 3);
    EXPECT_EQ(window.statePanel, GetParam().waiting.arg(2));
    tick(); // waits, counting down
    EXPECT_EQ(window.statePanel, GetParam().waiting.arg(1));
    // The countdown tick sends no request, so the count is still three.
    EXPECT_EQ(countRequests("GET", "/v1/predictions/p1"), 3);
    tick(); // processing again: the panel says so
    EXPECT_EQ(window.statePanel, QStringLiteral("Processing..."));
    tick();
    EXPECT_EQ(window.statePanel, QStringLiteral("Succeeded"));
    EXPECT_EQ(window.pane, shownSubtitles());
    // Faults that were ridden out raise no message box.
    EXPECT_TRUE(desktop.messages.isEmpty());
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ConversionResult::Succeeded);
    expectIdle();
}

// The panel names the status for 502, 500, 503 and 504, using the standard reason phrase rather
// than the service's title (503 shows Service Unavailable, not Unavailable). A dropped connection,
// a sign-in page sent with 200 and a 429 keep the connection-lost text.
INSTANTIATE_TEST_SUITE_P(
    Table, RiddenOutTest,
    ::testing::Values(
        FaultCase{"dropped connection", dropped()},
        FaultCase{"proxy page", FakePredictionService::htmlPage(502, "502 Bad Gateway"),
                  QStringLiteral("The service answered 502 (Bad Gateway); retrying in %1 s...")},
        FaultCase{"proxy page with 200", FakePredictionService::htmlPage(200, "Sign in")},
        FaultCase{"server error",
                  FakePredictionService::problem(500, "Internal Server Error", "Oops"),
                  QStringLiteral(
                      "The service answered 500 (Internal Server Error); retrying in %1 s...")},
        FaultCase{
            "unavailable", FakePredictionService::problem(503, "Unavailable", "Later"),
            QStringLiteral("The service answered 503 (Service Unavailable); retrying in %1 s...")},
        FaultCase{
            "gateway time-out", FakePredictionService::problem(504, "Timeout", "Later"),
            QStringLiteral("The service answered 504 (Gateway Timeout); retrying in %1 s...")},
        FaultCase{"throttled", FakePredictionService::problem(429, "Request was throttled",
                                                              "Expected available in 1 second.")}));

// A retry that lands on a starting prediction shows the requested text again, instead of leaving
// the fault text on the panel.
TEST_F(JobTest, AStartingPredictionSaysSoAgainAfterTheRetry)
{
    startWaiting({dropped(), FakePredictionService::starting("p1")});
    tick();
    EXPECT_TRUE(window.statePanel.startsWith(QStringLiteral("Connection lost")));
    // Scripts the next poll answer for p1 so that the retry gets a starting prediction.
    service.scriptPolls("p1", {FakePredictionService::starting("p1")});
    tick();
    EXPECT_EQ(window.statePanel, kRequested);
}

// A Retry-After of 5 is longer than the 1 s first step, so the job waits the full 5 s. The panel
// counts 5 down to 1 while no GET is sent, and the next tick sends the second poll. A 429 still
// shows the connection-lost text.
TEST_F(JobTest, RetryAfterIsHonoured)
{
    startWaiting({withHeader(FakePredictionService::problem(429, "Request was throttled",
                                                            "Expected available in 5 seconds."),
                             "Retry-After", "5"),
                  FakePredictionService::succeeded("p1", kSubtitles)});
    tick();
    EXPECT_EQ(window.statePanel, QStringLiteral("Connection lost, retrying in 5 s..."));
    // Four ticks, each taking a second off the countdown.
    for (int second = 4; second >= 1; --second) {
        tick();
        EXPECT_EQ(window.statePanel,
                  QStringLiteral("Connection lost, retrying in %1 s...").arg(second));
    }
    EXPECT_EQ(countRequests("GET", "/v1/predictions/p1"), 1);
    tick();
    EXPECT_EQ(countRequests("GET", "/v1/predictions/p1"), 2);
    EXPECT_EQ(window.statePanel, QStringLiteral("Succeeded"));
    EXPECT_TRUE(desktop.messages.isEmpty());
}

// Trace: tick 1 drop, wait 1 s; tick 2 drop, wait 2 s; tick 3 counts down; tick 4 processing; tick
// 5 drop. Without the reset by the good answer, the wait at tick 5 would be 4 s, not 1 s.
TEST_F(JobTest, AGoodAnswerResetsTheBackOff)
{
    startWaiting({dropped(), dropped(), FakePredictionService::processing("p1"), dropped(),
                  FakePredictionService::processing("p1")});
    tick(); // dropped: one second
    tick(); // dropped: two seconds
    EXPECT_EQ(window.statePanel, QStringLiteral("Connection lost, retrying in 2 s..."));
    // Counts down the remaining second of the two-second wait without polling.
    tick();
    tick(); // processing
    EXPECT_EQ(window.statePanel, QStringLiteral("Processing..."));
    tick(); // dropped: back to one second
    EXPECT_EQ(window.statePanel, QStringLiteral("Connection lost, retrying in 1 s..."));
    tick();
    EXPECT_EQ(window.statePanel, QStringLiteral("Processing..."));
}

// Twenty ticks 300 ms apart cover 6000 ms. Polling on every tick would send 20 GETs, while at most
// one poll a second gives 5 or 6, depending on where the first second falls. The lower bound shows
// that polling still goes on.
TEST_F(JobTest, NeverMoreThanOnePollASecondHoweverTheTicksCome)
{
    startWaiting({FakePredictionService::processing("p1")});
    // Ticks every 300 ms for 6 s (a timer gone wild, or a window replaying ticks).
    for (int i = 0; i < 20; ++i) {
        nowMs += 300;
        job().TimerReplicateTimer();
        // Each tick waits until its request has finished, so no tick falls on a request still in
        // flight.
        ASSERT_TRUE(WaitFor([&] { return !job().requestRunning(); }));
    }
    const int polls = countRequests("GET", "/v1/predictions/p1");
    EXPECT_GE(polls, 5);
    EXPECT_LE(polls, 6);
}

// After one processing answer every poll fails, so the job must end on its own about ten minutes
// after that last good answer.
TEST_F(JobTest, TenMinutesWithoutAGoodAnswerEndsInError)
{
    startWaiting({FakePredictionService::processing("p1"), dropped()});
    tick();
    const qint64 lastGood = nowMs;
    ASSERT_TRUE(tickUntilEnded(700));
    // The job gives up no sooner than 600 s after the last good answer, and at most one 30 s step
    // plus a tick later.
    EXPECT_GE(nowMs - lastGood, 600000);
    EXPECT_LE(nowMs - lastGood, 600000 + 31000);
    EXPECT_EQ(window.pane, QStringLiteral("ERROR"));
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(desktop.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(outcomes.value(0).result, ConversionResult::Failed);
    // 1 + 2 + 4 + 8 + 16 s, then one try every 30 s at most.
    EXPECT_LE(countRequests("GET", "/v1/predictions/p1"), 1 + 5 + 600 / 22 + 1);
    expectIdle();
}

// A refusal during polling, the field the window must focus (key for credential faults, empty for
// none), and the text the message must contain.
struct RefusalCase {
    const char* name;
    FakeAnswer answer;
    QString focus;
    QStringList inMessage;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedWhilePollingTest : public JobTest,
                                public ::testing::WithParamInterface<RefusalCase> {};

// The refusal ends the job on the second tick with one WARNING message. The third scripted answer
// is never asked for, and two later ticks leave the GET count at 2.
TEST_P(RefusedWhilePollingTest, EndsAtOnceWithAMessage)
{
    startWaiting({FakePredictionService::processing("p1"), GetParam().answer,
                  FakePredictionService::processing("p1")});
    tick();
    tick();
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    EXPECT_EQ(window.focus, GetParam().focus);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("WARNING"));
    for (const QString& part : GetParam().inMessage)
        EXPECT_TRUE(desktop.messages[0].text.contains(part))
            << desktop.messages[0].text.toStdString();
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ConversionResult::Failed);
    expectIdle();
    tick();
    tick();
    EXPECT_EQ(countRequests("GET", "/v1/predictions/p1"), 2); // polling has stopped
}

// 401 and 403 send the focus to the key; 404 names the prediction id; 402 points to billing; 400
// shows the bare code. Each row also carries the service's own detail text into the message.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedWhilePollingTest,
    ::testing::Values(
        RefusalCase{"key revoked",
                    FakePredictionService::problem(401, "Unauthenticated",
                                                   "You did not pass a valid authentication token"),
                    QStringLiteral("key"),
                    {QStringLiteral("401"), QStringLiteral("The API key no longer works"),
                     QStringLiteral("You did not pass a valid authentication token")}},
        RefusalCase{"forbidden",
                    FakePredictionService::problem(403, "Forbidden", "Not yours"),
                    QStringLiteral("key"),
                    {QStringLiteral("403"), QStringLiteral("Not yours")}},
        RefusalCase{"deleted",
                    FakePredictionService::problem(404, "Not found", "Prediction not found"),
                    QString(),
                    {QStringLiteral("no longer knows the prediction p1"),
                     QStringLiteral("Prediction not found")}},
        RefusalCase{"billing",
                    FakePredictionService::problem(402, "Payment Required", "Add a card"),
                    QString(),
                    {QStringLiteral("Manage Billing"), QStringLiteral("Add a card")}},
        RefusalCase{"bad request",
                    FakePredictionService::problem(400, "Bad", "Malformed id"),
                    QString(),
                    {QStringLiteral("HTTP response code: 400"), QStringLiteral("Malformed id")}}));

// A failed answer whose error the layout cannot handle is still reported: the pane shows the raw
// body, and the outcome keeps the parsed error with its tab.
TEST_F(JobTest, AFailedAnswerThatCannotBeLaidOutIsShownAsItIs)
{
    // A raw tab inside a string: read by the JSON parser, refused by the layout.
    const std::string body = R"({"id":"p1","status":"failed","error":"E: bad)"
                             "\t"
                             R"(input"})";
    startWaiting({FakePredictionService::raw(200, "application/json", body)});
    tick();
    EXPECT_EQ(window.pane, QString::fromStdString(body));
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    EXPECT_EQ(outcomes.value(0).detail, QStringLiteral("E: bad\tinput"));
}

// 30% of the polls fail, at random but the same way every run.
TEST_F(JobTest, ThirtyPercentOfPollsFailingStillGivesTheSubtitles)
{
    // A fixed seed makes the same polls fail on every run.
    std::mt19937 random(20261210);
    std::bernoulli_distribution fails(0.3);
    const std::vector<FakeAnswer> faults = {
        dropped(), FakePredictionService::htmlPage(502, "502 Bad Gateway"),
        FakePredictionService::problem(503, "Unavailable", "Later"),
        FakePredictionService::problem(429, "Request was throttled", "Slow down")};
    std::vector<FakeAnswer> polls;
    int failures = 0;
    for (int i = 0; i < 120; ++i) {
        if (fails(random)) {
            // The fault kinds are taken in turn by index, so each kind shows up among the
            // failures.
            polls.push_back(faults[i % faults.size()]);
            ++failures;
        } else {
            polls.push_back(FakePredictionService::processing("p1"));
        }
    }
    // Makes sure the draw gave enough failures for the test to mean something.
    ASSERT_GT(failures, 20);
    polls.push_back(FakePredictionService::succeeded("p1", kSubtitles));
    startWaiting(polls);
    ASSERT_TRUE(tickUntilEnded(2000));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Succeeded);
    EXPECT_EQ(window.pane, shownSubtitles());
    EXPECT_TRUE(desktop.messages.isEmpty());
    // 121 GETs: each scripted answer is asked for exactly once, with no poll skipped or repeated
    // by the retries.
    EXPECT_EQ(countRequests("GET", "/v1/predictions/p1"), 121);
    EXPECT_EQ(creates(), 0); // startWaiting cleared the one create
}

// A ten-minute job with the service out of reach for the sixty seconds after minute four:
// the subtitles arrive, and the outage costs a handful of requests, not sixty.
TEST_F(JobTest, ASixtySecondOutageInATenMinuteJob)
{
    // The full flow: the create returns a starting p1, and polls answer processing until scripted
    // otherwise.
    service.scriptCreate({FakePredictionService::starting("p1")});
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    start();
    convert();
    const qint64 begin = nowMs;
    // Ticks until the given time or until the job ends, whichever comes first.
    const auto runUntil = [&](qint64 end) {
        while (nowMs < end && outcomes.isEmpty())
            tick();
    };
    // Four minutes at the normal rhythm before the outage.
    runUntil(begin + 240000);
    const int before = countRequests("GET", "/v1/predictions/p1");
    // From minute four to minute five every poll is dropped.
    service.scriptPolls("p1", {dropped()});
    runUntil(begin + 300000);
    EXPECT_TRUE(window.statePanel.startsWith(QStringLiteral("Connection lost")));
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    // Inside the outage the waits run 1, 2, 4, 8 and 16 s (31 s), then about 30 s each, so 5 to 7
    // polls fall within the minute.
    const int duringOutage = countRequests("GET", "/v1/predictions/p1") - before;
    runUntil(begin + 600000);
    service.scriptPolls("p1", {FakePredictionService::succeeded("p1", kSubtitles)});
    // The success comes once the ten minutes are up; 40 ticks leave room for any wait still
    // running.
    ASSERT_TRUE(tickUntilEnded(40));
    const int total = countRequests("GET", "/v1/predictions/p1");
    std::cout << "[ figures  ] 10-minute job, 60 s outage: " << total << " polls, " << duringOutage
              << " during the outage\n";
    EXPECT_EQ(outcomes[0].result, ConversionResult::Succeeded);
    EXPECT_EQ(window.pane, shownSubtitles());
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(creates(), 1);
    // One a second outside the outage; 1, 2, 4, 8, 16, then 30 s apart inside it.
    EXPECT_GE(duringOutage, 5);
    EXPECT_LE(duringOutage, 7);
    // 540 s outside the outage at one poll a second, plus the outage polls, with 32 of slack.
    EXPECT_LE(total, 540 + duringOutage + 32);
}

// A create refused for too many requests made nothing on the service, so the queue's jobs
// send it again once the service's wait is over: Retry-After in seconds or as a date, a
// back-off when it gives none, capped at ten minutes.
struct ThrottleCase {
    const char* name;
    // Empty means the 429 carries no Retry-After header.
    const char* retryAfter; // "" for none
    // The wait the job must announce, in milliseconds.
    qint64 waitMs;
};

class ThrottledCreateTest : public JobTest, public ::testing::WithParamInterface<ThrottleCase> {};

// A 429 create refusal; the Retry-After header is added only when the text is non-empty.
FakeAnswer throttledCreate(const char* retryAfter)
{
    FakeAnswer answer =
        FakePredictionService::problem(429, "Request was throttled", "Your rate limit is 600.");
    if (*retryAfter)
        answer.headers.emplace("Retry-After", retryAfter);
    return answer;
}

// The first create gets a 429. The job announces the wait, keeps its timer, reports no outcome,
// sends the second create exactly when the wait is over, and then polls to success. Two creates in
// all.
TEST_P(ThrottledCreateTest, WaitsAsAskedThenCreatesOnce)
{
    // Turns on the retry of a throttled create; without it a 429 ends the job, as
    // WithoutRetryAThrottled429IsReportedAsBefore shows.
    retryThrottledCreate = true;
    service.scriptCreate(
        {throttledCreate(GetParam().retryAfter), FakePredictionService::starting("p1")});
    service.scriptPolls("p1", {FakePredictionService::succeeded("p1", kSubtitles)});
    start();
    qint64 announcedMs = -1;
    QObject::connect(&job(), &ConversionJob::createThrottled,
                     [&](qint64 waitMs) { announcedMs = waitMs; });
    convert();
    // The table's waits: 7 s as given; a date 12 s after the test clock gives 12000; a past,
    // missing or unreadable value falls back to the first back-off step of 1000; 86400 s is capped
    // at 600000.
    const qint64 wait = GetParam().waitMs;
    EXPECT_EQ(announcedMs, wait);
    EXPECT_EQ(creates(), 1);
    EXPECT_TRUE(job().waitingToCreateAgain());
    EXPECT_TRUE(window.pollTimer);
    EXPECT_EQ(window.statePanel,
              QStringLiteral("Too many requests, retrying in %1 s...").arg(wait / 1000));
    EXPECT_TRUE(outcomes.isEmpty());

    // A tick a millisecond early sends nothing.
    nowMs += wait - 1;
    job().TimerReplicateTimer();
    EXPECT_FALSE(job().requestRunning());
    EXPECT_EQ(creates(), 1);
    EXPECT_EQ(window.statePanel, QStringLiteral("Too many requests, retrying in 1 s..."));
    nowMs += 1;
    job().TimerReplicateTimer();
    ASSERT_TRUE(WaitFor([&] { return !job().requestRunning(); }));
    EXPECT_EQ(creates(), 2);
    // The retried create's answer sets the prediction id that later polls use.
    EXPECT_EQ(job().PredictionId, QStringLiteral("p1"));

    ASSERT_TRUE(tickUntilEnded(5));
    EXPECT_EQ(outcomes[0].result, ConversionResult::Succeeded);
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(creates(), 2);
    expectIdle();
}

// The test's wall clock reads 10:23:20 UTC when the create is answered.
INSTANTIATE_TEST_SUITE_P(
    Table, ThrottledCreateTest,
    ::testing::Values(ThrottleCase{"Seconds", "7", 7000},
                      ThrottleCase{"HttpDate", "Thu, 10 Dec 2026 10:23:32 GMT", 12000},
                      ThrottleCase{"DateInThePast", "Thu, 10 Dec 2026 10:00:00 GMT", 1000},
                      ThrottleCase{"None", "", 1000}, ThrottleCase{"Unreadable", "soon", 1000},
                      ThrottleCase{"AbsurdlyLong", "86400", 600000}),
    [](const ::testing::TestParamInfo<ThrottleCase>& info) { return info.param.name; });

// Without retryThrottledCreate the 429 ends the job Failed, and the message gives the bare code; a
// later tick sends no second create.
TEST_F(JobTest, WithoutRetryAThrottled429IsReportedAsBefore)
{
    service.scriptCreate({throttledCreate("1"), FakePredictionService::starting("p1")});
    start();
    convert();
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ConversionResult::Failed);
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("HTTP response code: 429"));
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    tick();
    EXPECT_EQ(creates(), 1);
}

// Any other failed create may have made a prediction (or the service said no for good): it
// is reported and never sent again, even by a job that retries a 429.
struct ThrottlingJobCreateFailureCase {
    const char* name;
    // The failed create answer; the job has retry of throttled creates turned on.
    FakeAnswer answer;
};

class ThrottlingJobCreateFailureTest
    : public JobTest,
      public ::testing::WithParamInterface<ThrottlingJobCreateFailureCase> {};

// Only a 429 create is re-sent. Each of these ends the job once with one message, and five ticks
// later there is still just the one create and no pending retry.
TEST_P(ThrottlingJobCreateFailureTest, IsNeverSentAgain)
{
    retryThrottledCreate = true;
    service.scriptCreate({GetParam().answer, FakePredictionService::starting("p1")});
    start();
    convert();
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(creates(), 1);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ConversionResult::Failed);
    EXPECT_EQ(desktop.messages.size(), 1);
    EXPECT_FALSE(job().waitingToCreateAgain());
    expectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThrottlingJobCreateFailureTest,
    ::testing::Values(
        ThrottlingJobCreateFailureCase{
            "ServerErrorWithRetryAfter",
            withHeader(FakePredictionService::problem(500, "Oops", "Try later"), "Retry-After",
                       "1")},
        ThrottlingJobCreateFailureCase{"Unavailable",
                                       FakePredictionService::problem(503, "Down", "Later")},
        ThrottlingJobCreateFailureCase{"ProxyPage",
                                       FakePredictionService::htmlPage(502, "502 Bad Gateway")},
        ThrottlingJobCreateFailureCase{"DroppedConnection", dropped()},
        ThrottlingJobCreateFailureCase{"Billing",
                                       FakePredictionService::problem(402, "Billing", "Pay")}),
    [](const ::testing::TestParamInfo<ThrottlingJobCreateFailureCase>& info) {
        return info.param.name;
    });

// Stop during the throttle wait ends the job Canceled at once. A tick well past the 30 s wait
// sends neither a create nor a cancel, and no message appears.
TEST_F(JobTest, StopWhileAThrottledCreateWaitsEndsCanceledWithNothingMore)
{
    retryThrottledCreate = true;
    service.scriptCreate({throttledCreate("30"), FakePredictionService::starting("p1")});
    start();
    convert();
    ASSERT_TRUE(job().waitingToCreateAgain());
    job().Stop();
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].result, ConversionResult::Canceled);
    EXPECT_EQ(window.statePanel, QStringLiteral("Canceled"));
    nowMs += 60000;
    job().TimerReplicateTimer();
    EXPECT_FALSE(job().requestRunning());
    EXPECT_EQ(creates(), 1);
    EXPECT_EQ(countRequests("POST", "/v1/predictions/"), 0); // no cancel: nothing was made
    EXPECT_TRUE(desktop.messages.isEmpty());
    expectIdle();
}

TEST_F(JobTest, ThrottledForTenMinutesEndsWithTheServicesWords)
{
    retryThrottledCreate = true;
    // The single scripted answer serves every create, so each one is throttled for 60 s.
    service.scriptCreate({throttledCreate("60")});
    start();
    convert();
    ASSERT_TRUE(tickUntilEnded(700));
    // Sent at minutes 0, 1, ... 10; the next wait would pass the ten minutes.
    EXPECT_EQ(creates(), 11);
    EXPECT_EQ(outcomes[0].result, ConversionResult::Failed);
    // The outcome line joins the code and the service's detail with a colon.
    EXPECT_EQ(ConversionFailureLine(outcomes[0]),
              QStringLiteral("HTTP response code: 429: Your rate limit is 600."));
    ASSERT_EQ(desktop.messages.size(), 1);
    // The message box puts the code with its reason phrase first, then two carriage returns, then
    // the service's detail.
    EXPECT_TRUE(desktop.messages[0].text.startsWith(
        QStringLiteral("HTTP response code: 429 (Too Many Requests)\r\r")));
    EXPECT_TRUE(desktop.messages[0].text.endsWith(QStringLiteral("Your rate limit is 600.")));
    EXPECT_EQ(window.statePanel, QStringLiteral("Failed"));
    expectIdle();
}

} // namespace
