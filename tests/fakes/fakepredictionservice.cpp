/*
 * Runs a scripted fake of a prediction HTTP API on a FakeHttpServer with the given transport.
 * Creates, polls, cancels, uploads and lists answer from queues of FakeAnswer that the test fills
 * beforehand; without a script, defaults apply. Each queue serves one answer per request and
 * repeats its last entry once used up. The fake records the predictions it made, the files it
 * stored and the last upload error. Handlers run on server threads, so shared members are touched
 * under m_mutex, and answer() (which may sleep) runs after the lock is released. The static
 * builders make JSON bodies, and jsonString quotes every text put into them.
 */
#include "fakes/fakepredictionservice.h"

#include "fakes/fakemultipartreader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

const char* const kVersion = "7f686e243a96c7f6f0f481bcef24d688a1369ed3983cea348d1f43b879615766";

// The cancel and get links are built on a fixed address, not on this server's baseUrl.
std::string urls(const std::string& id)
{
    const std::string base = "https://api.replicate.com/v1/predictions/" + id;
    return "{\"cancel\":\"" + base + "/cancel\",\"get\":\"" + base + "\"}";
}

// Only status, content type and body are set; the other FakeAnswer fields keep their defaults.
FakeAnswer answerOf(int status, std::string contentType, std::string body)
{
    FakeAnswer answer;
    answer.status = status;
    answer.contentType = std::move(contentType);
    answer.body = std::move(body);
    return answer;
}

// Each digest byte becomes two lowercase hex digits, high nibble first, so a byte 0xAB gives "ab"
// and the 32-byte digest gives 64 characters.
std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0f];
    }
    return out;
}

// A file identifier of the service's shape: 26 small letters and digits.
std::string fileId(std::size_t serial)
{
    // The alphabet has 32 characters, so value % 32 always indexes inside it.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
    std::string id = "file";
    // The result depends only on serial, so the same count of stored files always gives the same
    // id. The + 1 keeps serial 0 from starting at zero.
    std::uint64_t value = 0x9e3779b97f4a7c15ULL * (serial + 1);
    // "file" takes 4 characters, so 22 symbols are added to reach 26.
    while (id.size() < 26) {
        id += alphabet[value % 32];
        // Mixing in the current length makes each later symbol differ even after value has been
        // divided down.
        value = value / 32 + 0x51afd7ed558ccdULL * id.size();
    }
    return id;
}

// The ISODateWithMs format is what answerList parses back when it filters by created_after.
std::string nowIso8601()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// The prediction a create makes: the scripted answer's id (or one of the fake's making),
// the request's audio_path, created now.
FakeListedPrediction madePrediction(const std::string& requestBody, const std::string& answerBody,
                                    std::size_t serial)
{
    FakeListedPrediction made;
    const QJsonObject answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(answerBody)).object();
    made.id = answer.value(QStringLiteral("id")).toString().toStdString();
    // A scripted body without an id gives "made<serial>", where serial is the count of predictions
    // made so far.
    if (made.id.empty())
        made.id = "made" + std::to_string(serial);
    const QJsonObject created =
        QJsonDocument::fromJson(QByteArray::fromStdString(requestBody)).object();
    made.audioPath = created.value(QStringLiteral("input"))
                         .toObject()
                         .value(QStringLiteral("audio_path"))
                         .toString()
                         .toStdString();
    // created_at is the real time of the create, which lets created_after filtering in answerList
    // select it.
    made.createdAt = nowIso8601();
    return made;
}

} // namespace

