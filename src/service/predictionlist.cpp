/*
 * Lists the account's predictions page by page, and can stop at the prediction made from an upload
 * address. FindPrediction, which ListPredictions also goes through, replaces any listing under way
 * with a new Listing that the client and each reply's handlers share. requestPage sends one GET
 * with its timers. finishPage classifies the answer through ParsePredictionPage, then either
 * requests a followable next page or hands the accumulated outcome to deliver. A handler acts only
 * while its Listing is still the client's m_listing; this keeps an abandoned listing's completion,
 * or a destroyed client's, from running.
 */
#include "service/predictionlist.h"

#include "service/filesclient.h"
#include "service/predictionanswer.h"
#include "service/servicerequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// The same path builds the first page's address, is handed to ServiceRequest, and is required by
// IsFollowablePage of every next page.
const QString kListPath = QStringLiteral("/v1/predictions");
// The reply's dynamic property that says its answer grew past the limit and was cut off.
constexpr char kTooLargeProperty[] = "parlotextAnswerTooLarge";

// Statuses that Qt reports as errors although the server answered them.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // Compares the enum's numeric value: the content (201–299) and server (401–499) ranges and
    // ProtocolInvalidOperationError are what Qt reports for HTTP error statuses, so such replies
    // still carry the server's status and body.
    const int code = error;
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

// Leaves valid false with only the reason set; finishPage reports such a page as BadAnswer.
PredictionPage invalidPage(QString problem)
{
    PredictionPage page;
    page.problem = std::move(problem);
    return page;
}

} // namespace

