/*
 * Passes each call of the job's service interface straight on to one of two clients: creating,
 * fetching and listing predictions go to ReplicateClient, while uploads, aborts, cancels and file
 * deletes go to FilesClient. Both clients get this object as their QObject parent, so Qt destroys
 * them with it. Arguments and completions pass through unchanged.
 */
#include "jobs/predictionservice.h"

ReplicatePredictionService::ReplicatePredictionService(const Endpoints& endpoints,
                                                       RequestTimeouts timeouts, QObject* parent)
    : QObject(parent)
    , m_client(new ReplicateClient(endpoints, timeouts, this))
    , m_files(new FilesClient(endpoints, timeouts, this))
{
}

// Defaulted: the QObject base deletes both child clients.
ReplicatePredictionService::~ReplicatePredictionService() = default;

void ReplicatePredictionService::upload(const QString& apiKey, const QString& localPath,
                                        Progress progress,
                                        std::function<void(const UploadOutcome&)> done)
{
    // The files client holds the upload, so abortUpload reaches the same object as the upload
    // under way.
    m_files->UploadFile(apiKey, localPath, std::move(progress), std::move(done));
}

void ReplicatePredictionService::abortUpload()
{
    m_files->abortUpload();
}

void ReplicatePredictionService::create(const QString& apiKey, const QString& modelVersion,
                                        const QString& audioUrl, const QString& modelName,
                                        const QString& format,
                                        std::function<void(const TReplicateResponse&)> done)
{
    m_client->CreatePrediction(apiKey, modelVersion, audioUrl, modelName, format, std::move(done));
}

void ReplicatePredictionService::fetch(const QString& apiKey, const QString& predictionId,
                                       std::function<void(const FetchAnswer&)> done)
{
    m_client->FetchPredictionAnswer(apiKey, predictionId, std::move(done));
}

void ReplicatePredictionService::cancel(const QString& apiKey, const QString& predictionId,
                                        std::function<void(const FilesOutcome&)> done)
{
    // Cancelling goes through the files client, not the prediction client.
    m_files->CancelPrediction(apiKey, predictionId, std::move(done));
}

void ReplicatePredictionService::deleteFile(const QString& apiKey, const QString& fileId,
                                            std::function<void(bool)> done)
{
    m_files->DeleteFile(apiKey, fileId, std::move(done));
}

void ReplicatePredictionService::list(const QString& apiKey, const QDateTime& createdAfter,
                                      std::function<void(const FetchAnswer&)> done)
{
    // The creation-time filter and the reply both belong to ReplicateClient; this only forwards
    // them.
    m_client->ListPredictions(apiKey, createdAfter, std::move(done));
}
