#pragma once

#include "jobs/conversionjob.h"

#include <QObject>
#include <QString>

class QTimer;

// What a host of a queued conversion needs to know from its queue.
struct QueueJobSettings {
    QString apiKey;
    QString modelName;
    bool vtt = true;
    int pollIntervalMs = 1000;
    int clockIntervalMs = 1000;
    // The job's own clock and temporary folder; the defaults serve the program.
    ConversionJobOptions job;
};

// One conversion of the queue, run without a window: the job sees this host as its window.
// The host owns the job's two timers and keeps what the job's events report (the stage,
// upload progress, the clock, why it did not start), so that nothing modal ever appears for
// a queued file.
class QueueJobHost final : public QObject, public ConversionWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueueJobHost)

public:
    QueueJobHost(QString source, QueueJobSettings settings, const Endpoints& endpoints,
                 QObject* parent = nullptr);
    ~QueueJobHost() override;

    // Starts the conversion. False when the job refused to start (a bad input, told in
    // refusal()); ended() is then never emitted.
    bool start();
    // Asks the job to cancel on the service; ended() follows.
    void stop();
    bool stopping() const { return m_stopping; }
    bool isRunning() const;

    const QString& source() const { return m_source; }
    // The last upload progress in percent, or -1 while nothing is being uploaded.
    int uploadPercent() const { return m_uploadPercent; }
    // True while a video is being turned into audio before its upload.
    bool converting() const { return m_converting; }
    int elapsedSeconds() const;
    // Why the job refused to start, as one line; empty when it did not refuse.
    const QString& refusal() const { return m_refusal; }
    // True while the job waits to send a create that the service refused for too many
    // requests.
    bool throttled() const { return m_job->waitingToCreateAgain(); }
    ConversionJob& job() { return *m_job; }

    // ConversionWindow
    QString apiKeyText() const override { return m_settings.apiKey; }
    void setApiKeyText(const QString& text) override { m_settings.apiKey = text; }
    QString audioUrlText() const override { return m_source; }
    bool vttChosen() const override { return m_settings.vtt; }
    QString modelName() const override { return m_settings.modelName; }
    void setConvertEnabled(bool) override {}
    void setPollTimerEnabled(bool enabled) override;
    void setClockTimerEnabled(bool enabled) override;
    void setBusyCursor(bool) override {}
    void setInputHeld(bool) override {}

    // How long a host waits for its job's deletes after the end.
    static constexpr int kReleaseLimitMs = 15000;

signals:
    // The stage, the upload progress or the clock changed.
    void progressed();
    // The service refused the create for too many requests; the job tries again in waitMs.
    void createThrottled(qint64 waitMs);
    void ended(const ConversionEnd& end);
    // After ended(): the job's last requests (the deletes of its uploads) are done, or given
    // up after releaseLimitMs; the host may go.
    void released();

private:
    void showProgress(const ConversionProgress& progress);

    QString m_source;
    QueueJobSettings m_settings;
    QTimer* m_pollTimer;
    QTimer* m_clockTimer;
    ConversionJob* m_job;
    QString m_refusal;
    int m_uploadPercent = -1;
    bool m_converting = false;
    bool m_ended = false;
    bool m_stopping = false;
};
