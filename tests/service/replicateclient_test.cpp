/*
 * Tests ReplicateClient, which creates predictions and fetches or lists them, against
 * FakePredictionService over TLS. It also tests the helpers CreatePredictionBody,
 * CreateRefusalFor, TryGetJsonString and ReleaseNetworkClient. A create is sent once. Its
 * TReplicateResponse carries a kind such as Started, NotStarted, Refused or Transport, the HTTP
 * status, the trimmed body, the parsed status and id, and whether a prediction may exist that no
 * answer reported. FetchPrediction hands back the decoded body, or !!!ERROR!!! on a transport
 * failure. FetchPredictionAnswer hands back a FetchAnswer with status, headers, body and failure.
 * Further tests pin the time-outs, certificate checks, redirect handling, character set decoding
 * and header injection through the key.
 */
#include "service/replicateclient.h"

#include "core/networkclientrelease.h"

#include "fakes/servicetesting.h"
#include "support/recordingdesktop.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QThread>

#include <atomic>
#include <optional>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Passed as the version of each create, and expected verbatim in the request body.
const QString kVersion =
    QStringLiteral("7f686e243a96c7f6f0f481bcef24d688a1369ed3983cea348d1f43b879615766");

class ClientTest : public ::testing::Test {
protected:
    void startService() { service.start(); }

    // Each client gets its own endpoints. Default time-outs are used unless a test needs short
    // ones to finish quickly.
    std::unique_ptr<ReplicateClient> makeClient(Endpoints endpoints, RequestTimeouts timeouts = {})
    {
        return std::make_unique<ReplicateClient>(std::move(endpoints), timeouts);
    }

    // Runs one create to completion and returns its response. If none arrives within WaitFor, it
    // returns an empty response so that later checks fail visibly.
    TReplicateResponse create(ReplicateClient& client,
                              const QString& url = QStringLiteral("https://files.example/talk.mp3"),
                              const QString& key = QStringLiteral("r8_secret"))
    {
        std::optional<TReplicateResponse> result;
        client.CreatePrediction(key, kVersion, url, QStringLiteral("base"), QStringLiteral("vtt"),
                                [&](const TReplicateResponse& response) { result = response; });
        EXPECT_TRUE(WaitFor([&] { return result.has_value(); }));
        return result.value_or(TReplicateResponse{});
    }

    // Uses a fresh client for the fake, for tests that need only one create.
    TReplicateResponse create(const QString& url = QStringLiteral("https://files.example/talk.mp3"))
    {
        auto client = makeClient(EndpointsFor(service));
        return create(*client, url);
    }

    // Returns the text FetchPrediction hands over. The placeholder makes a missing answer easy to
    // recognise in a failure message.
    QString fetch(ReplicateClient& client, const QString& id)
    {
        std::optional<QString> result;
        client.FetchPrediction(QStringLiteral("r8_secret"), id,
                               [&](const QString& answer) { result = answer; });
        EXPECT_TRUE(WaitFor([&] { return result.has_value(); }));
        return result.value_or(QStringLiteral("<no answer>"));
    }

    QString fetch(const QString& id)
    {
        auto client = makeClient(EndpointsFor(service));
        return fetch(*client, id);
    }

    // The transport failure of a fetch, as FetchPredictionAnswer hands it over.
    QString fetchFailure(ReplicateClient& client, const QString& id)
    {
        // Runs a fetch through FetchPredictionAnswer, which exposes the transport failure's
        // message that FetchPrediction hides behind !!!ERROR!!!.
        std::optional<FetchAnswer> result;
        client.FetchPredictionAnswer(QStringLiteral("r8_secret"), id,
                                     [&](const FetchAnswer& answer) { result = answer; });
        EXPECT_TRUE(WaitFor([&] { return result.has_value(); }));
        return result ? result->failure : QString();
    }

    FakePredictionService service;
};

