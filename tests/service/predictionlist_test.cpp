/*
 * Tests the functions that read the prediction list and the PredictionListClient that walks its
 * pages against a FakePredictionService. ParsePredictionPage turns one body into a PredictionPage:
 * usable predictions, a count of skipped results, the next page's address and a problem text.
 * FindPredictionForAudio picks a prediction by its input audio address. PredictionListUrl builds
 * the first request, and IsFollowablePage decides whether a next address may be requested with the
 * key. The client asks for a page, parses it, and follows next until the list ends, a search finds
 * its match, a next address is refused or the page limit is reached. Its completion must run
 * exactly once, and never after the client is gone.
 */
#include "service/predictionlist.h"

#include "service/replicateclient.h"

#include "fakes/servicetesting.h"
#include "support/recordingdesktop.h"

#include <QNetworkAccessManager>
#include <QTimeZone>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Sent by every list request. The tests expect it as "Token " plus the key in the Authorization
// header.
const QString kKey = QStringLiteral("r8_secret");

// A page as the service writes it, with the predictions' JSON given.
QByteArray page(const std::string& results, const std::string& next = "null")
{
    // next is inserted as raw JSON, so a caller passes a JSON string with its quotes, or leaves
    // the default null.
    return QByteArray::fromStdString(R"({"next":)" + next + R"(,"previous":null,"results":[)" +
                                     results + "]}");
}

std::string listed(const std::string& id, const std::string& audio,
                   const std::string& status = "processing")
{
    // Uses the fake's own writer so that rows have the shape the fake serves. Every row gets the
    // same creation time.
    return FakePredictionService::listedPredictionJson(
        {id, status, audio, "2026-12-10T09:14:03.504Z"});
}

// One page row. skipped counts results left out as unusable. next is the expected next address,
// empty when there is none. problemHas is a fragment the problem must contain, and is empty for a
// valid page.
struct PageCase {
    const char* name;
    QByteArray body;
    bool valid;
    QStringList ids; // the predictions read, in order
    int skipped;
    QString next;
    const char* problemHas;
};

class PageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageTest, ReadsEachPredictionOrSaysWhyNot)
{
    const PageCase& c = GetParam();
    const PredictionPage read = ParsePredictionPage(c.body);
    EXPECT_EQ(read.valid, c.valid);
    QStringList ids;
    for (const ListedPrediction& prediction : read.predictions)
        ids << prediction.id;
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(read.skipped, c.skipped);
    // A page without a next address must give an empty QUrl.
    EXPECT_EQ(read.next, QUrl(c.next));
    EXPECT_TRUE(read.problem.contains(QString::fromUtf8(c.problemHas)))
        << read.problem.toStdString();
    // A page is valid exactly when its problem text is empty.
    EXPECT_EQ(read.problem.isEmpty(), c.valid);
}

