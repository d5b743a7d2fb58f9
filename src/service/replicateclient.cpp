/*
 * Talks to the prediction service over HTTP. Each public call builds a request through requestFor
 * and hands it to send, the one place that touches QNetworkReply. send gives every request its own
 * network client, two single-shot time-outs and a completion that folds the reply into an Outcome.
 * Each call then reshapes that Outcome into what its own done receives. Free functions build the
 * create body by hand, classify a fetch answer, word a refused create and read JSON members as
 * text.
 */
#include "service/replicateclient.h"

#include "core/httpbody.h"
#include "core/networkclientrelease.h"
#include "service/backgroundwork.h"
#include "service/predictionanswer.h"
#include "service/servicerequest.h"
#include "subtitles/textbytes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// The create path doubles as the list path (a GET with a query); the fetch path gets the
// prediction id appended directly after its trailing slash.
const QString kCreatePath = QStringLiteral("/v1/predictions");
const QString kFetchPath = QStringLiteral("/v1/predictions/");
// Answers from this size on are decoded away from the interface thread.
constexpr qsizetype kBackgroundDecodeBytes = 1024 * 1024;

void appendJsonEscaped(QByteArray& out, const QString& value)
{
    static const char hex[] = "0123456789abcdef";
    for (const char c : value.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0x0f];
            } else {
                out += c;
            }
        }
    }
}

// Statuses that Qt reports as errors although the server answered them.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // The ranges are of Qt's NetworkError enum, not HTTP statuses: 201–299 are its content errors
    // (a 404 arrives as ContentNotFoundError), 401–499 its server errors (a 500 as
    // InternalServerError), and a 400 arrives as ProtocolInvalidOperationError. In all of these
    // the server did answer, so send still reads the status and body.
    const int code = error;
    return (code >= 201 && code <= 299) || error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= 401 && code <= 499);
}

} // namespace