FakePredictionService::FakePredictionService(FakeHttpServer::Transport transport)
    : m_server(transport)
{
    m_server.on(
        "POST", "/v1/predictions",
        [this](const httplib::Request& request, httplib::Response& response) {
            FakeAnswer scripted;
            {
                std::lock_guard lock(m_mutex);
                // Without scripted create answers, every create gets a 500 problem.
                if (m_createAnswers.empty()) {
                    scripted = problem(500, "Internal Server Error", "No answer was scripted.");
                } else {
                    // Once the answers run out, the last one is repeated. With two answers, the
                    // third create gets the second answer again.
                    scripted =
                        m_createAnswers[std::min(m_createsServed, m_createAnswers.size() - 1)];
                    ++m_createsServed;
                }
                // A create dropped before its answer is still recorded as made, as is any 2xx.
                // Other statuses leave nothing behind.
                if (scripted.dropBeforeAnswer ||
                    (scripted.status >= 200 && scripted.status < 300)) {
                    FakeListedPrediction made =
                        madePrediction(request.body, scripted.body, m_made.size());
                    m_made.push_back(made);
                    m_predictions.push_back(made);
                }
            }
            // The connection is dropped after the lock is released, so no reply is sent at all.
            if (scripted.dropBeforeAnswer) {
                m_server.dropConnection(request);
                return;
            }
            answer(scripted, response);
        });
    m_server.on("GET", "/v1/predictions",
                [this](const httplib::Request& request, httplib::Response& response) {
                    answerList(request, response);
                });
    m_server.on("GET", "/v1/predictions/(.*)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    const std::string id = request.matches[1];
                    FakeAnswer scripted;
                    {
                        std::lock_guard lock(m_mutex);
                        const auto found = m_pollAnswers.find(id);
                        // A 2xx cancel overrides any scripted polls: this id answers "canceled"
                        // from then on.
                        if (m_canceled.count(id)) {
                            scripted = prediction(id, "canceled");
                        } else if (found == m_pollAnswers.end() || found->second.empty()) {
                            scripted = raw(404, "application/json", "{\"detail\":\"Not found.\"}");
                        } else {
                            // The count is per id and was reset by scriptPolls. Once the answers
                            // run out, the last one repeats.
                            std::size_t& served = m_pollsServed[id];
                            scripted = found->second[std::min(served, found->second.size() - 1)];
                            ++served;
                        }
                    }
                    answer(scripted, response);
                });
    m_server.on("POST", "/v1/predictions/([^/]+)/cancel",
                [this](const httplib::Request& request, httplib::Response& response) {
                    const std::string id = request.matches[1];
                    // Without a scripted cancel, the answer is a canceled prediction with status
                    // 200. Only a 2xx answer marks the id canceled, so a refused cancel leaves the
                    // polls as scripted.
                    FakeAnswer scripted = prediction(id, "canceled");
                    {
                        std::lock_guard lock(m_mutex);
                        const auto found = m_cancelAnswers.find(id);
                        if (found != m_cancelAnswers.end())
                            scripted = found->second;
                        if (scripted.status >= 200 && scripted.status < 300)
                            m_canceled.insert(id);
                    }
                    answer(scripted, response);
                });
    // Uploads are read as a stream. recordedBody receives the bytes that the server records as
    // this request's body.
    m_server.onContent("/v1/files",
                       [this](const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader& reader, std::string& recordedBody) {
                           receiveUpload(request, response, reader, recordedBody);
                       });
    m_server.on("GET", "/v1/files/([^/]+)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    // A deleted file answers 404, like an unknown one.
                    FakeAnswer scripted = problem(404, "Not found", "File not found");
                    {
                        std::lock_guard lock(m_mutex);
                        for (const FakeStoredFile& file : m_files)
                            if (file.id == request.matches[1] && !file.deleted)
                                scripted = fileObject(file, 200);
                    }
                    answer(scripted, response);
                });
    m_server.on("DELETE", "/v1/files/([^/]+)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    FakeAnswer scripted = problem(404, "Not found", "File not found");
                    {
                        std::lock_guard lock(m_mutex);
                        // Files are only marked deleted, never removed, so m_files.size() keeps
                        // growing and new ids never repeat. A second delete of the same id gets
                        // 404.
                        for (FakeStoredFile& file : m_files) {
                            if (file.id == request.matches[1] && !file.deleted) {
                                file.deleted = true;
                                scripted = raw(204, "", "");
                            }
                        }
                    }
                    answer(scripted, response);
                });
}

