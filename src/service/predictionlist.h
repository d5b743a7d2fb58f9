#pragma once

#include "core/endpoints.h"
#include "service/replicateclient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// One prediction of the account as the list call gives it: what it takes to find the
// prediction that a create made when its answer was lost.
struct ListedPrediction {
    QString id;        // passes IsSafeServiceId
    QString status;    // as received
    QString audioPath; // "input"."audio_path"; empty when the input has none
    QString createdAt; // "created_at" as received (ISO 8601)
};

// One page of GET /v1/predictions read: {"next": ..., "previous": ..., "results": [...]}.
struct PredictionPage {
    bool valid = false;                  // a JSON object with a "results" array, at most 64 MB
    QString problem;                     // why it is not valid: one short line
    QList<ListedPrediction> predictions; // in the service's order, newest first
    // Results left out: not an object, or without a safe "id" or a "status" text.
    int skipped = 0;
    QUrl next; // the next page's address as given; empty on the last page
};
PredictionPage ParsePredictionPage(const QByteArray& body);

// The newest listed prediction whose input's audio_path is exactly the upload address; an
// upload's address is unique to it, so that is the prediction a create with it made.
std::optional<ListedPrediction> FindPredictionForAudio(const QList<ListedPrediction>& predictions,
                                                       const QString& audioUrl);

// The first page's address: the API's /v1/predictions with created_after set to the
// moment, in UTC, as ISO 8601 with milliseconds ("2026-12-10T09:14:03.504Z").
QUrl PredictionListUrl(const QUrl& apiBase, const QDateTime& createdAfter);

// Whether a "next" address may be followed with the key: the API's own scheme, host and
// port and the list's path, nothing but its query changed. Anything else would carry the
// key to whoever the answer named.
bool IsFollowablePage(const QUrl& next, const QUrl& apiBase);

// How a listing ended.
struct PredictionListOutcome {
    enum class Kind {
        Listed,       // every page read (or the search's prediction found): see predictions
        Transport,    // no answer: connection refused, TLS, time-out, dropped connection
        Refused,      // an answer other than 200: see status and detail
        BadAnswer,    // a 200 whose body is not a page of predictions: see failure
        TooManyPages, // the page limit reached with more pages left: predictions so far
        ForeignNext,  // a "next" address that IsFollowablePage refuses: predictions so far
    };
    Kind kind = Kind::Transport;
    QString failure; // the transport failure's message, or what was wrong with the answer
    int status = 0;  // the HTTP status of the last answer
    QString detail;  // the service's "detail", when it gave one
    QList<ListedPrediction> predictions;   // of every page read, newest first
    int pages = 0;                         // pages read
    std::optional<ListedPrediction> found; // the search's prediction, when it was asked for
};

// The prediction service's list call, GET /v1/predictions?created_after=..., following
// "next" pages up to a limit. The network client and the base address come from outside;
// every page has the connection and silence time-outs. One listing at a time: starting
// another abandons the one under way. The completion runs once, from the event loop;
// after the client is destroyed it never runs.
class PredictionListClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PredictionListClient)

public:
    // The service lists 100 predictions a page: 20 pages are the last 2000.
    static constexpr int kDefaultMaxPages = 20;

    PredictionListClient(QNetworkAccessManager& manager, Endpoints endpoints,
                         RequestTimeouts timeouts = {}, int maxPages = kDefaultMaxPages,
                         QObject* parent = nullptr);
    ~PredictionListClient() override;

    // Lists the predictions created at or after the moment.
    void ListPredictions(const QString& apiKey, const QDateTime& createdAfter,
                         std::function<void(const PredictionListOutcome&)> done);
    // Lists them until the page that holds the prediction made with the upload address
    // (FindPredictionForAudio); the outcome's found is set when one was.
    void FindPrediction(const QString& apiKey, const QDateTime& createdAfter,
                        const QString& audioUrl,
                        std::function<void(const PredictionListOutcome&)> done);

private:
    struct Listing;
    void requestPage(std::shared_ptr<Listing> listing, const QUrl& url);
    void finishPage(const std::shared_ptr<Listing>& listing, QNetworkReply* reply,
                    const QString& timedOut);
    void deliver(const std::shared_ptr<Listing>& listing);

    QNetworkAccessManager& m_manager;
    Endpoints m_endpoints;
    RequestTimeouts m_timeouts;
    int m_maxPages;
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<Listing> m_listing;
};