// text is cleared first, so a false return always leaves it empty. toInteger(-1) gives the integer
// only for an exact whole number, so 3.0 becomes "3", while 2.5 yields -1, which does not compare
// equal, and is written as "2.5" in shortest round-trip form.
bool TryGetJsonString(const QJsonObject& object, const QString& path, QString& text)
{
    text.clear();
    const QJsonValue value = object.value(path);
    switch (value.type()) {
    case QJsonValue::String:
        text = value.toString();
        return true;
    case QJsonValue::Bool:
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return true;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        const qint64 whole = value.toInteger(-1);
        text = (double(whole) == number)
                   ? QString::number(whole)
                   : QString::number(number, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    default:
        return false;
    }
}

// Builds {"version": "…", "input": {"audio_path": "…", "model_name": "…", "format": "…"}} byte by
// byte, with one space after each colon and comma, so key order and spacing stay fixed instead of
// being left to QJsonDocument.
QByteArray CreatePredictionBody(const QString& version, const QString& audioUrl,
                                const QString& modelName, const QString& format)
{
    QByteArray body;
    body += "{\"version\": \"";
    appendJsonEscaped(body, version);
    body += "\", \"input\": {\"audio_path\": \"";
    appendJsonEscaped(body, audioUrl);
    body += "\", \"model_name\": \"";
    appendJsonEscaped(body, modelName);
    body += "\", \"format\": \"";
    appendJsonEscaped(body, format);
    body += "\"}}";
    return body;
}

FetchVerdict ClassifyFetch(const FetchAnswer& answer)
{
    // No answer at all (time-out, reset, TLS failure) is always worth another try.
    if (!answer.answered)
        return FetchVerdict::Transient;
    // A page of a proxy or a gateway in front of the service, whatever its status: the
    // service itself answers in JSON.
    const bool html = answer.contentType.toLower().contains("text/html") ||
                      answer.body.startsWith(QLatin1Char('<'));
    // The HTML test comes before the 2xx case, so even a 200 carrying an HTML page counts as
    // transient rather than as the service's answer.
    const int status = answer.status;
    if (html || status == 408 || status == 425 || status == 429 || status >= 500)
        return FetchVerdict::Transient;
    if (status >= 200 && status <= 299)
        return FetchVerdict::Answer;
    // Left here are statuses below 200 and from 300 to 499 other than 408, 425 and 429; e.g. 403
    // gives Credentials, while 400 or 422 gives Refused.
    switch (status) {
    case 401:
    case 403:
        return FetchVerdict::Credentials;
    case 402:
        return FetchVerdict::Billing;
    case 404:
    case 410:
        return FetchVerdict::Gone;
    default:
        return FetchVerdict::Refused;
    }
}

CreateRefusal CreateRefusalFor(int httpStatus)
{
    using Focus = CreateRefusal::Focus;
    // Only the default case sets listed to false, so any status other than 400, 401, 402 and 422
    // leaves the body for the caller to show; a 403, for one, gets just "HTTP response code: 403".
    switch (httpStatus) {
    case 400:
        return {Focus::AudioUrl,
                QStringLiteral("HTTP response code: 400 (Bad Request)\r\rCheck parameters!")};
    case 401:
        return {Focus::ApiKey,
                QStringLiteral("HTTP response code: 401 (Unauthorized)\r\rInvalid API Key!")};
    case 402:
        return {Focus::None, QStringLiteral("HTTP response code: 402 (Payment Required)\r\r"
                                            "Manage Billing in Replicate!")};
    case 422:
        return {Focus::AudioUrl,
                QStringLiteral("HTTP response code: 422 (Unprocessable Content)\r\rCheck URL!")};
    default:
        return {Focus::None, QStringLiteral("HTTP response code: %1").arg(httpStatus), false};
    }
}

ReplicateClient::ReplicateClient(Endpoints endpoints, RequestTimeouts timeouts, QObject* parent)
    : QObject(parent)
    , m_endpoints(std::move(endpoints))
    , m_timeouts(timeouts)
{
}

// findChildren searches recursively, so it reaches the replies through the per-request managers
// they are parented to; disconnecting drops their finished handlers, which capture this.
ReplicateClient::~ReplicateClient()
{
    // Requests still under way are abandoned: their completions must not run into a caller
    // that is going away with this client.
    for (QNetworkReply* reply : findChildren<QNetworkReply*>())
        reply->disconnect();
}

QNetworkRequest ReplicateClient::requestFor(const QString& path, const QString& apiKey) const
{
    return ServiceRequest(m_endpoints, path, apiKey);
}

void ReplicateClient::send(const QByteArray& method, QNetworkRequest request,
                           const QByteArray& body, std::function<void(const Outcome&)> done)
{
    // A client of its own for every request: nothing carries over from one to the next.
    auto* manager = new QNetworkAccessManager(this);
    // A POST is sent once only: a dropped connection is an error, never a silent resend.
    QNetworkReply* reply =
        method == "POST" ? PostOnce(*manager, request, body) : manager->get(request);
    // Ties the reply, and through it the body device PostOnce parented to it, to the manager's
    // lifetime, as the timers below are too.
    reply->setParent(manager);

    // The connection timer spans connecting, the TLS handshake and sending the request; the
    // response timer starts only once requestSent fires, so each time-out covers one phase.
    auto* connectionTimer = new QTimer(manager);
    connectionTimer->setSingleShot(true);
    connectionTimer->setInterval(m_timeouts.connectionMs);
    auto* responseTimer = new QTimer(manager);
    responseTimer->setSingleShot(true);
    responseTimer->setInterval(m_timeouts.responseMs);
    // Shared by both time-out handlers and the completion: empty means no time-out fired;
    // otherwise it holds the message that replaces Qt's text, since abort() makes the reply finish
    // with OperationCanceledError.
    auto timedOut = std::make_shared<QString>();

    connect(connectionTimer, &QTimer::timeout, reply, [reply, timedOut, url = request.url()] {
        *timedOut = QStringLiteral("The connection to %1 timed out.").arg(url.host());
        reply->abort();
    });
    connect(responseTimer, &QTimer::timeout, reply, [reply, timedOut, url = request.url()] {
        *timedOut = QStringLiteral("The server %1 did not answer in time.").arg(url.host());
        reply->abort();
    });
    connect(reply, &QNetworkReply::requestSent, reply, [connectionTimer, responseTimer] {
        connectionTimer->stop();
        responseTimer->start();
    });
    // The response time-out counts the silence between pieces of the answer, so a large
    // answer that keeps arriving is not cut off.
    connect(reply, &QNetworkReply::downloadProgress, reply, [responseTimer] {
        // isActive keeps progress from starting a response time-out that was never started or has
        // already stopped.
        if (responseTimer->isActive())
            responseTimer->start();
    });
    connect(reply, &QNetworkReply::finished, reply,
            [this, reply, manager, connectionTimer, responseTimer, timedOut, done] {
                // Both timers stop first, so neither can abort a reply that has already finished.
                connectionTimer->stop();
                responseTimer->stop();
                Outcome outcome;
                QByteArray body;
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                const QNetworkReply::NetworkError error = reply->error();
                // An answer counts only without a time-out, with an HTTP status and with no error
                // or an HTTP-status error; e.g. a 404 has a status and ContentNotFoundError and
                // counts as answered, while a reset before any status line is a failure with
                // status 0.
                if (timedOut->isEmpty() && status.isValid() &&
                    (error == QNetworkReply::NoError || isHttpStatusError(error))) {
                    outcome.answered = true;
                    outcome.status = status.toInt();
                    outcome.contentType = reply->rawHeader("Content-Type");
                    outcome.retryAfter = reply->rawHeader("Retry-After");
                    body = reply->readAll();
                } else {
                    outcome.failure = timedOut->isEmpty() ? reply->errorString() : *timedOut;
                }
                // A GET gets no body tracking, so RequestBodySent is false and this stays false;
                // only a POST sent through PostOnce can make it true.
                outcome.mayHaveReachedService =
                    MayHaveReachedService(RequestBodySent(reply), outcome.answered, outcome.status);
                // The completion may show a box with its own event loop; the client goes
                // once control is back in the loop that runs it.
                ReleaseNetworkClient(manager);
                // Below 1 MiB the body is decoded and done called right here in the finished
                // handler; from 1 MiB on, done runs only once the worker's text comes back.
                if (body.size() < kBackgroundDecodeBytes) {
                    outcome.body = DecodeHttpBody(body, outcome.contentType);
                    done(outcome);
                    return;
                }
                // A large answer (a long recording's subtitles) is decoded on a worker
                // thread, so that the window keeps painting meanwhile.
                RunInBackground<QString>(
                    this,
                    [body, contentType = outcome.contentType] {
                        // The task works only on its own copies of the bytes and content type,
                        // never on the reply or manager, which were released above.
                        return DecodeHttpBody(body, contentType);
                    },
                    [outcome, done](const QString& text) mutable {
                        // outcome is this mutable lambda's own copy; only its body is filled in
                        // before done sees it.
                        outcome.body = text;
                        done(outcome);
                    });
            });
    // Started last, once every handler is connected; from here the connection time-out runs until
    // requestSent.
    connectionTimer->start();
}

void ReplicateClient::CreatePrediction(const QString& apiKey, const QString& modelVersion,
                                       const QString& audioUrl, const QString& modelName,
                                       const QString& format,
                                       std::function<void(const TReplicateResponse&)> done)
{
    // Content-Type is set here because ServiceRequest adds only the key, the TLS settings and the
    // redirect policy.
    QNetworkRequest request = requestFor(kCreatePath, apiKey);
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray body = CreatePredictionBody(modelVersion, audioUrl, modelName, format);
    send("POST", request, body, [done](const Outcome& outcome) {
        TReplicateResponse response;
        // A transport failure leaves httpStatus 0 and FResponse empty; only failure and
        // mayHaveReachedService carry information.
        if (!outcome.answered) {
            response.kind = TReplicateResponse::Kind::Transport;
            response.failure = outcome.failure;
        } else {
            response.FResponse = Utf8Trim(outcome.body);
            response.httpStatus = outcome.status;
            response.retryAfter = outcome.retryAfter;
            // Refused is the default for any answer, so a 200, a 4xx and a 5xx all end here; only
            // a 201 is parsed further.
            response.kind = TReplicateResponse::Kind::Refused;
            if (outcome.status == 201) {
                const CreateAnswer answer = ParseCreateAnswer(outcome.body);
                response.FStatus = answer.status;
                response.FID = answer.id;
                // Both conditions are needed: a 201 whose status is not "starting", or whose id is
                // empty, is NotStarted, since without an id there is nothing to poll.
                response.kind = answer.status == QLatin1String("starting") && !answer.id.isEmpty()
                                    ? TReplicateResponse::Kind::Started
                                    : TReplicateResponse::Kind::NotStarted;
            }
        }
        response.mayHaveReachedService = outcome.mayHaveReachedService;
        done(response);
    });
}

void ReplicateClient::FetchPrediction(const QString& apiKey, const QString& predictionId,
                                      std::function<void(const QString&)> done)
{
    send("GET", requestFor(kFetchPath + predictionId, apiKey), {}, [done](const Outcome& outcome) {
        // A transport failure reaches done as kFetchErrorSentinel, passed through the same
        // Utf8Trim as a real body; any HTTP status, 404 included, hands over the body instead.
        done(Utf8Trim(outcome.answered ? outcome.body : kFetchErrorSentinel));
    });
}

namespace {

// Copies every field and trims the body, giving ListPredictions and FetchPredictionAnswer the one
// shape that ClassifyFetch judges.
FetchAnswer fetchAnswerOf(const ReplicateClient::Outcome& outcome)
{
    FetchAnswer answer;
    answer.answered = outcome.answered;
    answer.failure = outcome.failure;
    answer.status = outcome.status;
    answer.contentType = outcome.contentType;
    answer.retryAfter = outcome.retryAfter;
    answer.body = Utf8Trim(outcome.body);
    return answer;
}

} // namespace

void ReplicateClient::ListPredictions(const QString& apiKey, const QDateTime& createdAfter,
                                      std::function<void(const FetchAnswer&)> done)
{
    // The UTC time in ISO form with milliseconds ends in 'Z' and holds colons; percent-encoding
    // turns each ':' into "%3A", and StrictMode keeps that encoding in the query as given.
    const QString after = QString::fromLatin1(
        QUrl::toPercentEncoding(createdAfter.toUTC().toString(Qt::ISODateWithMs)));
    // Same path as create, but sent as a GET with the query set on the URL that ServiceRequest
    // built.
    QNetworkRequest request = requestFor(kCreatePath, apiKey);
    QUrl url = request.url();
    url.setQuery(QStringLiteral("created_after=") + after, QUrl::StrictMode);
    request.setUrl(url);
    send("GET", request, {}, [done](const Outcome& outcome) { done(fetchAnswerOf(outcome)); });
}

void ReplicateClient::FetchPredictionAnswer(const QString& apiKey, const QString& predictionId,
                                            std::function<void(const FetchAnswer&)> done)
{
    // Same request as FetchPrediction, but done gets status, headers and failure message as well
    // as the body.
    send("GET", requestFor(kFetchPath + predictionId, apiKey), {},
         [done](const Outcome& outcome) { done(fetchAnswerOf(outcome)); });
}
