/*
 * Runs a fake prediction service for tests that queue many files, where each answer depends on the
 * file a request is for rather than on request order. The constructor registers create, poll,
 * cancel, upload and delete handlers on a FakeHttpServer. Each handler works out a file name from
 * the audio address or from an earlier upload, and looks up that name's Script (or the default
 * script) to choose its answer. All shared maps and counters, and the recorders the test reads
 * afterwards, are guarded by m_mutex. Scripts should be set before start().
 */
#include "manyfilesservice.h"

#include "fakes/fakepredictionservice.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <regex>

ManyFilesService::ManyFilesService()
    : m_server(FakeHttpServer::Transport::Secure)
{
    // A create is refused with 429 until the file has been refused tooManyRequestsFirst times.
    // After that, each create for the file is accepted and starts a new prediction whose answers
    // follow the script.
    m_server.on(
        "POST", "/v1/predictions",
        [this](const httplib::Request& request, httplib::Response& response) {
            const QJsonObject input =
                QJsonDocument::fromJson(QByteArray::fromStdString(request.body))
                    .object()
                    .value(QStringLiteral("input"))
                    .toObject();
            const std::string audio =
                input.value(QStringLiteral("audio_path")).toString().toStdString();
            std::lock_guard lock(m_mutex);
            // fileNameOfAudio reads m_uploads, so this call must stay inside the lock.
            const std::string name = fileNameOfAudio(audio);
            // A copy of the script is taken, so a script changed later does not alter this
            // decision.
            const Script script = m_scripts.count(name) ? m_scripts.at(name) : m_defaultScript;
            // m_refused counts per file name, not per prediction. With tooManyRequestsFirst = 2,
            // creates 1 and 2 get 429 and every later create is accepted. operator[] first inserts
            // a zero count.
            if (m_refused[name] < script.tooManyRequestsFirst) {
                ++m_refused[name];
                response.status = 429;
                response.set_header("Retry-After", "1");
                response.set_content("{\"title\":\"Too Many Requests\",\"detail\":\"Request was "
                                     "throttled.\",\"status\":429}",
                                     "application/problem+json");
                return;
            }
            ++m_accepted[name];
            // Uploads draw from the same counter, so ids are unique across "q" and "f" ids but not
            // consecutive within either kind. For example, f1 followed by a create gives q2.
            const std::string id = "q" + std::to_string(m_nextId++);
            m_predictions[id] = Prediction{name, 0, false};
            m_created.push_back(id);
            m_createTimes.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
            response.status = 201;
            // created = true makes the body say "starting" whatever the script says.
            response.set_content(predictionBody(id, m_predictions[id], true), "application/json");
        });
    m_server.on("GET", "/v1/predictions/([^/]+)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    const std::string id = request.matches[1];
                    std::lock_guard lock(m_mutex);
                    const auto found = m_predictions.find(id);
                    if (found == m_predictions.end()) {
                        response.status = 404;
                        response.set_content("{\"detail\":\"Not found.\",\"status\":404}",
                                             "application/problem+json");
                        return;
                    }
                    // The count rises before the body is built, so the first poll sees polls = 1.
                    // With processingPolls = 1, poll 1 answers processing (1 <= 1) and poll 2
                    // gives the scripted end.
                    ++found->second.polls;
                    response.status = 200;
                    response.set_content(predictionBody(id, found->second, false),
                                         "application/json");
                });
    m_server.on("POST", "/v1/predictions/([^/]+)/cancel",
                [this](const httplib::Request& request, httplib::Response& response) {
                    const std::string id = request.matches[1];
                    std::lock_guard lock(m_mutex);
                    const auto found = m_predictions.find(id);
                    if (found == m_predictions.end()) {
                        response.status = 404;
                        return;
                    }
                    // Later polls of this id answer "canceled", because predictionBody checks this
                    // flag before the script. Canceling the same id twice records it twice.
                    found->second.canceled = true;
                    m_canceled.push_back(id);
                    response.status = 200;
                    response.set_content(predictionBody(id, found->second, false),
                                         "application/json");
                });
    m_server.on(
        "POST", "/v1/files", [this](const httplib::Request& request, httplib::Response& response) {
            // The part's file name, read straight from the multipart body.
            static const std::regex disposition("name=\"content\"; filename=\"([^\"]*)\"");
            std::smatch match;
            std::string name = "upload";
            if (std::regex_search(request.body, match, disposition))
                name = match[1];
            std::lock_guard lock(m_mutex);
            const std::string id = "f" + std::to_string(m_nextId++);
            m_uploads[id] = name;
            // This address has the /v1/files/<id> shape that fileNameOfAudio maps back to the
            // uploaded name.
            const std::string url = baseUrl().toString().toStdString() + "/v1/files/" + id;
            response.status = 201;
            response.set_content(
                "{\"id\":\"" + id + "\",\"name\":" + FakePredictionService::jsonString(name) +
                    ",\"content_type\":\"audio/mpeg\",\"size\":" +
                    std::to_string(request.body.size()) + ",\"urls\":{\"get\":\"" + url + "\"}}",
                "application/json");
        });
    // Any id is recorded and answered 204, even an unknown one. The upload stays in m_uploads, so
    // uploadedFiles still lists it.
    m_server.on("DELETE", "/v1/files/([^/]+)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    std::lock_guard lock(m_mutex);
                    m_deleted.push_back(request.matches[1]);
                    response.status = 204;
                });
}