void FakePredictionService::receiveUpload(const httplib::Request& request,
                                          httplib::Response& response,
                                          const httplib::ContentReader& reader,
                                          std::string& recordedBody)
{
    FakeAnswer scripted;
    bool isScripted = false;
    bool keep = true;
    std::uint64_t limit = 0;
    {
        // Settings and the scripted answer are copied under the lock, so the body can be read
        // without holding it.
        std::lock_guard lock(m_mutex);
        keep = m_keepUploads;
        limit = m_uploadLimit;
        if (!m_uploadAnswers.empty()) {
            scripted = m_uploadAnswers[std::min(m_uploadsServed, m_uploadAnswers.size() - 1)];
            ++m_uploadsServed;
            isScripted = true;
        }
    }
    // A missing Content-Length parses as 0. The half-way point is then reached on the first chunk.
    const std::uint64_t total =
        std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10);
    FakeMultipartReader parser(FakeHttpServer::contentType(request));
    parser.keepContent = keep;
    std::uint64_t received = 0;
    bool halfWay = false;
    const bool read = reader([&](const char* data, std::size_t length) {
        if (keep)
            recordedBody.append(data, length);
        received += length;
        parser.feed(std::string_view(data, length));
        // With total = 1000, the half-way actions run once, on the chunk that brings received to
        // 500 or more.
        if (!halfWay && received * 2 >= total) {
            halfWay = true;
            if (scripted.dropDuringUpload) {
                // Returning false stops the reader, and the read is then reported as failed.
                m_server.dropConnection(request);
                return false;
            }
            if (scripted.stallDuringUploadMs > 0)
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(scripted.stallDuringUploadMs));
        }
        return true;
    });
    if (!read)
        return; // the connection is gone: nobody to answer

    const FakeFormPart* content = nullptr;
    std::string error;
    if (!parser.finish()) {
        error = parser.error();
    } else {
        // Only content, type, filename and metadata are accepted. A later error overwrites an
        // earlier one, so only the last problem found is reported.
        for (const FakeFormPart& part : parser.parts()) {
            if (part.name == "content") {
                if (content)
                    error = "two parts are named content";
                content = &part;
            } else if (part.name != "type" && part.name != "filename" && part.name != "metadata") {
                error = "an unknown part: " + part.name;
            }
        }
        if (!content)
            error = "the content part is missing";
        else if (!content->hasFileName)
            error = "the content part has no file name";
    }
    {
        std::lock_guard lock(m_mutex);
        // The error is stored even when empty, so lastUploadError describes only the most recent
        // upload.
        m_lastUploadError = error;
    }
    if (!error.empty()) {
        answer(problem(400, "Bad Request", error), response);
        return;
    }
    // A scripted answer replaces storing the file. With dropBeforeAnswer, though, the file is
    // stored and then the connection is dropped.
    if (isScripted && !scripted.dropBeforeAnswer) {
        answer(scripted, response);
        return;
    }
    // content is not null here, because every path without a content part set an error and
    // returned. The message text stays the same whatever the limit is.
    if (content->size > limit) {
        answer(problem(413, "Content Too Large", "Files must be less than 100MB in size"),
               response);
        return;
    }
    FakeStoredFile file;
    file.name = content->fileName;
    file.contentType =
        content->contentType.empty() ? "application/octet-stream" : content->contentType;
    file.content = content->content;
    file.size = content->size;
    FakeAnswer created;
    {
        std::lock_guard lock(m_mutex);
        // The id comes from the number of files stored so far, including deleted ones.
        file.id = fileId(m_files.size());
        m_files.push_back(file);
        created = fileObject(file, 201);
    }
    if (scripted.dropBeforeAnswer) {
        m_server.dropConnection(request);
        return;
    }
    answer(created, response);
}