PredictionPage ParsePredictionPage(const QByteArray& body)
{
    if (body.size() > kMaxPredictionAnswerBytes)
        return invalidPage(QStringLiteral("the answer is larger than 64 MB"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Any parse error, deep nesting included, counts as not JSON here.
    if (error.error != QJsonParseError::NoError)
        return invalidPage(QStringLiteral("the answer is not JSON"));
    if (!document.isObject())
        return invalidPage(QStringLiteral("the answer is not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonValue results = object.value(QStringLiteral("results"));
    if (!results.isArray())
        return invalidPage(QStringLiteral("the answer has no list of results"));

    PredictionPage page;
    page.valid = true;
    for (const QJsonValue& value : results.toArray()) {
        // toObject on a non-object gives an empty object, so its id and status read as undefined
        // and the entry is skipped rather than failing the page.
        const QJsonObject result = value.toObject();
        const QJsonValue id = result.value(QStringLiteral("id"));
        const QJsonValue status = result.value(QStringLiteral("status"));
        // Results [7, "x"] give a valid page with no predictions and skipped set to 2.
        if (!value.isObject() || !id.isString() || !IsSafeServiceId(id.toString()) ||
            !status.isString()) {
            ++page.skipped;
            continue;
        }
        ListedPrediction listed;
        listed.id = id.toString();
        listed.status = status.toString();
        // A missing input or audio_path yields empty text, which FindPredictionForAudio never
        // matches.
        listed.audioPath = result.value(QStringLiteral("input"))
                               .toObject()
                               .value(QStringLiteral("audio_path"))
                               .toString();
        listed.createdAt = result.value(QStringLiteral("created_at")).toString();
        page.predictions.append(std::move(listed));
    }
    const QJsonValue next = object.value(QStringLiteral("next"));
    // StrictMode leaves a malformed address invalid, and IsFollowablePage refuses an invalid
    // address.
    if (next.isString() && !next.toString().isEmpty())
        page.next = QUrl(next.toString(), QUrl::StrictMode);
    return page;
}

std::optional<ListedPrediction> FindPredictionForAudio(const QList<ListedPrediction>& predictions,
                                                       const QString& audioUrl)
{
    // An empty address would match every prediction listed without an audio_path, so it finds
    // nothing instead.
    if (audioUrl.isEmpty())
        return std::nullopt;
    for (const ListedPrediction& prediction : predictions)
        if (prediction.audioPath == audioUrl)
            return prediction;
    return std::nullopt;
}

QUrl PredictionListUrl(const QUrl& apiBase, const QDateTime& createdAfter)
{
    QUrl url = JoinUrlPath(apiBase, kListPath);
    // An invalid moment leaves the address without a created_after query.
    if (createdAfter.isValid()) {
        QUrlQuery query;
        // Converted to UTC first: 10:14:03.504 at +01:00 is sent as 09:14:03.504Z.
        query.addQueryItem(QStringLiteral("created_after"),
                           createdAfter.toUTC().toString(Qt::ISODateWithMs));
        url.setQuery(query);
    }
    return url;
}

bool IsFollowablePage(const QUrl& next, const QUrl& apiBase)
{
    const QUrl list = JoinUrlPath(apiBase, kListPath);
    // port(443) fills in a default on both sides, so an address without a port equals one with
    // :443. User info, a fragment or any other path is refused, even on the right host.
    return next.isValid() && !next.isRelative() && next.scheme() == list.scheme() &&
           next.host() == list.host() && next.port(443) == list.port(443) &&
           next.userInfo().isEmpty() && !next.hasFragment() && next.path() == list.path();
}

// Only the pointer's identity tells a current listing from an abandoned one, not its content.
struct PredictionListClient::Listing {
    QString apiKey;
    QString audioUrl; // set: stop at the page that holds its prediction
    std::function<void(const PredictionListOutcome&)> done;
    // Built up across pages: pages and predictions grow until deliver hands the outcome over.
    PredictionListOutcome outcome;
};

PredictionListClient::PredictionListClient(QNetworkAccessManager& manager, Endpoints endpoints,
                                           RequestTimeouts timeouts, int maxPages, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_endpoints(std::move(endpoints))
    , m_timeouts(timeouts)
    , m_maxPages(qMax(1, maxPages))
{
}

PredictionListClient::~PredictionListClient()
{
    // The listing under way is abandoned: its completion must not run into a caller that
    // is going away with this client.
    m_listing.reset();
    if (m_reply) {
        // Disconnected before the abort, which emits finished, so no handler runs against a client
        // that is being destroyed.
        m_reply->disconnect();
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void PredictionListClient::ListPredictions(const QString& apiKey, const QDateTime& createdAfter,
                                           std::function<void(const PredictionListOutcome&)> done)
{
    FindPrediction(apiKey, createdAfter, QString(), std::move(done));
}

void PredictionListClient::FindPrediction(const QString& apiKey, const QDateTime& createdAfter,
                                          const QString& audioUrl,
                                          std::function<void(const PredictionListOutcome&)> done)
{
    if (m_reply) {
        m_reply->disconnect();
        m_reply->abort();
        m_reply->deleteLater();
    }
    auto listing = std::make_shared<Listing>();
    listing->apiKey = apiKey;
    listing->audioUrl = audioUrl;
    listing->done = std::move(done);
    // Replacing m_listing abandons the previous listing; its done is never called, even if one of
    // its replies still finishes.
    m_listing = listing;
    requestPage(listing, PredictionListUrl(m_endpoints.replicateApi, createdAfter));
}

void PredictionListClient::requestPage(std::shared_ptr<Listing> listing, const QUrl& url)
{
    // The headers come from ServiceRequest for the list path; setUrl then puts in the real page
    // address, query included.
    QNetworkRequest request = ServiceRequest(m_endpoints, kListPath, listing->apiKey);
    request.setUrl(url);
    QNetworkReply* reply = m_manager.get(request);
    // Only the latest reply is tracked, and QPointer clears itself when that reply is deleted.
    m_reply = reply;

    // Both timers are children of the reply, so they are deleted with it.
    auto* connectionTimer = new QTimer(reply);
    connectionTimer->setSingleShot(true);
    connectionTimer->setInterval(m_timeouts.connectionMs);
    auto* silenceTimer = new QTimer(reply);
    silenceTimer->setSingleShot(true);
    silenceTimer->setInterval(m_timeouts.responseMs);
    // Set by a timer just before it aborts, so the finished handler can tell a time-out from other
    // failures.
    auto timedOut = std::make_shared<QString>();
    const QString host = url.host();

    connect(connectionTimer, &QTimer::timeout, reply, [reply, timedOut, host] {
        *timedOut = QStringLiteral("The connection to %1 timed out.").arg(host);
        reply->abort();
    });
    connect(silenceTimer, &QTimer::timeout, reply, [reply, timedOut, host] {
        *timedOut = QStringLiteral("The server %1 did not answer in time.").arg(host);
        reply->abort();
    });
    // The connection timer covers the time until the request is out; from then on, the silence
    // timer measures each wait for more of the answer.
    connect(reply, &QNetworkReply::requestSent, reply, [connectionTimer, silenceTimer] {
        connectionTimer->stop();
        silenceTimer->start();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, silenceTimer](qint64 received, qint64) {
                // Restarted only once requestSent has started it; progress seen earlier leaves it
                // stopped.
                if (silenceTimer->isActive())
                    silenceTimer->start();
                // A page is never this large: it is not read to its end.
                if (received > kMaxPredictionAnswerBytes) {
                    // Marked before the abort, so finishPage reports the size rather than the
                    // cancellation the abort causes.
                    reply->setProperty(kTooLargeProperty, true);
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this,
            [this, listing, reply, connectionTimer, silenceTimer, timedOut] {
                connectionTimer->stop();
                silenceTimer->stop();
                reply->deleteLater();
                if (m_reply == reply)
                    m_reply.clear();
                if (m_listing != listing)
                    return; // abandoned
                finishPage(listing, reply, *timedOut);
            });
    connectionTimer->start();
}

void PredictionListClient::finishPage(const std::shared_ptr<Listing>& listing, QNetworkReply* reply,
                                      const QString& timedOut)
{
    using Kind = PredictionListOutcome::Kind;
    PredictionListOutcome& outcome = listing->outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Checked first: the abort for size also leaves an error, which the transport test below would
    // take for a dropped connection.
    if (reply->property(kTooLargeProperty).toBool()) {
        outcome.kind = Kind::BadAnswer;
        outcome.status = status.toInt();
        outcome.failure = QStringLiteral("the answer is larger than 64 MB");
        deliver(listing);
        return;
    }
    // A 503 answer has a status and a server-range error, so it passes this test and is reported
    // as Refused.
    if (!timedOut.isEmpty() || !status.isValid() ||
        (error != QNetworkReply::NoError && !isHttpStatusError(error))) {
        outcome.kind = Kind::Transport;
        outcome.failure = timedOut.isEmpty() ? reply->errorString() : timedOut;
        deliver(listing);
        return;
    }
    outcome.status = status.toInt();
    const QByteArray body = reply->readAll();
    if (outcome.status != 200) {
        outcome.kind = Kind::Refused;
        outcome.detail = ServiceDetail(QString::fromUtf8(body));
        deliver(listing);
        return;
    }
    const PredictionPage page = ParsePredictionPage(body);
    if (!page.valid) {
        outcome.kind = Kind::BadAnswer;
        outcome.failure = page.problem;
        deliver(listing);
        return;
    }
    // Counted only for pages that parsed, so the page limit below sees only pages actually read.
    ++outcome.pages;
    outcome.predictions += page.predictions;
    // The search looks only at this page: a match on page 3 ends the listing without fetching page
    // 4.
    if (!listing->audioUrl.isEmpty()) {
        outcome.found = FindPredictionForAudio(page.predictions, listing->audioUrl);
        if (outcome.found) {
            outcome.kind = Kind::Listed;
            deliver(listing);
            return;
        }
    }
    if (page.next.isEmpty()) {
        outcome.kind = Kind::Listed;
        deliver(listing);
        return;
    }
    // Checked before the page limit, so a foreign next is reported even on the last allowed page.
    if (!IsFollowablePage(page.next, m_endpoints.replicateApi)) {
        outcome.kind = Kind::ForeignNext;
        outcome.failure = QStringLiteral("The next page is not on the service.");
        deliver(listing);
        return;
    }
    // With the default of 20, a 20th page that still names a next address ends as TooManyPages;
    // with a limit of 1, the first such page does.
    if (outcome.pages >= m_maxPages) {
        outcome.kind = Kind::TooManyPages;
        outcome.failure = QStringLiteral("More than %1 pages of predictions.").arg(m_maxPages);
        deliver(listing);
        return;
    }
    requestPage(listing, page.next);
}

void PredictionListClient::deliver(const std::shared_ptr<Listing>& listing)
{
    // Compared first, so if this listing was abandoned in the meantime, the newer one stays in
    // place.
    if (m_listing == listing)
        m_listing.reset();
    // Runs from the event loop already (a reply's finished signal); the listing is taken
    // out of this client first, so the completion may start another.
    listing->done(listing->outcome);
}