void ManyFilesService::script(const std::string& fileName, Script script)
{
    std::lock_guard lock(m_mutex);
    m_scripts[fileName] = std::move(script);
}

void ManyFilesService::scriptEveryFile(Script script)
{
    std::lock_guard lock(m_mutex);
    m_defaultScript = std::move(script);
}

std::vector<qint64> ManyFilesService::createTimes() const
{
    std::lock_guard lock(m_mutex);
    return m_createTimes;
}

void ManyFilesService::start()
{
    m_server.start();
}

// Callers must hold m_mutex, because this reads m_uploads. For example, ".../v1/files/f3", where
// f3 was uploaded as talk.mp3, gives "talk.mp3". An unknown id falls through and gives "f3".
std::string ManyFilesService::fileNameOfAudio(const std::string& audio) const
{
    // An uploaded file is named by its upload; an address by its last part.
    static const std::regex uploaded(".*/v1/files/([^/?]+)$");
    std::smatch match;
    if (std::regex_match(audio, match, uploaded)) {
        const auto found = m_uploads.find(match[1]);
        if (found != m_uploads.end())
            return found->second;
    }
    const std::size_t slash = audio.find_last_of('/');
    return slash == std::string::npos ? audio : audio.substr(slash + 1);
}

// The result depends only on the name, so a test can predict any file's default subtitles without
// knowing its prediction id.
std::string ManyFilesService::subtitlesFor(const std::string& fileName)
{
    return "WEBVTT\n00:00.000 --> 00:02.000\n Words of " + fileName + "\n";
}

// Callers hold m_mutex, because this reads m_scripts and m_defaultScript. The checks run in a
// fixed order: just created, then canceled, then still processing or "hang", then "failed", then
// success. Any end value other than "failed" or "hang" succeeds.
std::string ManyFilesService::predictionBody(const std::string& id, const Prediction& prediction,
                                             bool created) const
{
    const Script script =
        m_scripts.count(prediction.fileName) ? m_scripts.at(prediction.fileName) : m_defaultScript;
    if (created)
        return FakePredictionService::prediction(id, "starting", 201).body;
    if (prediction.canceled)
        return FakePredictionService::prediction(id, "canceled").body;
    if (prediction.polls <= script.processingPolls || script.end == "hang")
        return FakePredictionService::processing(id).body;
    if (script.end == "failed")
        return FakePredictionService::failed(id, script.error).body;
    // Empty scripted subtitles fall back to subtitlesFor, so each file still delivers its own
    // text.
    return FakePredictionService::succeeded(
               id, script.subtitles.empty() ? subtitlesFor(prediction.fileName) : script.subtitles)
        .body;
}

// This uses find rather than operator[], so asking about an unseen file returns 0 without
// inserting it.
int ManyFilesService::acceptedCreates(const std::string& fileName) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_accepted.find(fileName);
    return found == m_accepted.end() ? 0 : found->second;
}

int ManyFilesService::refusedCreates(const std::string& fileName) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_refused.find(fileName);
    return found == m_refused.end() ? 0 : found->second;
}

std::vector<std::string> ManyFilesService::canceledPredictions() const
{
    std::lock_guard lock(m_mutex);
    return m_canceled;
}

std::vector<std::string> ManyFilesService::deletedFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_deleted;
}

// The map orders ids as strings, so "f10" comes before "f2". The result is not in upload order.
std::vector<std::string> ManyFilesService::uploadedFiles() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> ids;
    for (const auto& [id, name] : m_uploads)
        ids.push_back(id);
    return ids;
}

std::vector<std::string> ManyFilesService::createdPredictions() const
{
    std::lock_guard lock(m_mutex);
    return m_created;
}
