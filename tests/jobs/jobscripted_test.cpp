// The conversion job driven through a scripted service and a test clock: its typed events,
// step by step, with no sockets.
#include "jobtesting.h"
#include "scriptedservice.h"

#include "app/conversionpresenter.h"

#include <gtest/gtest.h>

namespace {

// A create answer of kind Started with status 201 and status "starting" for the given id. The job
// takes PredictionId from FID and its first stage after Creating from this answer.
TReplicateResponse started(const QString& id)
{
    TReplicateResponse response;
    response.kind = TReplicateResponse::Kind::Started;
    response.httpStatus = 201;
    response.FID = id;
    response.FStatus = QStringLiteral("starting");
    response.FResponse = QStringLiteral(R"({"id":"%1","status":"starting"})").arg(id);
    return response;
}

// Turns a fake HTTP answer into the FetchAnswer the scripted service hands the job, marking it
// answered and trimming the body's surrounding whitespace.
FetchAnswer answerOf(const FakeAnswer& fake)
{
    FetchAnswer answer;
    answer.answered = true;
    answer.status = fake.status;
    answer.contentType = QByteArray::fromStdString(fake.contentType);
    answer.body = QString::fromStdString(fake.body).trimmed();
    return answer;
}

// Only a failure text is set, with answered left as constructed; it stands for a poll that got no
// HTTP answer at all.
FetchAnswer noAnswer()
{
    FetchAnswer answer;
    answer.failure = QStringLiteral("Connection refused");
    return answer;
}

// Uses ScriptedService instead of HTTP: each call the job makes waits until the test answers it,
// so create, fetch and cancel each finish at a point the test chooses and every event can be
// checked in between.
class ScriptedJobTest : public ::testing::Test {
protected:
    ConversionJob& job()
    {
        if (!m_job) {
            ConversionJobOptions options;
            // The job's timing clock reads nowMs, so only tick moves it. The wall clock is fixed,
            // since nothing here depends on the date.
            options.clock = [this] {
                return nowMs;
            };
            options.wallClock = [] {
                return QDateTime(QDate(2026, 12, 10), QTime(9, 0), Qt::UTC);
            };
            // A fixed seed, so anything random in the job comes out the same on every run.
            options.randomSeed = 7;
            options.service = &service;
            m_job =
                std::make_unique<ConversionJob>(window, Endpoints{}, RequestTimeouts{}, options);
            // Every progress event and every end is kept in order, so stages() and the assertions
            // can check the whole sequence.
            QObject::connect(m_job.get(), &ConversionJob::progressed,
                             [this](const ConversionProgress& p) { progress << p; });
            QObject::connect(m_job.get(), &ConversionJob::ended,
                             [this](const ConversionEnd& end) { ends << end; });
        }
        return *m_job;
    }

    // Convert with a web address, the create answered with prediction p1.
    void startPolling()
    {
        // Convert must leave a create waiting, and answering it with p1 must set the job's
        // prediction before any poll.
        ASSERT_TRUE(job().ConvertUsingReplicate());
        ASSERT_TRUE(service.answerCreate(started(QStringLiteral("p1"))));
        ASSERT_EQ(job().PredictionId, QStringLiteral("p1"));
    }

    // A poll tick a second later; true when it sent a fetch.
    bool tick()
    {
        nowMs += 1000;
        job().TimerReplicateTimer();
        // A tick may send nothing, for example while a retry wait is still running, so the caller
        // learns whether there is a fetch to answer.
        return service.fetchWaiting();
    }

    QList<ConversionStage> stages() const
    {
        QList<ConversionStage> list;
        for (const ConversionProgress& p : progress)
            list << p.stage;
        return list;
    }

    ScriptedService service;
    RecordingWindow window;
    // The loops in APollThatFailsWaitsAndRecovers bound their waits relative to this starting
    // value.
    qint64 nowMs = 1000000;
    QList<ConversionProgress> progress;
    QList<ConversionEnd> ends;
    std::unique_ptr<ConversionJob> m_job;
};

TEST_F(ScriptedJobTest, ASuccessReportsItsStagesInOrderAndEndsWithTheSubtitles)
{
    startPolling();
    ASSERT_TRUE(tick());
    ASSERT_TRUE(service.answerFetch(answerOf(FakePredictionService::processing("p1"))));
    ASSERT_TRUE(tick());
    const std::string vtt = "WEBVTT\n\n00:00:00.000 --> 00:00:02.000\nHello.\n";
    ASSERT_TRUE(service.answerFetch(answerOf(FakePredictionService::succeeded("p1", vtt))));

    // Creating comes from the convert, Starting from the create answer and Processing from the
    // first fetch. The succeeded answer adds no stage and ends the job instead.
    EXPECT_EQ(stages(),
              (QList<ConversionStage>{ConversionStage::Creating, ConversionStage::Starting,
                                      ConversionStage::Processing}));
    for (const ConversionProgress& p : std::as_const(progress))
        EXPECT_EQ(p.waiting, WaitReason::None);
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends[0].result, ConversionResult::Succeeded);
    EXPECT_EQ(ends[0].kind, FailureKind::None);
    EXPECT_EQ(ends[0].format, SubtitleFormat::WebVtt);
    EXPECT_TRUE(ends[0].subtitles.contains(QStringLiteral("Hello.")));
    // One create, then one fetch per tick. calls[1] is the first fetch, which must name the
    // prediction the create returned.
    EXPECT_EQ(service.callNames(), (QStringList{QStringLiteral("create"), QStringLiteral("fetch"),
                                                QStringLiteral("fetch")}));
    EXPECT_EQ(service.calls[1].argument, QStringLiteral("p1"));
    EXPECT_FALSE(job().running());
    EXPECT_FALSE(window.pollTimer);
}