TEST_F(ClientTest, CreateSendsTheExactBodyAndHeaders)
{
    service.scriptCreate({FakePredictionService::starting("p1")});
    startService();
    create();
    // Exactly one request must reach the fake, so the client neither retries nor sends a
    // preflight.
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/predictions");
    EXPECT_EQ(requests[0].header("Authorization"), "Token r8_secret");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // The header lookups by lower-case name must each count one, so the client must not send a
    // header twice.
    EXPECT_EQ(requests[0].headers.count("content-type"), 1u);
    EXPECT_EQ(requests[0].headers.count("authorization"), 1u);
    // Compared byte for byte: members in this order, and a space after each colon and comma.
    EXPECT_EQ(requests[0].body,
              "{\"version\": \"7f686e243a96c7f6f0f481bcef24d688a1369ed3983cea348d1f43b879615766\", "
              "\"input\": {\"audio_path\": \"https://files.example/talk.mp3\", \"model_name\": "
              "\"base\", \"format\": \"vtt\"}}");
}

TEST_F(ClientTest, AnAddressWithJsonSpecialCharactersStillSendsValidJson)
{
    service.scriptCreate({FakePredictionService::starting("p1")});
    startService();
    // One address holding quotes, a backslash, a tab, a newline, the control character 0x01,
    // non-ASCII letters and spaces at both ends.
    const QString url = QStringLiteral("  https://files.example/a \"b\"\\c\td\ne\x01/Grüße.mp3 ");
    create(url);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    QJsonParseError error{};
    const QJsonDocument body =
        QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << requests[0].body;
    // The address arrives as typed: neither trimmed nor changed.
    EXPECT_EQ(body["input"]["audio_path"].toString(), url);
    EXPECT_NE(requests[0].body.find(R"(a \"b\"\\c\td\ne\u0001/Grüße.mp3 ")"), std::string::npos)
        << requests[0].body;
}

TEST(CreatePredictionBody, IsTheFixedTemplateForOrdinaryValues)
{
    // Ordinary values are placed into the template unchanged: the space, ? and & in the address
    // stay as they are, and ü is written as its two UTF-8 bytes.
    EXPECT_EQ(
        CreatePredictionBody(QStringLiteral("v"),
                             QStringLiteral("https://x.example/a b.mp3?q=1&r=ü"),
                             QStringLiteral("base"), QStringLiteral("srt")),
        QByteArray("{\"version\": \"v\", \"input\": {\"audio_path\": \"https://x.example/a "
                   "b.mp3?q=1&r=\xC3\xBC\", \"model_name\": \"base\", \"format\": \"srt\"}}"));
}

// One refused status with how the window reports it. listed is true for the statuses that get
// advice after the code.
struct StatusRow {
    int status;
    CreateRefusal::Focus focus; // the field the user is sent to
    QString message;
    bool listed;
};

// Rows print as their status in gtest output.
void PrintTo(const StatusRow& row, std::ostream* os)
{
    *os << row.status;
}

class CreateStatusTest : public ClientTest, public ::testing::WithParamInterface<StatusRow> {};

TEST_P(CreateStatusTest, ReportsTheRefusalWithItsStatusAndBody)
{
    const StatusRow& row = GetParam();
    FakeAnswer answer =
        FakePredictionService::problem(row.status, "Refused", "Refused for the test");
    // A trailing CRLF is added, so the check below shows that the refusal's body is handed over
    // trimmed.
    answer.body += "\r\n";
    service.scriptCreate({answer});
    startService();
    const TReplicateResponse response = create();

    EXPECT_EQ(response.kind, TReplicateResponse::Kind::Refused);
    EXPECT_EQ(response.httpStatus, row.status);
    // A refusal carries neither status nor id, whatever its body holds.
    EXPECT_TRUE(response.FStatus.isEmpty());
    EXPECT_TRUE(response.FID.isEmpty());
    EXPECT_EQ(response.FResponse, QString::fromStdString(answer.body).trimmed());
    // How the window reports it.
    const CreateRefusal refusal = CreateRefusalFor(row.status);
    EXPECT_EQ(refusal.focus, row.focus);
    EXPECT_EQ(refusal.message, row.message);
    EXPECT_EQ(refusal.listed, row.listed);
}

// 400 and 422 send the user to the audio address, 401 to the key, and 402 to no field. Two \r
// separate the code from the advice. Every other status, even 200, gets only the bare code, with
// listed false.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateStatusTest,
    ::testing::Values(
        StatusRow{400, CreateRefusal::Focus::AudioUrl,
                  QStringLiteral("HTTP response code: 400 (Bad Request)\r\rCheck parameters!"),
                  true},
        StatusRow{401, CreateRefusal::Focus::ApiKey,
                  QStringLiteral("HTTP response code: 401 (Unauthorized)\r\rInvalid API Key!"),
                  true},
        StatusRow{402, CreateRefusal::Focus::None,
                  QStringLiteral(
                      "HTTP response code: 402 (Payment Required)\r\rManage Billing in Replicate!"),
                  true},
        StatusRow{422, CreateRefusal::Focus::AudioUrl,
                  QStringLiteral("HTTP response code: 422 (Unprocessable Content)\r\rCheck URL!"),
                  true},
        StatusRow{200, CreateRefusal::Focus::None, QStringLiteral("HTTP response code: 200"),
                  false},
        StatusRow{404, CreateRefusal::Focus::None, QStringLiteral("HTTP response code: 404"),
                  false},
        StatusRow{429, CreateRefusal::Focus::None, QStringLiteral("HTTP response code: 429"),
                  false},
        StatusRow{500, CreateRefusal::Focus::None, QStringLiteral("HTTP response code: 500"),
                  false},
        StatusRow{503, CreateRefusal::Focus::None, QStringLiteral("HTTP response code: 503"),
                  false}));

