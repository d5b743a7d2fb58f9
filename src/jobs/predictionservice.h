#pragma once

#include "service/filesclient.h"
#include "service/replicateclient.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

// The prediction service's calls as a conversion job makes them. Each completion runs once,
// from the event loop, on the thread of the caller; completions of calls still under way
// when the service object is destroyed never run.
class PredictionService {
public:
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    virtual ~PredictionService() = default;

    // Sends a local file; one upload at a time.
    virtual void upload(const QString& apiKey, const QString& localPath, Progress progress,
                        std::function<void(const UploadOutcome&)> done) = 0;
    // Ends the upload under way; its completion then reports an aborted upload.
    virtual void abortUpload() = 0;
    // Asks the service to run the model on the audio address; reports how that went.
    virtual void create(const QString& apiKey, const QString& modelVersion, const QString& audioUrl,
                        const QString& modelName, const QString& format,
                        std::function<void(const TReplicateResponse&)> done) = 0;
    virtual void fetch(const QString& apiKey, const QString& predictionId,
                       std::function<void(const FetchAnswer&)> done) = 0;
    virtual void cancel(const QString& apiKey, const QString& predictionId,
                        std::function<void(const FilesOutcome&)> done) = 0;
    // True when the file is no longer on the service.
    virtual void deleteFile(const QString& apiKey, const QString& fileId,
                            std::function<void(bool)> done) = 0;
    // The account's predictions created after the time, newest first (the first page).
    virtual void list(const QString& apiKey, const QDateTime& createdAfter,
                      std::function<void(const FetchAnswer&)> done) = 0;
};

// The real service over Qt Network: the prediction requests and the files API.
class ReplicatePredictionService final : public QObject, public PredictionService {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplicatePredictionService)

public:
    ReplicatePredictionService(const Endpoints& endpoints, RequestTimeouts timeouts = {},
                               QObject* parent = nullptr);
    ~ReplicatePredictionService() override;

    void upload(const QString& apiKey, const QString& localPath, Progress progress,
                std::function<void(const UploadOutcome&)> done) override;
    void abortUpload() override;
    void create(const QString& apiKey, const QString& modelVersion, const QString& audioUrl,
                const QString& modelName, const QString& format,
                std::function<void(const TReplicateResponse&)> done) override;
    void fetch(const QString& apiKey, const QString& predictionId,
               std::function<void(const FetchAnswer&)> done) override;
    void cancel(const QString& apiKey, const QString& predictionId,
                std::function<void(const FilesOutcome&)> done) override;
    void deleteFile(const QString& apiKey, const QString& fileId,
                    std::function<void(bool)> done) override;
    void list(const QString& apiKey, const QDateTime& createdAfter,
              std::function<void(const FetchAnswer&)> done) override;

private:
    ReplicateClient* m_client;
    FilesClient* m_files;
};