// Callers hold m_mutex, because this reads m_keepUploads. The etag is the eight id characters
// after "file", and both timestamps are fixed text.
FakeAnswer FakePredictionService::fileObject(const FakeStoredFile& file, int httpStatus) const
{
    const std::string url = m_server.baseUrl().toString().toStdString() + "/v1/files/" + file.id;
    std::string checksums = "{}";
    // A checksum is given only when uploads are kept, because the hash needs the file's bytes.
    if (m_keepUploads)
        checksums = "{\"sha256\":\"" + sha256Hex(file.content) + "\"}";
    return answerOf(httpStatus, "application/json",
                    "{\"id\":" + jsonString(file.id) + ",\"name\":" + jsonString(file.name) +
                        ",\"content_type\":" + jsonString(file.contentType) +
                        ",\"size\":" + std::to_string(file.size) + ",\"etag\":\"" +
                        file.id.substr(4, 8) + "\",\"checksums\":" + checksums +
                        ",\"metadata\":{},\"created_at\":\"2026-12-10T09:14:03.504Z\","
                        "\"expires_at\":\"2026-12-11T09:14:03.504Z\",\"urls\":{\"get\":" +
                        jsonString(url) + "}}");
}

void FakePredictionService::setUploadLimit(std::uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_uploadLimit = bytes;
}

void FakePredictionService::setKeepUploads(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_keepUploads = keep;
}

void FakePredictionService::scriptUploads(std::vector<FakeAnswer> answers)
{
    std::lock_guard lock(m_mutex);
    m_uploadAnswers = std::move(answers);
    m_uploadsServed = 0;
}

std::vector<FakeStoredFile> FakePredictionService::files() const
{
    std::lock_guard lock(m_mutex);
    return m_files;
}

std::size_t FakePredictionService::storedFileCount() const
{
    std::lock_guard lock(m_mutex);
    // Deleted files stay in m_files, so only those not marked deleted are counted.
    return std::size_t(std::count_if(m_files.begin(), m_files.end(),
                                     [](const FakeStoredFile& file) { return !file.deleted; }));
}

std::string FakePredictionService::lastUploadError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastUploadError;
}

void FakePredictionService::scriptCancel(const std::string& id, FakeAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_cancelAnswers[id] = std::move(answer);
}

std::vector<FakeListedPrediction> FakePredictionService::predictionsMade() const
{
    std::lock_guard lock(m_mutex);
    return m_made;
}

void FakePredictionService::addPrediction(FakeListedPrediction prediction)
{
    std::lock_guard lock(m_mutex);
    m_predictions.push_back(std::move(prediction));
}

void FakePredictionService::setListPageSize(std::size_t size)
{
    std::lock_guard lock(m_mutex);
    // The page size is at least 1, so a cursor always advances and paging ends.
    m_listPageSize = std::max<std::size_t>(size, 1);
}

void FakePredictionService::scriptList(std::vector<FakeAnswer> answers)
{
    std::lock_guard lock(m_mutex);
    m_listAnswers = std::move(answers);
    m_listsServed = 0;
}

std::string FakePredictionService::listedPredictionJson(const FakeListedPrediction& prediction)
{
    // A finished prediction reuses its createdAt as completed_at.
    const bool finished = prediction.status == "succeeded" || prediction.status == "failed" ||
                          prediction.status == "canceled" || prediction.status == "aborted";
    std::string json =
        "{\"id\":" + jsonString(prediction.id) + ",\"model\":\"openai/whisper\",\"version\":\"" +
        kVersion + "\",\"input\":{\"audio_path\":" + jsonString(prediction.audioPath) +
        ",\"format\":\"vtt\",\"model_name\":\"base\"},\"source\":\"api\"," +
        "\"data_removed\":false,\"error\":null,\"status\":" + jsonString(prediction.status) +
        ",\"created_at\":" + jsonString(prediction.createdAt);
    if (finished)
        json += ",\"completed_at\":" + jsonString(prediction.createdAt) +
                ",\"metrics\":{\"predict_time\":36.717693}";
    return json + ",\"urls\":" + urls(prediction.id) + "}";
}