TEST_F(ClientTest, A200PredictionIsNotASuccess)
{
    // A prediction answered with 200 rather than 201 is treated as a refusal, and its id is not
    // taken even though the body holds it.
    service.scriptCreate({FakePredictionService::prediction("p1", "starting", 200)});
    startService();
    const TReplicateResponse response = create();
    EXPECT_EQ(response.kind, TReplicateResponse::Kind::Refused);
    EXPECT_EQ(response.httpStatus, 200);
    EXPECT_TRUE(response.FStatus.isEmpty());
    EXPECT_TRUE(response.FID.isEmpty());
    EXPECT_TRUE(response.FResponse.contains(QStringLiteral("\"id\":\"p1\"")));
}

// Builds the body expected for a created answer. The text is decoded from UTF-8, trailing
// characters up to U+0020 are removed, and leading ones are kept.
QString Utf8TrimmedForTest(const std::string& body)
{
    QString text = QString::fromStdString(body);
    while (!text.isEmpty() && text.back().unicode() <= 0x20)
        text.chop(1);
    return text;
}

// One created answer with the status and id that must be read from it.
struct CreatedCase {
    const char* name;
    FakeAnswer answer;
    QString status;
    QString id;
};

void PrintTo(const CreatedCase& c, std::ostream* os)
{
    *os << c.name;
}

class CreatedTest : public ClientTest, public ::testing::WithParamInterface<CreatedCase> {};

TEST_P(CreatedTest, ParsesStatusAndIdentifierWithoutAnyMessage)
{
    const CreatedCase& c = GetParam();
    service.scriptCreate({c.answer});
    startService();
    const TReplicateResponse response = create();
    EXPECT_EQ(response.FStatus, c.status);
    EXPECT_EQ(response.FID, c.id);
    EXPECT_EQ(response.FResponse, Utf8TrimmedForTest(c.answer.body));
    EXPECT_EQ(response.httpStatus, 201);
    // Started needs the status starting and a non-empty id. Any other 201 answer is NotStarted.
    EXPECT_EQ(response.kind, c.status == QLatin1String("starting") && !c.id.isEmpty()
                                 ? TReplicateResponse::Kind::Started
                                 : TReplicateResponse::Kind::NotStarted);
}

