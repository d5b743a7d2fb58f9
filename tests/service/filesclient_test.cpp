/*
 * Checks FilesClient's uploads, deletes and prediction cancels against a FakePredictionService
 * running on the local machine, comparing what the client reports with what the service recorded
 * and stored. Each test scripts the service's answers if it needs to, starts it, then calls the
 * client's asynchronous methods and turns the Qt event loop through RunUntil until a completion
 * has filled an optional. The FilesClientTest fixture owns a temporary folder for the source files
 * and the service, and its upload helpers also check that a completion runs no more than once. In
 * every test the scripting calls come before start(). The free helpers UploadFileName and
 * UploadContentType are checked on their own.
 */
#include "service/filesclient.h"

#include "fakes/servicetesting.h"
#include "support/recordingdesktop.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs the event loop until the condition holds; false after ten seconds without it. A
// plain event loop, not a wait with pauses: the upload's data reaches Qt's network thread
// through the loop, so pauses would slow it to a crawl.
template <typename Condition> bool RunUntil(Condition condition)
{
    // Loop and timers are local, so each call starts fresh and nothing fires once the function has
    // returned.
    QEventLoop loop;
    QTimer check;
    // The condition is re-read every 2 ms from inside the loop; a completion that sets it is
    // noticed on the next tick.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // A deadline of 10000 ms ends the loop even if the condition never holds, so a lost completion
    // fails the test instead of hanging it.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    check.start(2);
    // When the condition already holds, the loop is not entered at all.
    if (!condition())
        loop.exec();
    // Read again after the loop, so the result says whether the condition holds, not which timer
    // ended the loop.
    return condition();
}

// Passed to every client call; the tests expect it back in the Authorization header after "Token
// ".
const QString kKey = QStringLiteral("r8_secret");

// Bytes that look like multipart syntax, so a reader that trusts the content would trip.
QByteArray awkwardBytes()
{
    // The length is given because the literal holds NUL bytes, and a QByteArray built from a plain
    // char pointer would stop at the first one.
    QByteArray bytes("ID3\x04\x00\x00", 6);
    // Line breaks and leading dashes inside the content look like part delimiters to a reader that
    // scans the body.
    bytes += "\r\n--not-the-boundary\r\n\r\n--";
    // Every byte value once, NUL, CR, LF and bytes that are not valid UTF-8 included, so the
    // content must travel as raw bytes; with the 6 and 26 bytes before it the whole is 288 bytes.
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

// Each test gets a new temporary folder and a new service; the service is only listening once a
// test calls start().
class FilesClientTest : public ::testing::Test {
protected:
    // Without the folder no file can be written, so the test stops here.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // The QFile closes when it leaves scope on return, so the bytes are on disk before the caller
    // uses the path; a failed open is only an EXPECT, and the upload then reports the unreadable
    // file.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A file of that size whose content is a repeating pattern; written in pieces.
    QString writeLargeFile(const QString& name, qint64 size)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // One mebibyte of bytes i*7 cut to char, a pattern that repeats every 256 bytes;
        // Uninitialized because every byte is set in the loop.
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < piece.size(); ++i)
            piece[i] = char(i * 7);
        // The last write is shortened by qMin: 6 MiB + 17 is six whole pieces and then 17 bytes,
        // and 5000 bytes is one write of 5000.
        for (qint64 left = size; left > 0; left -= piece.size())
            file.write(piece.constData(), qMin<qint64>(left, piece.size()));
        return path;
    }

    // Starts the upload and waits for its completion; on time-out it returns a default
    // UploadOutcome, so the caller's check of kind fails instead of reading an empty optional.
    UploadOutcome upload(FilesClient& client, const QString& path,
                         FilesClient::Progress progress = {})
    {
        std::optional<UploadOutcome> result;
        // The completion captures result by reference, which outlives it only while RunUntil is
        // turning the loop here.
        client.UploadFile(kKey, path, progress, [&](const UploadOutcome& o) {
            EXPECT_FALSE(result.has_value()) << "the completion ran twice";
            result = o;
        });
        EXPECT_TRUE(RunUntil([&] { return result.has_value(); }));
        return result.value_or(UploadOutcome{});
    }

    // Builds a client for this one upload with the given timeouts; the silence tests pass a short
    // second value such as 300 or 200.
    UploadOutcome upload(const QString& path, RequestTimeouts timeouts = {})
    {
        FilesClient client(EndpointsFor(service), timeouts);
        return upload(client, path);
    }

    // Returns false when the completion never arrives, the same as a delete that failed.
    bool deleteFile(FilesClient& client, const QString& id)
    {
        std::optional<bool> result;
        client.DeleteFile(kKey, id, [&](bool gone) { result = gone; });
        EXPECT_TRUE(RunUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    }

    // Counts only POST requests to /v1/files, so cancels, polls and deletes are left out; each
    // comparison adds 0 or 1.
    std::size_t uploadRequests() const
    {
        std::size_t count = 0;
        for (const RecordedRequest& request : service.requests())
            count += request.method == "POST" && request.path == "/v1/files";
        return count;
    }

    // Removed with every file in it when the fixture is destroyed.
    QTemporaryDir folder;
    FakePredictionService service;
};