TEST_F(ScriptedJobTest, ACreateRefused401EndsAsAKeyFailure)
{
    ASSERT_TRUE(job().ConvertUsingReplicate());
    TReplicateResponse refused;
    refused.kind = TReplicateResponse::Kind::Refused;
    refused.httpStatus = 401;
    refused.FResponse = QStringLiteral(R"({"detail":"You did not pass a valid token"})");
    // A 401 refusal of the create ends the job at once, with no poll and no retry.
    ASSERT_TRUE(service.answerCreate(refused));

    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends[0].result, ConversionResult::Failed);
    EXPECT_EQ(ends[0].cause, EndCause::CreateRefused);
    EXPECT_EQ(ends[0].kind, FailureKind::Key);
    EXPECT_EQ(ends[0].httpStatus, 401);
    EXPECT_EQ(ends[0].detail, QStringLiteral("You did not pass a valid token"));
    // The failure line joins the status and the detail taken from the JSON body.
    EXPECT_EQ(ConversionFailureLine(ends[0]),
              QStringLiteral("HTTP response code: 401: You did not pass a valid token"));
    EXPECT_FALSE(job().running());
    // After a failed create the Convert button is enabled again for another try.
    EXPECT_TRUE(window.convertEnabled);
}

TEST_F(ScriptedJobTest, APollThatFailsWaitsAndRecovers)
{
    startPolling();
    ASSERT_TRUE(tick());
    // No HTTP answer: the job reports a network wait while keeping the stage it had, Starting, and
    // says when it will try again.
    ASSERT_TRUE(service.answerFetch(noAnswer()));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().waiting, WaitReason::NetworkFailure);
    EXPECT_EQ(progress.last().stage, ConversionStage::Starting);
    EXPECT_GE(progress.last().retryInSeconds, 1);

    // Then the service itself answers 503: the wait names the status.
    while (!tick())
        ASSERT_LT(nowMs, 1000000 + 120000) << "no poll within two minutes";
    FetchAnswer unavailable =
        answerOf(FakePredictionService::problem(503, "Service Unavailable", "Try again shortly."));
    // A 503 answer gives a server-error wait that names the status and the reason phrase in its
    // text.
    ASSERT_TRUE(service.answerFetch(unavailable));
    EXPECT_EQ(progress.last().waiting, WaitReason::ServerError);
    EXPECT_EQ(progress.last().httpStatus, 503);
    EXPECT_TRUE(ConversionProgressText(progress.last())
                    .startsWith(QStringLiteral(
                        "The service answered 503 (Service Unavailable); retrying in ")))
        << ConversionProgressText(progress.last()).toStdString();

    while (!tick())
        ASSERT_LT(nowMs, 1000000 + 240000) << "no poll within four minutes";
    ASSERT_TRUE(service.answerFetch(answerOf(FakePredictionService::processing("p1"))));
    EXPECT_TRUE(ends.isEmpty());
    // The wait is over: the stage as it was, then processing.
    ASSERT_GE(progress.size(), 2);
    // A recovery emits two events: one that clears the wait and keeps the old stage, Starting,
    // then the new stage, Processing.
    EXPECT_EQ(progress[progress.size() - 2].waiting, WaitReason::None);
    EXPECT_EQ(progress[progress.size() - 2].stage, ConversionStage::Starting);
    EXPECT_EQ(progress.last().stage, ConversionStage::Processing);
    EXPECT_EQ(progress.last().waiting, WaitReason::None);
}

TEST_F(ScriptedJobTest, StopWhileProcessingSendsTheCancelAndEndsCanceled)
{
    startPolling();
    ASSERT_TRUE(tick());
    ASSERT_TRUE(service.answerFetch(answerOf(FakePredictionService::processing("p1"))));
    // Stop sends the cancel at once and reports Canceling, but the job does not end until the
    // service answers the cancel.
    job().Stop();
    EXPECT_EQ(progress.last().stage, ConversionStage::Canceling);
    ASSERT_EQ(service.calls.back().what, QStringLiteral("cancel"));
    EXPECT_EQ(service.calls.back().argument, QStringLiteral("p1"));
    EXPECT_TRUE(ends.isEmpty());

    // The service confirms the cancel with status 200 and a body whose status is "canceled".
    FilesOutcome confirmed;
    confirmed.answered = true;
    confirmed.status = 200;
    confirmed.body = QStringLiteral(R"({"id":"p1","status":"canceled"})");
    ASSERT_TRUE(service.answerCancel(confirmed));
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends[0].result, ConversionResult::Canceled);
    EXPECT_EQ(ends[0].cause, EndCause::CancelConfirmed);
    // A canceled end is not a failure, so it has no failure line.
    EXPECT_TRUE(ConversionFailureLine(ends[0]).isEmpty());
    EXPECT_FALSE(job().running());
}

} // namespace