// Only ASCII capitals are lowered: Starting becomes starting, while ÄRGER becomes Ärger. A numeric
// id is taken as its text and a null status as empty. Bodies that are not JSON, or not an object,
// give neither status nor id.
INSTANTIATE_TEST_SUITE_P(
    Table, CreatedTest,
    ::testing::Values(
        CreatedCase{"starting", FakePredictionService::starting("hdwst0bb05"), "starting",
                    "hdwst0bb05"},
        CreatedCase{"capitals lowered",
                    FakePredictionService::raw(201, "application/json",
                                               R"({"id":"X1","status":"Starting"})"),
                    "starting", "X1"},
        CreatedCase{
            "non-ASCII capitals kept",
            FakePredictionService::raw(201, "application/json", R"({"id":"x","status":"ÄRGER"})"),
            "Ärger", "x"},
        CreatedCase{"trailing line break trimmed",
                    FakePredictionService::raw(201, "application/json",
                                               "{\"id\":\"a\",\"status\":\"starting\"}\r\n\r\n"),
                    "starting", "a"},
        CreatedCase{"not JSON", FakePredictionService::raw(201, "text/plain", "Created"), "", ""},
        CreatedCase{"html page", FakePredictionService::htmlPage(201, "Created"), "", ""},
        CreatedCase{"JSON but not an object",
                    FakePredictionService::raw(201, "application/json", R"(["starting","p1"])"), "",
                    ""},
        CreatedCase{"no identifier",
                    FakePredictionService::raw(201, "application/json", R"({"status":"starting"})"),
                    "starting", ""},
        CreatedCase{"no status",
                    FakePredictionService::raw(201, "application/json", R"({"id":"p9"})"), "",
                    "p9"},
        CreatedCase{
            "numeric identifier",
            FakePredictionService::raw(201, "application/json", R"({"id":12,"status":null})"), "",
            "12"}));

// Marks the answer to be dropped before it is sent. In the table below, the fake still makes the
// prediction.
FakeAnswer lostAnswer(FakeAnswer answer)
{
    answer.dropBeforeAnswer = true;
    return answer;
}

// Marks the connection to be dropped during the answer.
FakeAnswer cutAnswer(FakeAnswer answer)
{
    answer.dropConnection = true;
    return answer;
}

// A 1500 ms delay, well past the 300 ms response time-out the reach test sets.
FakeAnswer lateAnswer(FakeAnswer answer)
{
    answer.delayMs = 1500;
    return answer;
}

// One create fate with the status and reach the client must report, and how many predictions the
// fake must have made.
struct ReachCase {
    const char* name;
    FakeAnswer answer;
    int httpStatus;             // 0: no answer
    bool mayHaveReachedService; // the prediction may exist although no answer said so
    std::size_t made;           // predictions the fake made
};

void PrintTo(const ReachCase& c, std::ostream* os)
{
    *os << c.name;
}

class CreateReachTest : public ClientTest, public ::testing::WithParamInterface<ReachCase> {};

// Every create reaches the service once at most, whatever happens to its answer, and says
// whether a prediction may exist that no answer told of.
TEST_P(CreateReachTest, IsSentOnceAndSaysWhetherItMayHaveReachedTheService)
{
    const ReachCase& c = GetParam();
    service.scriptCreate({c.answer});
    startService();
    // A 300 ms response time-out turns the late answer into a transport failure within the test's
    // wait.
    auto client = makeClient(EndpointsFor(service), {10000, 300});
    const TReplicateResponse response = create(*client);
    EXPECT_EQ(response.httpStatus, c.httpStatus);
    EXPECT_EQ(response.mayHaveReachedService, c.mayHaveReachedService);
    EXPECT_EQ(service.predictionsMade().size(), c.made);
    std::size_t creates = 0;
    for (const RecordedRequest& request : service.requests())
        creates += request.method == "POST" && request.path == "/v1/predictions";
    EXPECT_EQ(creates, 1u);
    // Every case with no HTTP status must be a transport failure.
    if (c.httpStatus == 0) {
        EXPECT_EQ(response.kind, TReplicateResponse::Kind::Transport);
    }
}

// A lost, cut or late answer gives status 0 and may have reached the service, and the fake did
// make one prediction. The 500 and 502 answers are also reported as may have reached, though the
// fake made none. Only 201 and 422 report false.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateReachTest,
    ::testing::Values(
        ReachCase{"answer lost", lostAnswer(FakePredictionService::starting("p1")), 0, true, 1},
        ReachCase{"answer cut off", cutAnswer(FakePredictionService::starting("p1")), 0, true, 1},
        ReachCase{"answer too late", lateAnswer(FakePredictionService::starting("p1")), 0, true, 1},
        ReachCase{"server error", FakePredictionService::problem(500, "Error", "Internal"), 500,
                  true, 0},
        ReachCase{"gateway page", FakePredictionService::htmlPage(502, "502 Bad Gateway"), 502,
                  true, 0},
        ReachCase{"created", FakePredictionService::starting("p1"), 201, false, 1},
        ReachCase{"refused", FakePredictionService::problem(422, "Invalid", "Bad input"), 422,
                  false, 0}));