// The name holds an accented letter, double quotes and a backslash, and the content holds
// delimiter-like bytes, so both the header and the body are checked for exact escaping and
// framing.
TEST_F(FilesClientTest, SendsTheFileAsOneMultipartPartWithItsNameAndType)
{
    service.start();
    const QByteArray bytes = awkwardBytes();
    const QString path = writeFile(QStringLiteral("Café \"interview\" notes\\1.mp3"), bytes);
    QList<QPair<qint64, qint64>> steps;
    FilesClient client(EndpointsFor(service));
    const UploadOutcome outcome = upload(client, path, [&](qint64 sent, qint64 total) {
        steps.append({sent, total});
    });

    // Status and the service's upload error are printed, so a failure shows why the upload was not
    // accepted.
    ASSERT_EQ(outcome.kind, UploadOutcome::Kind::Uploaded)
        << outcome.status << " " << service.lastUploadError();
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/files");
    EXPECT_EQ(request.header("Authorization"), "Token r8_secret");
    const std::string type = request.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    // rfind with position 0 is a prefix test: it finds the prefix only at the start.
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    const std::string boundary = type.substr(prefix.size());
    // At least 20 characters and none of quote, semicolon, space, CR or LF, so the boundary can
    // stand unquoted after "boundary=".
    EXPECT_GE(boundary.size(), 20u);
    EXPECT_EQ(boundary.find_first_of("\"; \r\n"), std::string::npos);

    // Exactly one part named "content": quotes become %22 and the backslash %5C while é stays as
    // it is, the type comes from the extension, and the closing boundary ends with "--" and CRLF.
    const std::string expected = "--" + boundary +
                                 "\r\n"
                                 "Content-Disposition: form-data; name=\"content\"; "
                                 "filename=\"Café %22interview%22 notes%5C1.mp3\"\r\n"
                                 "Content-Type: audio/mpeg\r\n"
                                 "\r\n" +
                                 bytes.toStdString() + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(request.body, expected);
    // Content-Length equals the whole body, so the client knew the size before sending.
    EXPECT_EQ(request.header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(service.lastUploadError(), "");

    const auto files = service.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "Café %22interview%22 notes%5C1.mp3");
    EXPECT_EQ(files[0].contentType, "audio/mpeg");
    EXPECT_EQ(files[0].content, bytes.toStdString());
    // The outcome's id matches the stored file, and its url is the service's base url with
    // "/v1/files/" and that id.
    EXPECT_EQ(outcome.fileId.toStdString(), files[0].id);
    EXPECT_EQ(outcome.url,
              service.baseUrl().toString() + QStringLiteral("/v1/files/") + outcome.fileId);
    EXPECT_EQ(outcome.status, 201);
    // fileSize is the file's own size, 288 bytes, not the size of the request body.
    EXPECT_EQ(outcome.fileSize, bytes.size());

    // Progress rises to the whole request body.
    ASSERT_FALSE(steps.isEmpty());
    for (int i = 1; i < steps.size(); ++i)
        EXPECT_LE(steps[i - 1].first, steps[i].first);
    EXPECT_EQ(steps.last().first, qint64(expected.size()));
    EXPECT_EQ(steps.last().second, qint64(expected.size()));
}