// In UnusableResultsLeftOut, four results are each skipped and counted while the page stays valid:
// a bare number, a result without id, one whose id holds a path, and one with a null status. Only
// the whole body can make a page invalid: not JSON, not an object, or without a results array.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageTest,
    ::testing::Values(
        PageCase{"Empty", page(""), true, {}, 0, {}, ""},
        PageCase{"TwoWithNext",
                 page(listed("p2", "https://a.example/2") + "," + listed("p1", "https://a"),
                      R"("https://api.replicate.com/v1/predictions?cursor=cD0yMDI2")"),
                 true,
                 {QStringLiteral("p2"), QStringLiteral("p1")},
                 0,
                 QStringLiteral("https://api.replicate.com/v1/predictions?cursor=cD0yMDI2"),
                 ""},
        // The service's own example: output text, no audio input.
        PageCase{
            "ServiceExample",
            R"({"next":null,"previous":null,"results":[{"completed_at":"2023-09-08T16:19:34.791859Z",)"
            R"("created_at":"2023-09-08T16:19:34.907244Z","data_removed":false,"error":null,)"
            R"("id":"gm3qorzdhgbfurvjtvhg6dckhu","input":{"text":"Alice"},"output":"hello Alice",)"
            R"("source":"api","status":"succeeded","model":"replicate/hello-world"}]})",
            true,
            {QStringLiteral("gm3qorzdhgbfurvjtvhg6dckhu")},
            0,
            {},
            ""},
        PageCase{"UnusableResultsLeftOut",
                 page(R"(17,{"status":"succeeded"},{"id":"../files/x","status":"succeeded"},)"
                      R"({"id":"p3","status":null},)" +
                      listed("p1", "https://a")),
                 true,
                 {QStringLiteral("p1")},
                 4,
                 {},
                 ""},
        PageCase{"NotJson", "<html>Bad gateway</html>", false, {}, 0, {}, "not JSON"},
        PageCase{"Array", "[]", false, {}, 0, {}, "not a JSON object"},
        PageCase{"NoResults", R"({"detail":"Not found."})", false, {}, 0, {}, "no list"},
        PageCase{"ResultsNotAList", R"({"results":{"id":"p1"}})", false, {}, 0, {}, "no list"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PredictionPage, ReadsTheMembersThatFindAPrediction)
{
    // Reads one listed prediction and checks that its id, status, input audio address and creation
    // time are copied as given.
    const PredictionPage read = ParsePredictionPage(
        page(listed("p1", "https://api.replicate.com/v1/files/abc", "succeeded")));
    ASSERT_EQ(read.predictions.size(), 1);
    const ListedPrediction& prediction = read.predictions[0];
    EXPECT_EQ(prediction.id, QStringLiteral("p1"));
    EXPECT_EQ(prediction.status, QStringLiteral("succeeded"));
    EXPECT_EQ(prediction.audioPath, QStringLiteral("https://api.replicate.com/v1/files/abc"));
    EXPECT_EQ(prediction.createdAt, QStringLiteral("2026-12-10T09:14:03.504Z"));
}

TEST(FindPredictionForAudio, TakesTheNewestExactMatchOnly)
{
    // Ordered newest first, as the list arrives: p4 down to p0. p1 and p2 share an address, and
    // p3's address differs from theirs only by a trailing slash.
    const QList<ListedPrediction> predictions = {
        {QStringLiteral("p4"),
         QStringLiteral("starting"),
         QStringLiteral("https://f.example/b"),
         {}},
        {QStringLiteral("p3"),
         QStringLiteral("starting"),
         QStringLiteral("https://f.example/a/"),
         {}},
        {QStringLiteral("p2"), QStringLiteral("failed"), QStringLiteral("https://f.example/a"), {}},
        {QStringLiteral("p1"),
         QStringLiteral("succeeded"),
         QStringLiteral("https://f.example/a"),
         {}},
        {QStringLiteral("p0"), QStringLiteral("succeeded"), QString(), {}},
    };
    // Tracing the rows: f.example/a matches both p2 and p1, and p2 wins because it comes first,
    // whatever its status. p3's trailing slash and the capital F do not count as matches, so
    // comparison is exact text. An empty address matches nothing, not even p0's empty one.
    const struct {
        QString audio;
        QString found; // "" for none
    } cases[] = {
        {QStringLiteral("https://f.example/a"), QStringLiteral("p2")},
        {QStringLiteral("https://f.example/b"), QStringLiteral("p4")},
        {QStringLiteral("https://F.example/a"), {}},
        {QStringLiteral("https://f.example/c"), {}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        const std::optional<ListedPrediction> found = FindPredictionForAudio(predictions, c.audio);
        EXPECT_EQ(found ? found->id : QString(), c.found) << c.audio.toStdString();
    }
}

TEST(PredictionListUrl, AsksForThoseCreatedAfterTheMomentInUtc)
{
    // 10:14:03.504 at UTC+1 must appear in the query as 09:14:03.504Z. The time is converted to
    // UTC and written with milliseconds and Z.
    const QDateTime moment(QDate(2026, 12, 10), QTime(10, 14, 3, 504),
                           QTimeZone(3600));
    EXPECT_EQ(
        PredictionListUrl(QUrl(QStringLiteral("https://api.replicate.com")), moment)
            .toString(QUrl::FullyEncoded),
        QStringLiteral(
            "https://api.replicate.com/v1/predictions?created_after=2026-12-10T09:14:03.504Z"));
}

TEST(IsFollowablePage, OnlyTheListOnTheServiceItself)
{
    const QUrl api(QStringLiteral("https://api.replicate.com"));
    // Only these may be followed: the https scheme, the same host in any letter case, port 443
    // written out or left out, no user info, and the path /v1/predictions. Another port, scheme,
    // host, path, a relative address or an empty one is refused.
    const struct {
        const char* next;
        bool followable;
    } cases[] = {
        {"https://api.replicate.com/v1/predictions?cursor=cD0yMDI2", true},
        {"https://api.replicate.com:443/v1/predictions?cursor=x", true},
        {"https://API.replicate.com/v1/predictions?cursor=x", true},
        {"http://api.replicate.com/v1/predictions?cursor=x", false},
        {"https://api.replicate.com:8443/v1/predictions?cursor=x", false},
        {"https://evil.example/v1/predictions?cursor=x", false},
        {"https://api.replicate.com.evil.example/v1/predictions", false},
        {"https://user@api.replicate.com/v1/predictions?cursor=x", false},
        {"https://api.replicate.com/v1/files?cursor=x", false},
        {"https://api.replicate.com/v1/predictions/p1", false},
        {"/v1/predictions?cursor=x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFollowablePage(QUrl(QString::fromUtf8(c.next)), api), c.followable) << c.next;
}

class ListClientTest : public ::testing::Test {
protected:
    // Runs one list, or one search when audio is not empty, on a fresh client, and returns its
    // single outcome. The defaults allow 20 pages and the standard time-outs.
    PredictionListOutcome list(const QDateTime& after, const QString& audio = {}, int maxPages = 20,
                               RequestTimeouts timeouts = {})
    {
        PredictionListClient client(manager, EndpointsFor(service), timeouts, maxPages);
        std::optional<PredictionListOutcome> result;
        int completions = 0;
        auto done = [&](const PredictionListOutcome& outcome) {
            ++completions;
            result = outcome;
        };
        if (audio.isEmpty())
            client.ListPredictions(kKey, after, done);
        else
            client.FindPrediction(kKey, after, audio, done);
        // QTest::qWait lets a second call of the completion, if there were one, arrive and be
        // counted before the count is checked.
        EXPECT_TRUE(WaitFor([&] { return result.has_value(); }));
        QTest::qWait(20);
        EXPECT_EQ(completions, 1);
        // Returns an empty outcome when none arrived, so that the failed wait is the failure
        // reported.
        return result.value_or(PredictionListOutcome{});
    }

    // Keeps only list requests, because the fake also records other calls, such as the create in
    // the lost-answer test.
    std::vector<RecordedRequest> listRequests() const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : service.requests())
            if (request.method == "GET" && request.path == "/v1/predictions")
                found.push_back(request);
        return found;
    }

    // Five predictions a minute apart, p0 the oldest, p4 the newest; p<i> was made with
    // https://files.example/<i>.
    void addFive()
    {
        // Prediction i is created at minute 1i past nine, so at(i) is exactly p<i>'s creation
        // time.
        for (int i = 0; i < 5; ++i)
            service.addPrediction({"p" + std::to_string(i), "succeeded",
                                   "https://files.example/" + std::to_string(i),
                                   "2026-12-10T09:1" + std::to_string(i) + ":00.000Z"});
    }

    static QDateTime at(int minute)
    {
        // Minute offsets from 09:10 in UTC, matching the times addFive gives.
        return QDateTime(QDate(2026, 12, 10), QTime(9, 10 + minute), QTimeZone::utc());
    }

    static QStringList ids(const PredictionListOutcome& outcome)
    {
        QStringList out;
        for (const ListedPrediction& prediction : outcome.predictions)
            out << prediction.id;
        return out;
    }

    // Each test configures and starts its own fake, and the list helper builds clients against its
    // endpoints.
    FakePredictionService service;
    QNetworkAccessManager manager;
};

TEST_F(ListClientTest, FollowsEveryPageNewestFirst)
{
    addFive();
    // With two predictions per page, a list from at(1) comes back as p4, p3 on the first page and
    // p2, p1 on the second. p0 is older and is not listed.
    service.setListPageSize(2);
    service.start();
    const PredictionListOutcome outcome = list(at(1));
    EXPECT_EQ(outcome.kind, PredictionListOutcome::Kind::Listed);
    EXPECT_EQ(ids(outcome), (QStringList{"p4", "p3", "p2", "p1"}));
    EXPECT_EQ(outcome.pages, 2);
    EXPECT_FALSE(outcome.found.has_value());

    const auto requests = listRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query, "created_after=2026-12-10T09:11:00.000Z");
    // The second request repeats created_after and adds the cursor that the first page's next
    // address carried.
    EXPECT_EQ(requests[1].query, "created_after=2026-12-10T09:11:00.000Z&cursor=2");
    for (const RecordedRequest& request : requests)
        EXPECT_EQ(request.header("Authorization"), "Token r8_secret");
}

TEST_F(ListClientTest, ASearchStopsAtThePageThatHoldsThePrediction)
{
    addFive();
    service.setListPageSize(2);
    service.start();
    // Starting at at(0) with pages of two, p2 is on the second page. The search stops there and
    // makes no third request.
    const PredictionListOutcome outcome = list(at(0), QStringLiteral("https://files.example/2"));
    EXPECT_EQ(outcome.kind, PredictionListOutcome::Kind::Listed);
    ASSERT_TRUE(outcome.found.has_value());
    EXPECT_EQ(outcome.found->id, QStringLiteral("p2"));
    EXPECT_EQ(listRequests().size(), 2u);

    // An address that matches nothing reads all five predictions over three pages. That adds three
    // requests to the two made before, and the outcome is still Listed.
    const PredictionListOutcome missing = list(at(0), QStringLiteral("https://files.example/9"));
    EXPECT_EQ(missing.kind, PredictionListOutcome::Kind::Listed);
    EXPECT_FALSE(missing.found.has_value());
    EXPECT_EQ(missing.predictions.size(), 5);
    EXPECT_EQ(listRequests().size(), 2u + 3u);
}

TEST_F(ListClientTest, StopsAtThePageLimit)
{
    addFive();
    service.setListPageSize(1);
    service.start();
    // One prediction per page and a limit of 3: the walk stops after p4, p3 and p2, keeps them,
    // and reports TooManyPages.
    const PredictionListOutcome outcome = list(at(0), {}, 3);
    EXPECT_EQ(outcome.kind, PredictionListOutcome::Kind::TooManyPages);
    EXPECT_EQ(ids(outcome), (QStringList{"p4", "p3", "p2"}));
    EXPECT_EQ(listRequests().size(), 3u);
}

TEST_F(ListClientTest, NeverTakesTheKeyToAnotherAddress)
{
    FakePredictionService elsewhere;
    elsewhere.start();
    // The next address points at a second running fake, so that any request sent there would be
    // recorded.
    const std::string foreign = FakePredictionService::jsonString(
        elsewhere.baseUrl().toString().toStdString() + "/v1/predictions?cursor=1");
    service.scriptList({FakePredictionService::raw(
        200, "application/json", page(listed("p1", "https://a"), foreign).toStdString())});
    service.start();
    const PredictionListOutcome outcome = list(at(0));
    // The first page's prediction is kept, but the foreign next address is never requested. The
    // second fake sees nothing, so the key never leaves the service's address.
    EXPECT_EQ(outcome.kind, PredictionListOutcome::Kind::ForeignNext);
    EXPECT_EQ(ids(outcome), QStringList{"p1"});
    EXPECT_EQ(listRequests().size(), 1u);
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(ListClientTest, RefusalsAndAnswersThatAreNoPage)
{
    // The three scripted answers serve the three list calls below, one each, in order.
    service.scriptList({FakePredictionService::problem(401, "Unauthenticated", "Invalid token."),
                        FakePredictionService::htmlPage(200, "Welcome"),
                        FakePredictionService::raw(200, "application/json", R"({"detail":"x"})")});
    service.start();
    const PredictionListOutcome refused = list(at(0));
    EXPECT_EQ(refused.kind, PredictionListOutcome::Kind::Refused);
    // A refusal carries the HTTP status and the problem's detail text.
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.detail, QStringLiteral("Invalid token."));

    const PredictionListOutcome html = list(at(0));
    EXPECT_EQ(html.kind, PredictionListOutcome::Kind::BadAnswer);
    EXPECT_EQ(html.failure, QStringLiteral("the answer is not JSON"));

    const PredictionListOutcome shape = list(at(0));
    EXPECT_EQ(shape.kind, PredictionListOutcome::Kind::BadAnswer);
    EXPECT_EQ(shape.failure, QStringLiteral("the answer has no list of results"));
}

TEST_F(ListClientTest, TransportFailuresAndTimeOuts)
{
    // The answer arrives after 1500 ms, and the list is given a 200 ms response time-out.
    FakeAnswer slow = FakePredictionService::raw(200, "application/json", page("").toStdString());
    slow.delayMs = 1500;
    service.scriptList({slow});
    service.start();
    // The first time-out, 10000 ms, is for connecting and the second, 200 ms, for the answer. The
    // late answer therefore ends as a transport failure.
    const PredictionListOutcome late = list(at(0), {}, 20, {10000, 200});
    EXPECT_EQ(late.kind, PredictionListOutcome::Kind::Transport);
    EXPECT_EQ(late.failure, QStringLiteral("The server 127.0.0.1 did not answer in time."));

    Endpoints refused = EndpointsFor(service);
    // closedPort gives a local port with nothing listening, so the connection is refused before
    // any request is sent.
    refused.replicateApi =
        QUrl(QStringLiteral("https://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
    PredictionListClient client(manager, refused);
    std::optional<PredictionListOutcome> outcome;
    client.ListPredictions(kKey, at(0), [&](const PredictionListOutcome& o) { outcome = o; });
    ASSERT_TRUE(WaitFor([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, PredictionListOutcome::Kind::Transport);
    EXPECT_EQ(outcome->failure, QStringLiteral("Connection refused"));
}

TEST_F(ListClientTest, NoCompletionRunsAfterTheClientIsGone)
{
    FakeAnswer slow = FakePredictionService::raw(200, "application/json", page("").toStdString());
    // The answer takes 300 ms. The client is destroyed during that time, and the 600 ms wait below
    // gives the answer time to arrive.
    slow.delayMs = 300;
    service.scriptList({slow});
    service.start();
    bool ran = false;
    {
        PredictionListClient client(manager, EndpointsFor(service));
        client.ListPredictions(kKey, at(0), [&](const PredictionListOutcome&) { ran = true; });
        // Waits until the request has reached the fake, so that it is really in flight when the
        // client goes out of scope.
        ASSERT_TRUE(WaitFor([&] { return !listRequests().empty(); }));
    }
    QTest::qWait(600);
    EXPECT_FALSE(ran);
}

// The case the list is for: a create whose answer was lost made its prediction once, and
// the list finds it by the upload's address.
TEST_F(ListClientTest, FindsThePredictionOfACreateWhoseAnswerWasLost)
{
    // The fake makes the prediction but drops the connection before the create's answer is sent.
    FakeAnswer lost = FakePredictionService::starting("hdwst0bb05rgp0cf0p29mzk2am");
    lost.dropBeforeAnswer = true;
    service.scriptCreate({lost});
    // This prediction lies far before the list's moment. It must not appear, because the list asks
    // only for predictions created after that moment.
    service.addPrediction(
        {"older", "succeeded", "https://files.example/other", "2020-01-01T00:00:00.000Z"});
    service.start();
    // One second before now, so that the prediction the create makes falls after the list's
    // created_after time.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QString audio = service.baseUrl().toString() + QStringLiteral("/v1/files/fileabc");

    ReplicateClient replicate(EndpointsFor(service));
    std::optional<TReplicateResponse> created;
    replicate.CreatePrediction(kKey, QStringLiteral("v"), audio, QStringLiteral("base"),
                               QStringLiteral("vtt"),
                               [&](const TReplicateResponse& response) { created = response; });
    ASSERT_TRUE(WaitFor([&] { return created.has_value(); }));
    // No HTTP status came back, yet the client reports that the create may have reached the
    // service. The fake did make exactly one prediction.
    EXPECT_EQ(created->httpStatus, 0);
    EXPECT_TRUE(created->mayHaveReachedService);
    ASSERT_EQ(service.predictionsMade().size(), 1u);

    // Searching by the uploaded address recovers the id that the lost answer would have carried.
    const PredictionListOutcome outcome = list(before, audio);
    ASSERT_TRUE(outcome.found.has_value());
    EXPECT_EQ(outcome.found->id, QStringLiteral("hdwst0bb05rgp0cf0p29mzk2am"));
    EXPECT_EQ(outcome.found->audioPath, audio);
    EXPECT_EQ(ids(outcome), QStringList{"hdwst0bb05rgp0cf0p29mzk2am"});
}

} // namespace