TEST_F(ClientTest, ARefusedConnectionIsATransportFailure)
{
    Endpoints endpoints = EndpointsFor(service);
    // Nothing listens on this port, so the connection fails before a byte of the create is sent.
    endpoints.replicateApi =
        QUrl(QStringLiteral("https://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
    auto client = makeClient(endpoints);
    const TReplicateResponse response = create(*client);
    EXPECT_EQ(response.kind, TReplicateResponse::Kind::Transport);
    EXPECT_EQ(response.failure, QStringLiteral("Connection refused"));
    EXPECT_EQ(response.httpStatus, 0);
    EXPECT_TRUE(response.FResponse.isEmpty());
    EXPECT_TRUE(response.FStatus.isEmpty());
    // Nothing reached the service: no prediction can have been made.
    EXPECT_FALSE(response.mayHaveReachedService);
}

TEST_F(ClientTest, TheWholeFetchAnswerIsHandedOverWithoutABox)
{
    // A 429 with its problem body is an answer, not a transport failure, so answered must be true.
    FakeAnswer throttled =
        FakePredictionService::problem(429, "Request was throttled", "Expected in 3 seconds.");
    // Retry-After must come through as its raw header bytes.
    throttled.headers.emplace("Retry-After", "3");
    service.scriptPolls("p1", {throttled});
    startService();
    auto client = makeClient(EndpointsFor(service));
    std::optional<FetchAnswer> answer;
    client->FetchPredictionAnswer("r8_secret", "p1", [&](const FetchAnswer& a) { answer = a; });
    ASSERT_TRUE(WaitFor([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->status, 429);
    EXPECT_EQ(answer->retryAfter, QByteArray("3"));
    // The content type is passed on as the server sent it, checked here by its prefix.
    EXPECT_TRUE(answer->contentType.startsWith("application/problem+json"));
    EXPECT_TRUE(answer->body.contains(QStringLiteral("Expected in 3 seconds.")));

    // A refused connection: the failure's message, and still no box.
    Endpoints closed = EndpointsFor(service);
    closed.replicateApi =
        QUrl(QStringLiteral("https://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
    auto unreachable = makeClient(closed);
    answer.reset();
    unreachable->FetchPredictionAnswer("r8_secret", "p1",
                                       [&](const FetchAnswer& a) { answer = a; });
    ASSERT_TRUE(WaitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->answered);
    EXPECT_EQ(answer->failure, QStringLiteral("Connection refused"));
    // ClassifyFetch treats a refused connection as transient.
    EXPECT_EQ(ClassifyFetch(*answer), FetchVerdict::Transient);
}

// Freeing a network client waits for its network thread; a finished request's client is
// freed on another thread, so that the window never waits for that.
TEST_F(ClientTest, AFinishedRequestsNetworkClientIsFreedAwayFromThisThread)
{
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    startService();
    auto client = makeClient(EndpointsFor(service));
    std::optional<FetchAnswer> answer;
    client->FetchPredictionAnswer("r8_secret", "p1", [&](const FetchAnswer& a) { answer = a; });
    // While the request runs, the client owns a QNetworkAccessManager as a child object.
    auto* manager = client->findChild<QNetworkAccessManager*>();
    ASSERT_NE(manager, nullptr);
    std::atomic<QThread*> freedOn = nullptr;
    // DirectConnection runs the slot on whatever thread destroys the manager, so freedOn records
    // that thread. It is atomic because that thread is not this one.
    QObject::connect(
        manager, &QObject::destroyed, manager, [&freedOn] { freedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    ASSERT_TRUE(WaitFor([&] { return answer.has_value() && freedOn.load() != nullptr; }));
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(freedOn.load(), QThread::currentThread());
    // Once it is freed, the manager is no longer among the client's children.
    EXPECT_EQ(client->findChild<QNetworkAccessManager*>(), nullptr);
}

TEST(NetworkClientRelease, AClientFreedWithItsOwnerFirstIsLeftAlone)
{
    auto owner = std::make_unique<QObject>();
    auto* manager = new QNetworkAccessManager(owner.get());
    bool freed = false;
    QObject::connect(manager, &QObject::destroyed, [&freed] { freed = true; });
    // The release is requested first, then the owner is destroyed, deleting the manager as its
    // child before the event loop runs.
    ReleaseNetworkClient(manager);
    owner.reset(); // before control is back in the event loop
    EXPECT_TRUE(freed);
    // The release that was asked for finds nothing left to free.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

TEST(ClientTls, AnUntrustedCertificateIsRefused)
{
    // SecureUntrusted presents a certificate that the endpoints made by EndpointsFor do not trust.
    FakePredictionService untrusted(FakeHttpServer::Transport::SecureUntrusted);
    untrusted.scriptCreate({FakePredictionService::starting("p1")});
    untrusted.scriptPolls("p1", {FakePredictionService::processing("p1")});
    untrusted.start();
    ReplicateClient client(EndpointsFor(untrusted));

    std::optional<TReplicateResponse> created;
    client.CreatePrediction("k", kVersion, "u", "base", "vtt",
                            [&](const TReplicateResponse& r) { created = r; });
    ASSERT_TRUE(WaitFor([&] { return created.has_value(); }));
    EXPECT_TRUE(created->FStatus.isEmpty());
    EXPECT_EQ(created->kind, TReplicateResponse::Kind::Transport);
    // The transport failure's text names SSL, and is printed if the check fails.
    EXPECT_TRUE(created->failure.contains(QStringLiteral("SSL"))) << created->failure.toStdString();

    std::optional<QString> fetched;
    client.FetchPrediction("k", "p1", [&](const QString& answer) { fetched = answer; });
    ASSERT_TRUE(WaitFor([&] { return fetched.has_value(); }));
    // The fetch on the same client fails the handshake too, and FetchPrediction reports that as
    // !!!ERROR!!!.
    EXPECT_EQ(*fetched, QStringLiteral("!!!ERROR!!!"));
    // The handshake failed before any request was sent.
    EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(ClientTest, ASlowAnswerEndsAtTheResponseTimeOut)
{
    FakeAnswer slow = FakePredictionService::starting("p1");
    slow.delayMs = 1500;
    service.scriptCreate({slow});
    startService();
    // Connection time-out 10000 ms, response time-out 200 ms. The create's answer comes only after
    // 1500 ms.
    auto client = makeClient(EndpointsFor(service), {10000, 200});
    const TReplicateResponse response = create(*client);
    EXPECT_EQ(response.kind, TReplicateResponse::Kind::Transport);
    EXPECT_EQ(response.failure, QStringLiteral("The server 127.0.0.1 did not answer in time."));
    EXPECT_TRUE(response.FStatus.isEmpty());
}

TEST_F(ClientTest, AServerThatNeverCompletesTheConnectionEndsAtTheConnectionTimeOut)
{
    // A socket that listens but never answers: the TLS handshake never completes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system pick a free loopback port, which getsockname reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes TCP connections into the backlog of 4, but nothing ever reads or
    // writes, so the TLS handshake never finishes.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    Endpoints endpoints = EndpointsFor(service);
    endpoints.replicateApi =
        QUrl(QStringLiteral("https://127.0.0.1:%1").arg(ntohs(address.sin_port)));
    // Connection time-out 200 ms, response time-out ten minutes, so only the connection time-out
    // can end the wait.
    auto client = makeClient(endpoints, {200, 600000});
    const QString answer = fetch(*client, QStringLiteral("p1"));
    // A second request to the same silent socket, this time through FetchPredictionAnswer, so that
    // the failure's message can be read.
    const QString failure = fetchFailure(*client, QStringLiteral("p1"));
    ::close(listener);
    EXPECT_EQ(answer, QStringLiteral("!!!ERROR!!!"));
    EXPECT_EQ(failure, QStringLiteral("The connection to 127.0.0.1 timed out."));
}

TEST_F(ClientTest, ADroppedConnectionIsATransportFailure)
{
    FakeAnswer dropped = FakePredictionService::processing("p1");
    dropped.dropConnection = true;
    // The connection is cut while the answer is being sent, which must also give !!!ERROR!!!
    // rather than a partial body.
    service.scriptPolls("p1", {dropped});
    startService();
    EXPECT_EQ(fetch(QStringLiteral("p1")), QStringLiteral("!!!ERROR!!!"));
}

TEST_F(ClientTest, ARedirectDoesNotTakeTheKeyToAnotherHost)
{
    FakePredictionService elsewhere;
    elsewhere.scriptCreate({FakePredictionService::starting("p1")});
    elsewhere.start();
    // A 307 whose Location points at a second running fake that would accept the create.
    FakeAnswer redirect = FakePredictionService::raw(307, "text/plain", "Moved");
    redirect.headers.emplace("Location",
                             elsewhere.baseUrl().toString().toStdString() + "/v1/predictions");
    service.scriptCreate({redirect});
    startService();
    const TReplicateResponse response = create();
    EXPECT_TRUE(elsewhere.requests().empty());
    // The redirect is not followed. The create ends as a transport failure with no id, and the
    // second fake sees nothing.
    EXPECT_EQ(response.kind, TReplicateResponse::Kind::Transport);
    EXPECT_TRUE(response.FID.isEmpty());
}

TEST_F(ClientTest, FetchGetsThePredictionWithTheKey)
{
    FakeAnswer answer = FakePredictionService::processing("p1");
    // Line breaks and spaces around the body must be trimmed from the fetched text.
    answer.body = "\r\n " + answer.body + "\n";
    service.scriptPolls("p1", {answer});
    startService();
    const QString fetched = fetch(QStringLiteral("p1"));
    EXPECT_EQ(fetched, QString::fromStdString(answer.body).trimmed());
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/v1/predictions/p1");
    EXPECT_EQ(requests[0].header("Authorization"), "Token r8_secret");
    // A GET sends no Content-Type.
    EXPECT_EQ(requests[0].header("Content-Type"), "");
}

TEST_F(ClientTest, FetchHandsBackErrorBodiesWithoutAMessage)
{
    service.scriptPolls("throttled",
                        {FakePredictionService::problem(429, "Request was throttled",
                                                        "Expected available in 1 second.")});
    startService();
    // An id with no script gets the fake's not-found body. Bodies of non-200 answers are handed
    // back as text, like any other.
    EXPECT_EQ(fetch(QStringLiteral("unknown")), QStringLiteral("{\"detail\":\"Not found.\"}"));
    EXPECT_TRUE(
        fetch(QStringLiteral("throttled")).contains(QStringLiteral("Request was throttled")));
}

TEST_F(ClientTest, AnswersAreDecodedByTheirDeclaredCharacterSet)
{
    // Each id returns the same word in a different character set, and each fetch must decode it to
    // Ärger, or to its start.
    service.scriptPolls(
        "latin1", {FakePredictionService::raw(200, "text/plain; charset=ISO-8859-1", "\xC4rger")});
    service.scriptPolls("quoted", {FakePredictionService::raw(200, "text/plain; charset=\"utf-8\"",
                                                              "\xC3\x84rger")});
    // With no charset, UTF-8 is assumed.
    service.scriptPolls("none", {FakePredictionService::raw(200, "text/plain", "\xC3\x84rger")});
    // Four bytes of UTF-16LE: Ä then r, two bytes each.
    service.scriptPolls("utf16", {FakePredictionService::raw(200, "text/plain;charset=UTF-16LE",
                                                             std::string("\xC4\x00r\x00", 4))});
    // Answers of a megabyte and more are decoded on a worker thread, the same way.
    const int copies = 300000;
    // 300000 copies make 1.5 MB in Latin-1 and 1.8 MB in UTF-8, both past the size that moves
    // decoding to a worker thread.
    std::string latin1;
    std::string utf8;
    for (int i = 0; i < copies; ++i) {
        latin1 += "\xC4rger";
        utf8 += "\xC3\x84rger";
    }
    service.scriptPolls("large latin1", {FakePredictionService::raw(
                                            200, "text/plain; charset=ISO-8859-1", latin1)});
    // application/json without a charset is decoded as UTF-8.
    service.scriptPolls("large", {FakePredictionService::raw(200, "application/json", utf8)});
    startService();
    EXPECT_EQ(fetch(QStringLiteral("latin1")), QStringLiteral("Ärger"));
    EXPECT_EQ(fetch(QStringLiteral("quoted")), QStringLiteral("Ärger"));
    EXPECT_EQ(fetch(QStringLiteral("none")), QStringLiteral("Ärger"));
    EXPECT_EQ(fetch(QStringLiteral("utf16")), QStringLiteral("Är"));
    EXPECT_EQ(fetch(QStringLiteral("large latin1")), QStringLiteral("Ärger").repeated(copies));
    EXPECT_EQ(fetch(QStringLiteral("large")), QStringLiteral("Ärger").repeated(copies));
}

TEST_F(ClientTest, AKeyCannotAddHeaders)
{
    service.scriptCreate({FakePredictionService::starting("p1")});
    startService();
    auto client = makeClient(EndpointsFor(service));
    // The key contains CR LF and a header line. The client removes the CR and LF, so the rest
    // stays inside Authorization and no extra header is sent.
    create(*client, QStringLiteral("u"), QStringLiteral("r8_a\r\nX-Injected: 1"));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("X-Injected"), "");
    EXPECT_EQ(requests[0].header("Authorization"), "Token r8_aX-Injected: 1");
}

struct JsonStringCase {
    const char* json;
    bool found;
    QString text;
};

class TryGetJsonStringTest : public ::testing::TestWithParam<JsonStringCase> {};

TEST_P(TryGetJsonStringTest, ConvertsTheMember)
{
    const JsonStringCase& c = GetParam();
    const QJsonObject object = QJsonDocument::fromJson(c.json).object();
    // Starts as stale to show that the output is overwritten, with empty text, even when the
    // member is not found.
    QString text = QStringLiteral("stale");
    EXPECT_EQ(TryGetJsonString(object, QStringLiteral("status"), text), c.found) << c.json;
    EXPECT_EQ(text, c.text) << c.json;
}

// Strings come back unescaped, numbers as their text with 1.25 kept, and booleans as true or
// false. Null, objects, arrays, a name differing only in case, and a missing member all give
// false.
INSTANTIATE_TEST_SUITE_P(
    Table, TryGetJsonStringTest,
    ::testing::Values(JsonStringCase{R"({"status":"succeeded"})", true, "succeeded"},
                      JsonStringCase{R"({"status":"a\"b\nc\u00e9"})", true, "a\"b\nc\u00e9"},
                      JsonStringCase{R"({"status":""})", true, ""},
                      JsonStringCase{R"({"status":429})", true, "429"},
                      JsonStringCase{R"({"status":1.25})", true, "1.25"},
                      JsonStringCase{R"({"status":true})", true, "true"},
                      JsonStringCase{R"({"status":null})", false, ""},
                      JsonStringCase{R"({"status":{"a":1}})", false, ""},
                      JsonStringCase{R"({"status":[1]})", false, ""},
                      JsonStringCase{R"({"Status":"x"})", false, ""},
                      JsonStringCase{R"({})", false, ""}));

} // namespace

namespace {

// Uses a bare FakeHttpServer with one list handler, so the single recorded request can only be the
// client's.
TEST(ClientList, AsksForThePredictionsCreatedAfterTheTimeWithTheKey)
{
    FakeHttpServer server(FakeHttpServer::Transport::Secure);
    server.on("GET", "/v1/predictions", [](const httplib::Request&, httplib::Response& response) {
        response.status = 200;
        // An empty page. The client hands it back as it arrived, without reading it.
        response.set_content(R"({"next":null,"results":[]})", "application/json");
    });
    server.start();
    // The built-in endpoints, with only the API address and the extra test CA certificates
    // replaced so that TLS to the local server succeeds.
    Endpoints endpoints = Endpoints::compiledIn();
    endpoints.replicateApi = server.baseUrl();
    endpoints.extraCaCertificates = FakeHttpServer::testCaCertificates();
    ReplicateClient client(endpoints);

    std::optional<FetchAnswer> answer;
    // 09:30 in UTC must reach the query as created_after written with milliseconds and Z.
    client.ListPredictions(QStringLiteral("r8_secret"),
                           QDateTime(QDate(2026, 12, 10), QTime(9, 30), Qt::UTC),
                           [&](const FetchAnswer& a) { answer = a; });
    ASSERT_TRUE(WaitFor([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, QStringLiteral(R"({"next":null,"results":[]})"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/predictions");
    EXPECT_EQ(requests[0].query, "created_after=2026-12-10T09:30:00.000Z");
    EXPECT_EQ(requests[0].header("Authorization"), "Token r8_secret");
}

} // namespace