TEST_F(FilesClientTest, AnEmptyFileIsSentAsAnEmptyPart)
{
    service.start();
    // A zero-byte file still yields a part, whose type comes from the .wav extension.
    const UploadOutcome outcome = upload(writeFile(QStringLiteral("silence.wav"), {}));
    ASSERT_EQ(outcome.kind, UploadOutcome::Kind::Uploaded) << service.lastUploadError();
    ASSERT_EQ(service.files().size(), 1u);
    EXPECT_EQ(service.files()[0].size, 0u);
    EXPECT_EQ(service.files()[0].contentType, "audio/wav");
}

TEST_F(FilesClientTest, AFileOfSeveralMegabytesArrivesWhole)
{
    service.start();
    // The extra 17 bytes make the size no multiple of the 1 MiB piece, so the last short write is
    // covered too.
    const qint64 size = 6 * 1024 * 1024 + 17;
    const QString path = writeLargeFile(QStringLiteral("lecture.mp4"), size);
    const UploadOutcome outcome = upload(path);
    ASSERT_EQ(outcome.kind, UploadOutcome::Kind::Uploaded) << service.lastUploadError();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto files = service.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size, std::uint64_t(size));
    // EXPECT_TRUE on == rather than EXPECT_EQ, so a mismatch does not print megabytes of content.
    EXPECT_TRUE(files[0].content == file.readAll().toStdString());
    EXPECT_EQ(files[0].contentType, "video/mp4");
}

struct NameCase {
    const char* label;
    QString fileName;
    QByteArray expected; // empty: only the limits are checked
};

class UploadFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(UploadFileNameTest, StaysQuotableUtf8WithinTheLimit)
{
    const NameCase& c = GetParam();
    // The folder prefix checks that only the base name goes into the upload name.
    const QByteArray name = UploadFileName(QStringLiteral("/some/folder/") + c.fileName);
    if (!c.expected.isEmpty()) {
        EXPECT_EQ(name, c.expected);
    }
    // 255 bytes at most, and never empty.
    EXPECT_LE(name.size(), 255);
    EXPECT_FALSE(name.isEmpty());
    // Cut on a character boundary: the bytes read back as UTF-8 without loss.
    EXPECT_EQ(QString::fromUtf8(name).toUtf8(), name);
    EXPECT_FALSE(QString::fromUtf8(name).contains(QChar::ReplacementCharacter));
    // None of the bytes that would end or break a quoted filename may remain.
    for (const char c : name)
        EXPECT_TRUE(c != '"' && c != '\r' && c != '\n' && c != '\\' && c != '\0');
}

