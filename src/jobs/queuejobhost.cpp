/*
 * Runs one queued conversion with no window, acting as the window its ConversionJob talks to. The
 * constructor creates the job together with two timers: the poll timer's timeouts drive the job's
 * replicate polling, and the clock timer's drive its elapsed clock. The job switches those timers
 * on and off itself. Its progress, clock, refusal and end events become plain state here and are
 * passed on as progressed, createThrottled, ended and released. After ended, released is emitted
 * at once, or when the job's upload deletes are done or kReleaseLimitMs has passed.
 */
#include "jobs/queuejobhost.h"

#include <QTimer>

// m_job's initializer reads m_settings.job, so m_settings must stay declared before m_job in the
// class.
QueueJobHost::QueueJobHost(QString source, QueueJobSettings settings, const Endpoints& endpoints,
                           QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_settings(std::move(settings))
    , m_pollTimer(new QTimer(this))
    , m_clockTimer(new QTimer(this))
    , m_job(new ConversionJob(*this, endpoints, {}, m_settings.job, this))
{
    m_pollTimer->setInterval(m_settings.pollIntervalMs);
    m_clockTimer->setInterval(m_settings.clockIntervalMs);
    connect(m_pollTimer, &QTimer::timeout, m_job, &ConversionJob::TimerReplicateTimer);
    connect(m_clockTimer, &QTimer::timeout, m_job, &ConversionJob::TimerElapsedTimer);
    connect(m_job, &ConversionJob::createThrottled, this, &QueueJobHost::createThrottled);
    connect(m_job, &ConversionJob::progressed, this, &QueueJobHost::showProgress);
    connect(m_job, &ConversionJob::clockTicked, this, &QueueJobHost::progressed);
    // The refusal is only stored, as one line for refusal(); start() returns false in that case.
    connect(m_job, &ConversionJob::refused, this, [this](const ConversionRefusal& refusal) {
        m_refusal = ConversionRefusalLine(refusal);
    });
    connect(m_job, &ConversionJob::ended, this, [this](const ConversionEnd& end) {
        m_ended = true;
        m_pollTimer->stop();
        m_clockTimer->stop();
        emit ended(end);
        // With no deletes in flight, there is nothing to wait for, and the host may go at once.
        if (!m_job->deletingUploads()) {
            emit released();
            return;
        }
        // The job is kept until the service has the deletes: freeing it would abort them.
        connect(m_job, &ConversionJob::uploadsDeleted, this, &QueueJobHost::released);
        // The single-shot timer is parented to the host, so it cannot fire after the host is
        // destroyed.
        QTimer::singleShot(kReleaseLimitMs, this, &QueueJobHost::released);
    });
}

QueueJobHost::~QueueJobHost() = default;

bool QueueJobHost::start()
{
    return m_job->ConvertUsingReplicate();
}

bool QueueJobHost::isRunning() const
{
    return m_job->running();
}

void QueueJobHost::stop()
{
    // Stop reaches the job only once, and never after the end; repeated clicks do nothing.
    if (m_ended || m_stopping)
        return;
    m_stopping = true;
    m_job->Stop();
}

int QueueJobHost::elapsedSeconds() const
{
    return m_job->ElapsedSeconds;
}

void QueueJobHost::setPollTimerEnabled(bool enabled)
{
    if (enabled)
        m_pollTimer->start();
    else
        m_pollTimer->stop();
}

void QueueJobHost::setClockTimerEnabled(bool enabled)
{
    if (enabled)
        m_clockTimer->start();
    else
        m_clockTimer->stop();
}

void QueueJobHost::showProgress(const ConversionProgress& progress)
{
    m_converting = progress.stage == ConversionStage::Transcoding;
    // Only the Uploading stage reports a percent, clamped so that, for example, 140 becomes 100.
    // Any other stage gives -1.
    m_uploadPercent =
        progress.stage == ConversionStage::Uploading ? qBound(0, progress.percent, 100) : -1;
    emit progressed();
}