void FakePredictionService::answerList(const httplib::Request& request, httplib::Response& response)
{
    FakeAnswer scripted;
    {
        std::lock_guard lock(m_mutex);
        if (!m_listAnswers.empty()) {
            // Scripted list answers take the place of the computed listing entirely.
            scripted = m_listAnswers[std::min(m_listsServed, m_listAnswers.size() - 1)];
            ++m_listsServed;
        } else {
            // Newest first, those at or after created_after; the cursor is the offset.
            const QDateTime after = QDateTime::fromString(
                QString::fromStdString(request.get_param_value("created_after")),
                Qt::ISODateWithMs);
            std::vector<const FakeListedPrediction*> listed;
            // m_predictions grows by appending, so walking it backwards lists the newest first.
            for (auto it = m_predictions.rbegin(); it != m_predictions.rend(); ++it) {
                const QDateTime created =
                    QDateTime::fromString(QString::fromStdString(it->createdAt), Qt::ISODateWithMs);
                if (!after.isValid() || created >= after)
                    listed.push_back(&*it);
            }
            // A missing cursor parses as 0, the first page.
            const std::size_t offset =
                std::strtoull(request.get_param_value("cursor").c_str(), nullptr, 10);
            std::string results;
            // With a page size of 2 and 5 listed, cursor 0 returns items 0 and 1 and points next
            // at cursor 2. Cursor 4 returns item 4, and next stays null because 6 is not less than
            // 5.
            for (std::size_t i = offset; i < listed.size() && i < offset + m_listPageSize; ++i)
                results += (results.empty() ? "" : ",") + listedPredictionJson(*listed[i]);
            std::string next = "null";
            if (offset + m_listPageSize < listed.size()) {
                QUrl nextPage = m_server.baseUrl();
                nextPage.setPath(QStringLiteral("/v1/predictions"));
                QUrlQuery query;
                // created_after is carried into the next link, so later pages keep the same
                // filter.
                if (request.has_param("created_after"))
                    query.addQueryItem(
                        QStringLiteral("created_after"),
                        QString::fromStdString(request.get_param_value("created_after")));
                query.addQueryItem(QStringLiteral("cursor"),
                                   QString::number(offset + m_listPageSize));
                nextPage.setQuery(query);
                next = jsonString(nextPage.toString(QUrl::FullyEncoded).toStdString());
            }
            scripted =
                answerOf(200, "application/json",
                         "{\"next\":" + next + ",\"previous\":null,\"results\":[" + results + "]}");
        }
    }
    answer(scripted, response);
}

void FakePredictionService::scriptCreate(std::vector<FakeAnswer> answers)
{
    std::lock_guard lock(m_mutex);
    m_createAnswers = std::move(answers);
    m_createsServed = 0;
}

void FakePredictionService::scriptPolls(const std::string& id, std::vector<FakeAnswer> answers)
{
    std::lock_guard lock(m_mutex);
    m_pollAnswers[id] = std::move(answers);
    m_pollsServed[id] = 0;
}

void FakePredictionService::start()
{
    m_server.start();
}

void FakePredictionService::answer(const FakeAnswer& scripted, httplib::Response& response)
{
    // The delay comes before anything is set, so the client waits for the whole answer.
    if (scripted.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(scripted.delayMs));
    response.status = scripted.status;
    for (const auto& [name, value] : scripted.headers)
        response.set_header(name, value);
    if (scripted.dropConnection) {
        const std::string body = scripted.body;
        // Only half the body is written before the provider returns false. A 10-byte body sends 5
        // bytes, and the client sees a cut-off reply.
        response.set_content_provider(
            body.size(), scripted.contentType,
            [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write(body.data(), body.size() / 2);
                return false; // the server closes the connection mid-answer
            });
        return;
    }
    // An answer with no body and no content type sends status and headers only.
    if (scripted.body.empty() && scripted.contentType.empty())
        return; // an answer without a body, such as 204
    response.set_content(scripted.body, scripted.contentType);
}