// Worked limits: 200 é of two bytes each keep 125 (250 bytes) plus ".flac" for 255; 62 four-byte
// characters are 248 bytes plus ".ogg" for 252, and a 63rd would pass 255; 83 escapes of three
// bytes are 249 plus ".mp4" for 253, so the 84th quote and the x are dropped; an extension too
// long to keep is cut like the rest, "a." plus 253 b.
INSTANTIATE_TEST_SUITE_P(
    Names, UploadFileNameTest,
    ::testing::Values(
        NameCase{"plain", QStringLiteral("talk.mp3"), "talk.mp3"},
        NameCase{"spaces and accents", QStringLiteral("Café interview.mp3"),
                 "Caf\xc3\xa9 interview.mp3"},
        NameCase{"line breaks and tab", QStringLiteral("a\r\nb\tc.wav"), "a%0D%0Ab%09c.wav"},
        NameCase{"long accented name keeps its extension",
                 QString(200, QChar(0xe9)) + QStringLiteral(".flac"),
                 QString(125, QChar(0xe9)).toUtf8() + ".flac"},
        NameCase{"cut never splits a four-byte character",
                 QString::fromUcs4(std::u32string(100, U'\U0001F3A4').c_str(), 100) +
                     QStringLiteral(".ogg"),
                 QString::fromUcs4(std::u32string(62, U'\U0001F3A4').c_str(), 62).toUtf8() +
                     ".ogg"},
        NameCase{"cut never splits an escape",
                 QString(84, QLatin1Char('"')) + QStringLiteral("x.mp3"),
                 QByteArray("%22").repeated(83) + ".mp3"},
        NameCase{"long extension is cut with the rest",
                 QStringLiteral("a.") + QString(300, QLatin1Char('b')),
                 "a." + QByteArray(253, 'b')}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the label becomes "_".
        std::string name = info.param.label;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The extension is matched in any case; an unknown or missing extension gives
// application/octet-stream.
TEST(UploadContentType, FollowsTheExtensionInAnyCase)
{
    const QList<QPair<QString, QByteArray>> cases = {
        {QStringLiteral("a.mp3"), "audio/mpeg"},
        {QStringLiteral("A.MP3"), "audio/mpeg"},
        {QStringLiteral("a.wav"), "audio/wav"},
        {QStringLiteral("a.mp4"), "video/mp4"},
        {QStringLiteral("a.mkv"), "video/x-matroska"},
        {QStringLiteral("a.ogg"), "audio/ogg"},
        {QStringLiteral("a.txt"), "application/octet-stream"},
        {QStringLiteral("noextension"), "application/octet-stream"},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(UploadContentType(path), type) << path.toStdString();
}

// The expected detail is empty when the answer has no string "detail" the client can read.
struct RefusalCase {
    const char* label;
    FakeAnswer answer;
    int status;
    QString detail;
};

// Builds on the fixture, so every status case gets its own folder and service.
class UploadRefusalTest : public FilesClientTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UploadRefusalTest, ReportsTheStatusAndTheServiceDetail)
{
    // One scripted answer, used by the first upload.
    service.scriptUploads({GetParam().answer});
    service.start();
    const UploadOutcome outcome = upload(writeFile(QStringLiteral("talk.mp3"), "ID3"));
    EXPECT_EQ(outcome.kind, UploadOutcome::Kind::Refused);
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.status, GetParam().status);
    EXPECT_EQ(outcome.detail, GetParam().detail);
    EXPECT_TRUE(outcome.fileId.isEmpty());
    EXPECT_TRUE(outcome.url.isEmpty());
    // A refused upload leaves nothing stored and gives no id or url.
    EXPECT_EQ(service.storedFileCount(), 0u);
}

// Besides JSON problems, an HTML page and a detail that is an object give an empty detail, and a
// 200 success is refused too, since only 201 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Statuses, UploadRefusalTest,
    ::testing::Values(
        RefusalCase{"unauthorized",
                    FakePredictionService::problem(401, "Unauthenticated",
                                                   "You did not pass a valid authentication token"),
                    401, QStringLiteral("You did not pass a valid authentication token")},
        RefusalCase{"payment",
                    FakePredictionService::problem(402, "Payment Required", "Add billing."), 402,
                    QStringLiteral("Add billing.")},
        RefusalCase{"unprocessable",
                    FakePredictionService::problem(422, "Invalid", "filename: too long"), 422,
                    QStringLiteral("filename: too long")},
        RefusalCase{"throttled",
                    FakePredictionService::problem(429, "Throttled", "Request was throttled."), 429,
                    QStringLiteral("Request was throttled.")},
        RefusalCase{"server error", FakePredictionService::problem(500, "Error", "Ünexpected."),
                    500, QStringLiteral("Ünexpected.")},
        RefusalCase{"html page", FakePredictionService::htmlPage(502, "502 Bad Gateway"), 502, {}},
        RefusalCase{"detail not a string",
                    FakePredictionService::raw(503, "application/json", R"({"detail":{"a":1}})"),
                    503,
                    {}},
        RefusalCase{"success other than created",
                    FakePredictionService::raw(200, "application/json", R"({"id":"x"})"),
                    200,
                    {}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        std::string name = info.param.label;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(FilesClientTest, TooLargeForTheServiceGivesItsDetail)
{
    // A 1000-byte limit against a 5000-byte file: the service answers 413, and the client passes
    // on the service's own detail text.
    service.setUploadLimit(1000);
    service.start();
    const UploadOutcome outcome = upload(writeLargeFile(QStringLiteral("long.wav"), 5000));
    EXPECT_EQ(outcome.kind, UploadOutcome::Kind::Refused);
    EXPECT_EQ(outcome.status, 413);
    EXPECT_EQ(outcome.detail, QStringLiteral("Files must be less than 100MB in size"));
    EXPECT_EQ(service.storedFileCount(), 0u);
}

TEST_F(FilesClientTest, ACreatedAnswerWithoutAFileObjectIsABadAnswer)
{
    // Scripted answers are used in order, one per upload: a 201 whose JSON lacks the file's
    // fields, then a 201 HTML page.
    service.scriptUploads({FakePredictionService::raw(201, "application/json", R"({"id":"f1"})"),
                           FakePredictionService::raw(201, "text/html", "<html></html>")});
    service.start();
    const QString path = writeFile(QStringLiteral("talk.mp3"), "ID3");
    EXPECT_EQ(upload(path).kind, UploadOutcome::Kind::BadAnswer);
    EXPECT_EQ(upload(path).kind, UploadOutcome::Kind::BadAnswer);
}

TEST_F(FilesClientTest, LargerThanTheServiceTakesIsRefusedBeforeAnyByteIsSent)
{
    service.start();
    const QString path = folder.filePath(QStringLiteral("huge.mp4"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over kMaxUploadBytes, made by resize so no data is written; the client refuses it
    // from the size alone.
    ASSERT_TRUE(file.resize(kMaxUploadBytes + 1)); // sparse: nothing is written
    file.close();

    FilesClient client(EndpointsFor(service));
    bool ran = false;
    std::optional<UploadOutcome> outcome;
    client.UploadFile(kKey, path, {}, [&](const UploadOutcome& o) {
        ran = true;
        outcome = o;
    });
    // The completion must not run inside UploadFile; it is delivered later through the event loop.
    EXPECT_FALSE(ran) << "the completion ran inside the call";
    ASSERT_TRUE(RunUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, UploadOutcome::Kind::TooLarge);
    EXPECT_EQ(outcome->fileSize, kMaxUploadBytes + 1);
    EXPECT_FALSE(client.uploading());
    // A short wait gives any stray request time to reach the service before the check that none
    // arrived.
    QTest::qWait(50);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(FilesClientTest, AMissingFileOrAFolderIsRefusedWithoutARequest)
{
    service.start();
    // A missing file and a folder both end as Unreadable, with the path named in the failure text,
    // and no request is made.
    for (const QString& path : {folder.filePath(QStringLiteral("gone.mp3")), folder.path()}) {
        const UploadOutcome outcome = upload(path);
        EXPECT_EQ(outcome.kind, UploadOutcome::Kind::Unreadable) << path.toStdString();
        EXPECT_TRUE(outcome.failure.contains(path)) << outcome.failure.toStdString();
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(FilesClientTest, TransportFailuresAreReportedWithTheirMessage)
{
    service.start();
    const QString path = writeFile(QStringLiteral("talk.mp3"), "ID3");

    // Same endpoints, but the API address points at a port where nothing listens, so the
    // connection is refused before anything could reach the service.
    Endpoints refused = EndpointsFor(service);
    refused.replicateApi =
        QUrl(QStringLiteral("https://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
    FilesClient refusedClient(refused);
    const UploadOutcome noServer = upload(refusedClient, path);
    EXPECT_EQ(noServer.kind, UploadOutcome::Kind::Transport);
    EXPECT_FALSE(noServer.answered);
    EXPECT_EQ(noServer.failure, QStringLiteral("Connection refused"));
    EXPECT_FALSE(noServer.mayHaveReachedService);

    // A TLS server whose certificate the client does not accept; the handshake fails before any
    // request is recorded.
    FakePredictionService untrusted(FakeHttpServer::Transport::SecureUntrusted);
    untrusted.start();
    FilesClient untrustedClient(EndpointsFor(untrusted));
    const UploadOutcome tls = upload(untrustedClient, path);
    EXPECT_EQ(tls.kind, UploadOutcome::Kind::Transport);
    EXPECT_TRUE(tls.failure.contains(QStringLiteral("SSL"))) << tls.failure.toStdString();
    EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(FilesClientTest, AConnectionDroppedHalfWayIsATransportFailure)
{
    // The service drops the connection while the body is still arriving.
    FakeAnswer drop;
    drop.dropDuringUpload = true;
    service.scriptUploads({drop});
    service.start();
    const UploadOutcome outcome =
        upload(writeLargeFile(QStringLiteral("lecture.mp4"), 8 * 1024 * 1024));
    EXPECT_EQ(outcome.kind, UploadOutcome::Kind::Transport);
    EXPECT_FALSE(outcome.failure.isEmpty());
    // Sent once: the HTTP layer does not send it again by itself. The fake records the
    // upload once its handler is done, which may be just after the client gave up.
    ASSERT_TRUE(RunUntil([&] { return uploadRequests() >= 1; }));
    // Exactly one upload request, and nothing stored.
    EXPECT_EQ(uploadRequests(), 1u);
    EXPECT_EQ(service.storedFileCount(), 0u);
}

TEST_F(FilesClientTest, AnUploadWhoseAnswerIsLostIsSentOnceAndMayHaveBeenStored)
{
    // The service stores the file and then closes without answering, so the client cannot know the
    // result; mayHaveReachedService is set and the stored count is 1.
    FakeAnswer lost;
    lost.dropBeforeAnswer = true;
    service.scriptUploads({lost});
    service.start();
    const UploadOutcome outcome =
        upload(writeLargeFile(QStringLiteral("lecture.mp4"), 2 * 1024 * 1024));
    EXPECT_EQ(outcome.kind, UploadOutcome::Kind::Transport);
    EXPECT_FALSE(outcome.answered);
    EXPECT_TRUE(outcome.mayHaveReachedService);
    ASSERT_TRUE(RunUntil([&] { return uploadRequests() >= 1; }));
    EXPECT_EQ(uploadRequests(), 1u);
    EXPECT_EQ(service.storedFileCount(), 1u);
}

TEST_F(FilesClientTest, AServiceThatStopsReadingEndsAtTheSilenceTimeOut)
{
    // The service stops reading for 1500 ms while the second timeout is 300 ms, so the silence
    // limit ends the upload first.
    FakeAnswer stall;
    stall.stallDuringUploadMs = 1500;
    service.scriptUploads({stall});
    service.start();
    const UploadOutcome outcome =
        upload(writeLargeFile(QStringLiteral("lecture.mp4"), 32 * 1024 * 1024), {10000, 300});
    EXPECT_EQ(outcome.kind, UploadOutcome::Kind::Transport);
    EXPECT_EQ(outcome.failure, QStringLiteral("The server 127.0.0.1 did not answer in time."));
}

TEST_F(FilesClientTest, ASlowAnswerAfterTheUploadEndsAtTheSilenceTimeOut)
{
    // The answer comes 1500 ms after the upload against a 200 ms silence limit, so the client
    // gives up before the 500 arrives.
    FakeAnswer slow = FakePredictionService::problem(500, "Error", "late");
    slow.delayMs = 1500;
    service.scriptUploads({slow});
    service.start();
    const UploadOutcome outcome = upload(writeFile(QStringLiteral("a.mp3"), "ID3"), {10000, 200});
    EXPECT_EQ(outcome.kind, UploadOutcome::Kind::Transport);
    EXPECT_EQ(outcome.failure, QStringLiteral("The server 127.0.0.1 did not answer in time."));
}

// Aborts from inside the progress callback and checks that the completion runs once, later, with
// Aborted.
TEST_F(FilesClientTest, AbortEndsTheUploadOnceAndNothingIsStored)
{
    FakeAnswer stall;
    stall.stallDuringUploadMs = 800;
    service.scriptUploads({stall});
    service.start();
    const QString path = writeLargeFile(QStringLiteral("lecture.mp4"), 32 * 1024 * 1024);
    FilesClient client(EndpointsFor(service));
    int completions = 0;
    bool insideAbort = false;
    bool ranInsideAbort = false;
    std::optional<UploadOutcome> outcome;
    client.UploadFile(
        kKey, path,
        [&](qint64 sent, qint64 total) {
            // Fires only in the middle of the body and while uploading; after the first abort
            // uploading() is false, so later progress calls do nothing.
            if (sent > 0 && sent < total && client.uploading()) {
                insideAbort = true;
                client.abortUpload();
                client.abortUpload(); // twice is harmless
                insideAbort = false;
            }
        },
        [&](const UploadOutcome& o) {
            ++completions;
            ranInsideAbort = ranInsideAbort || insideAbort;
            outcome = o;
        });
    // The upload is under way as soon as UploadFile returns.
    EXPECT_TRUE(client.uploading());
    ASSERT_TRUE(RunUntil([&] { return outcome.has_value(); }));
    // A short wait after the first completion would catch a second one.
    QTest::qWait(50);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(ranInsideAbort);
    EXPECT_EQ(outcome->kind, UploadOutcome::Kind::Aborted);
    EXPECT_FALSE(client.uploading());
    EXPECT_EQ(service.storedFileCount(), 0u);
}

// Both requests are still waiting when the client is destroyed: the answer is delayed by 300 ms
// and the wait of 500 ms outlasts it, so any completion that ran would set ran.
TEST_F(FilesClientTest, NoCompletionRunsAfterTheClientIsGone)
{
    FakeAnswer slow = FakePredictionService::problem(500, "Error", "late");
    slow.delayMs = 300;
    service.scriptUploads({slow});
    service.start();
    bool ran = false;
    {
        FilesClient client(EndpointsFor(service));
        client.UploadFile(kKey, writeFile(QStringLiteral("a.mp3"), "ID3"), {},
                          [&](const UploadOutcome&) { ran = true; });
        client.CancelPrediction(kKey, QStringLiteral("p1"),
                                [&](const FilesOutcome&) { ran = true; });
        // Gives the requests time to go out before the client is destroyed.
        QTest::qWait(20);
    }
    QTest::qWait(500);
    EXPECT_FALSE(ran);
}

TEST_F(FilesClientTest, ADeletedFileIsGoneAndDeletingAgainFindsItGone)
{
    service.start();
    FilesClient client(EndpointsFor(service));
    const UploadOutcome outcome = upload(client, writeFile(QStringLiteral("a.mp3"), "ID3"));
    ASSERT_EQ(outcome.kind, UploadOutcome::Kind::Uploaded);
    ASSERT_EQ(service.storedFileCount(), 1u);

    // The first delete removes the stored file, and the request carries the id in its path and the
    // key in its header.
    EXPECT_TRUE(deleteFile(client, outcome.fileId));
    EXPECT_EQ(service.storedFileCount(), 0u);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "DELETE");
    EXPECT_EQ(requests[1].path, "/v1/files/" + outcome.fileId.toStdString());
    EXPECT_EQ(requests[1].header("Authorization"), "Token r8_secret");

    // The service answers 404 now; the file is no less gone.
    EXPECT_TRUE(deleteFile(client, outcome.fileId));
    EXPECT_EQ(service.requests().size(), 3u);
}

// A delete that never reaches the service reports false.
TEST_F(FilesClientTest, ADeleteThatDoesNotReachTheServiceFails)
{
    service.start();
    Endpoints refused = EndpointsFor(service);
    refused.replicateApi =
        QUrl(QStringLiteral("https://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
    FilesClient client(refused);
    EXPECT_FALSE(deleteFile(client, QStringLiteral("file1")));
}

// Ids with a path step, a query, an encoded slash, or nothing at all are checked before sending:
// delete reports false, and cancel sets unsafeId with no answer and a failure text.
TEST_F(FilesClientTest, AnIdentifierThatCouldLeadTheRequestElsewhereIsNeverSent)
{
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    service.start();
    FilesClient client(EndpointsFor(service));
    for (const QString& id : {QStringLiteral("../predictions/p1?x=1"), QStringLiteral("p1/.."),
                              QStringLiteral("p1%2F"), QString()}) {
        EXPECT_FALSE(deleteFile(client, id)) << id.toStdString();

        std::optional<FilesOutcome> canceled;
        client.CancelPrediction(kKey, id, [&](const FilesOutcome& o) { canceled = o; });
        ASSERT_TRUE(RunUntil([&] { return canceled.has_value(); }));
        EXPECT_TRUE(canceled->unsafeId) << id.toStdString();
        EXPECT_FALSE(canceled->answered);
        EXPECT_FALSE(canceled->failure.isEmpty());
    }
    // A safe one goes out, and is the only request the fake saw.
    EXPECT_TRUE(deleteFile(client, QStringLiteral("file_1-A")));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].path, "/v1/files/file_1-A");
}

// Cancel is a POST with an empty body to the prediction's cancel path; after it, polling the same
// prediction through ReplicateClient gives "canceled".
TEST_F(FilesClientTest, CancelAsksTheServiceAndItsPredictionIsCanceledAfterwards)
{
    service.scriptPolls("p1", {FakePredictionService::processing("p1")});
    service.start();
    FilesClient client(EndpointsFor(service));
    std::optional<FilesOutcome> outcome;
    client.CancelPrediction(kKey, QStringLiteral("p1"),
                            [&](const FilesOutcome& o) { outcome = o; });
    ASSERT_TRUE(RunUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->answered);
    EXPECT_EQ(outcome->status, 200);
    // The answer body is read as JSON, and its "status" member is the one checked.
    EXPECT_EQ(QJsonDocument::fromJson(outcome->body.toUtf8()).object().value("status").toString(),
              QStringLiteral("canceled"));

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/predictions/p1/cancel");
    EXPECT_EQ(requests[0].header("Authorization"), "Token r8_secret");
    EXPECT_EQ(requests[0].body, "");

    // The next poll of the prediction answers "canceled".
    ReplicateClient replicate(EndpointsFor(service));
    std::optional<QString> fetched;
    replicate.FetchPrediction(kKey, QStringLiteral("p1"),
                              [&](const QString& body) { fetched = body; });
    ASSERT_TRUE(RunUntil([&] { return fetched.has_value(); }));
    EXPECT_EQ(QJsonDocument::fromJson(fetched->toUtf8()).object().value("status").toString(),
              QStringLiteral("canceled"));
}

// A scripted 404 for the cancel: answered, with the status and the service's detail passed on.
TEST_F(FilesClientTest, ARefusedCancelCarriesTheServiceDetail)
{
    service.scriptCancel("p1", FakePredictionService::problem(404, "Not found", "Not found."));
    service.start();
    FilesClient client(EndpointsFor(service));
    std::optional<FilesOutcome> outcome;
    client.CancelPrediction(kKey, QStringLiteral("p1"),
                            [&](const FilesOutcome& o) { outcome = o; });
    ASSERT_TRUE(RunUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->answered);
    EXPECT_EQ(outcome->status, 404);
    EXPECT_EQ(outcome->detail, QStringLiteral("Not found."));
}

} // namespace
