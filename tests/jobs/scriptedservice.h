/*
 * Stands in for the prediction service in job tests. Each method appends a Call to calls, keeps
 * its completion callback in one slot per kind, and returns without answering. The test then calls
 * the matching answer method, which hands the callback its value, or calls uploadProgress to
 * report upload progress. A second call of one kind before the first is answered replaces the
 * stored callback, so only the latest call can be answered.
 */
#pragma once

#include "jobs/predictionservice.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// The prediction service as a script: every call is recorded and waits until the test
// answers it, so that a test walks the conversion job step by step with no sockets and no
// waiting.
class ScriptedService final : public PredictionService {
public:
    // One recorded call; key is the API key passed in, and create records only the audio address
    // among its several strings.
    struct Call {
        QString what; // "upload", "abort", "create", "fetch", "cancel", "delete", "list"
        QString key;
        QString argument; // the path, audio address, prediction or file identifier
    };

    void upload(const QString& apiKey, const QString& localPath, Progress progress,
                std::function<void(const UploadOutcome&)> done) override
    {
        calls.push_back({QStringLiteral("upload"), apiKey, localPath});
        m_uploadProgress = std::move(progress);
        m_upload = std::move(done);
    }
    // Aborting is only recorded; a stored upload callback stays and can still be answered.
    void abortUpload() override { calls.push_back({QStringLiteral("abort"), {}, {}}); }
    void create(const QString& apiKey, const QString&, const QString& audioUrl, const QString&,
                const QString&, std::function<void(const TReplicateResponse&)> done) override
    {
        calls.push_back({QStringLiteral("create"), apiKey, audioUrl});
        m_create = std::move(done);
    }
    void fetch(const QString& apiKey, const QString& predictionId,
               std::function<void(const FetchAnswer&)> done) override
    {
        calls.push_back({QStringLiteral("fetch"), apiKey, predictionId});
        m_fetch = std::move(done);
    }
    void cancel(const QString& apiKey, const QString& predictionId,
                std::function<void(const FilesOutcome&)> done) override
    {
        calls.push_back({QStringLiteral("cancel"), apiKey, predictionId});
        m_cancel = std::move(done);
    }
    void deleteFile(const QString& apiKey, const QString& fileId,
                    std::function<void(bool)> done) override
    {
        calls.push_back({QStringLiteral("delete"), apiKey, fileId});
        m_delete = std::move(done);
    }
    void list(const QString& apiKey, const QDateTime& createdAfter,
              std::function<void(const FetchAnswer&)> done) override
    {
        // The cutoff is stored as ISO text so tests can compare plain strings.
        calls.push_back({QStringLiteral("list"), apiKey, createdAfter.toString(Qt::ISODate)});
        m_list = std::move(done);
    }

    // Answers to the call under way of that kind; false when none waits.
    bool answerCreate(const TReplicateResponse& response) { return run(m_create, response); }
    bool answerFetch(const FetchAnswer& answer) { return run(m_fetch, answer); }
    bool answerCancel(const FilesOutcome& outcome) { return run(m_cancel, outcome); }
    bool answerUpload(const UploadOutcome& outcome) { return run(m_upload, outcome); }
    bool answerDelete(bool deleted) { return run(m_delete, deleted); }
    void uploadProgress(qint64 sent, qint64 total)
    {
        if (m_uploadProgress)
            m_uploadProgress(sent, total);
    }
    // True while a fetch has been stored and not yet answered, for instance right after a poll was
    // issued.
    bool fetchWaiting() const { return bool(m_fetch); }

    // The calls' names in order.
    QStringList callNames() const
    {
        QStringList names;
        for (const Call& call : calls)
            names << call.what;
        return names;
    }

    std::vector<Call> calls;

private:
    // The callback is cleared with std::exchange before it runs, so a callback that at once issues
    // another call of the same kind stores a fresh callback that is not wiped afterwards; a second
    // answer with nothing new waiting returns false.
    template <typename Done, typename Value> static bool run(Done& done, const Value& value)
    {
        if (!done)
            return false;
        Done taken = std::exchange(done, nullptr);
        taken(value);
        return true;
    }

    // Kept apart from the upload callback and not cleared by answerUpload, so progress can still
    // be reported after the outcome has been given.
    Progress m_uploadProgress;
    std::function<void(const UploadOutcome&)> m_upload;
    std::function<void(const TReplicateResponse&)> m_create;
    std::function<void(const FetchAnswer&)> m_fetch;
    std::function<void(const FilesOutcome&)> m_cancel;
    std::function<void(bool)> m_delete;
    std::function<void(const FetchAnswer&)> m_list;
};