std::string FakePredictionService::jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The audio_path and timestamps are fixed text, whatever the request held. output appears only
// when outputJson is not empty, and errorJson is inserted as given.
FakeAnswer FakePredictionService::prediction(const std::string& id, const std::string& status,
                                             int httpStatus, const std::string& outputJson,
                                             const std::string& errorJson)
{
    const bool finished =
        status == "succeeded" || status == "failed" || status == "canceled" || status == "aborted";
    std::string body = "{\"id\":" + jsonString(id) +
                       ",\"model\":\"openai/whisper\",\"version\":\"" + kVersion +
                       "\",\"input\":{\"audio_path\":\"https://files.example/talk.mp3\","
                       "\"format\":\"vtt\",\"model_name\":\"base\"},\"logs\":\"\"";
    if (!outputJson.empty())
        body += ",\"output\":" + outputJson;
    body += ",\"data_removed\":false,\"error\":" + errorJson + ",\"status\":" + jsonString(status) +
            ",\"created_at\":\"2026-12-09T21:14:03.504128Z\"";
    // A "starting" prediction has no started_at. Only finished ones get completed_at and metrics.
    if (status != "starting")
        body += ",\"started_at\":\"2026-12-09T21:14:05.200311Z\"";
    if (finished)
        body += ",\"completed_at\":\"2026-12-09T21:14:41.918004Z\"";
    body += ",\"urls\":" + urls(id);
    if (finished)
        body += ",\"metrics\":{\"predict_time\":36.717693,\"total_time\":38.413876}";
    body += "}";
    return answerOf(httpStatus, "application/json; charset=utf-8", body);
}

// The subtitles go into output.subtitles as a JSON string beside a fixed text and language.
FakeAnswer FakePredictionService::succeeded(const std::string& id, const std::string& subtitles)
{
    const std::string output = "{\"text\":\" Grüße aus Köln.\",\"language\":\"german\","
                               "\"subtitles\":" +
                               jsonString(subtitles) + "}";
    return prediction(id, "succeeded", 200, output);
}

// The error text is quoted into the error field, and output is left out.
FakeAnswer FakePredictionService::failed(const std::string& id, const std::string& error)
{
    return prediction(id, "failed", 200, {}, jsonString(error));
}

// The status appears both as the HTTP status and inside the problem body.
FakeAnswer FakePredictionService::problem(int status, const std::string& title,
                                          const std::string& detail)
{
    return answerOf(status, "application/problem+json",
                    "{\"title\":" + jsonString(title) + ",\"detail\":" + jsonString(detail) +
                        ",\"status\":" + std::to_string(status) + "}");
}

// An HTML error page rather than JSON. The title is inserted without escaping.
FakeAnswer FakePredictionService::htmlPage(int status, const std::string& title)
{
    return answerOf(status, "text/html",
                    "<html>\r\n<head><title>" + title +
                        "</title></head>\r\n<body>\r\n<center><h1>" + title +
                        "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n");
}

FakeAnswer FakePredictionService::raw(int status, const std::string& contentType,
                                      const std::string& body)
{
    return answerOf(status, contentType, body);
}

// Holds non-ASCII text, and its third cue's times include an hours field.
std::string FakePredictionService::webVtt()
{
    return "WEBVTT\n"
           "00:00.000 --> 00:03.480\n"
           " Grüße aus Köln, sagte die Straßenbahn.\n"
           "00:03.480 --> 00:07.120\n"
           " Ça va très bien — 東京 too.\n"
           "1:00:07.120 --> 1:00:09.000\n"
           " The end.\n";
}

std::string FakePredictionService::subRip()
{
    return "1\n"
           "00:00.000 --> 00:03.480\n"
           " Grüße aus Köln, sagte die Straßenbahn.\n"
           "2\n"
           "00:03.480 --> 00:07.120\n"
           " Ça va très bien — 東京 too.\n";
}

// Cues are added until the text reaches bytes, so the result can exceed bytes by up to one cue.
// Cue n starts at 3n seconds with minutes taken modulo 60, so cue 25 gives "01:15.000 -->
// 01:17.500".
std::string FakePredictionService::largeWebVtt(std::size_t bytes)
{
    std::string text = "WEBVTT\n";
    text.reserve(bytes + 128);
    for (int cue = 0; text.size() < bytes; ++cue) {
        const int start = cue * 3;
        char times[64];
        std::snprintf(times, sizeof times, "%02d:%02d.000 --> %02d:%02d.500\n", (start / 60) % 60,
                      start % 60, ((start + 2) / 60) % 60, (start + 2) % 60);
        text += times;
        text += " Cue " + std::to_string(cue) + ": Grüße aus Köln, the quick brown fox jumps.\n";
    }
    return text;
}
