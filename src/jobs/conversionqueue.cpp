/*
 * Runs a list of sources through conversion jobs, at most maxRunning at a time, each wrapped in a
 * QueueJobHost child keyed by its row index. pump starts the first waiting row whenever a slot is
 * free, once the start limiter and any pause asked for by a throttled create allow it. startRow
 * wires the host's progress, throttle and end signals back to its row. ended retires the host,
 * then either saves the subtitles on a one-thread writer pool or marks the row failed or canceled,
 * and queues another pump. finishIfIdle emits finished once no host runs or is retiring, no save
 * is under way and, while active, no row waits.
 */
#include "jobs/conversionqueue.h"

#include "jobs/conversionjob.h"
#include "jobs/queuejobhost.h"
#include "jobs/subtitlefallback.h"
#include "jobs/subtitletarget.h"
#include "subtitles/subtitlefile.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

// A running row shows the first detail that applies: converting, then throttled, then the upload
// percent, then the processing time. For example, uploadPercent 40 and not throttled gives
// "uploading 40%".
QString QueueStateText(const QueueItem& item)
{
    switch (item.state) {
    case QueueState::Waiting:
        return QStringLiteral("waiting");
    case QueueState::Running:
        if (item.converting)
            return QStringLiteral("converting");
        if (item.throttled)
            return QStringLiteral("waiting (the service asked to slow down)");
        if (item.uploadPercent >= 0)
            return QStringLiteral("uploading %1%").arg(item.uploadPercent);
        return QStringLiteral("processing ") + ElapsedText(item.seconds);
    case QueueState::Done:
        return QStringLiteral("done");
    case QueueState::Failed:
        return QStringLiteral("failed: ") + item.reason;
    case QueueState::Canceled:
        return QStringLiteral("canceled");
    }
    return {};
}

namespace {

// Holds maxRunning creates of each minute's budget back from new starts, with a floor of one. For
// example, 10 per minute and 3 running allow 7 starts; 2 per minute and 3 running allow 1.
int startsPerMinute(const QueueOptions& options)
{
    return qMax(1, options.createsPerMinute - options.maxRunning);
}

} // namespace

ConversionQueue::ConversionQueue(Endpoints endpoints, QueueOptions options, QObject* parent)
    : QObject(parent)
    , m_endpoints(std::move(endpoints))
    , m_options(std::move(options))
    , m_limiter(startsPerMinute(m_options), 60000)
    , m_pumpTimer(new QTimer(this))
{
    // Without a clock, a steady timer started here is used, so times count from the queue's
    // construction. The shared_ptr keeps that timer alive inside the stored lambda.
    if (!m_options.clock) {
        auto steady = std::make_shared<QElapsedTimer>();
        steady->start();
        m_options.clock = [steady] {
            return steady->elapsed();
        };
    }
    m_pumpTimer->setSingleShot(true);
    connect(m_pumpTimer, &QTimer::timeout, this, &ConversionQueue::pump);
    // One writer thread, so subtitle files are written one after another.
    m_writer.setMaxThreadCount(1);
}

ConversionQueue::~ConversionQueue()
{
    // Files being written are finished: a result the service delivered is never lost.
    m_writer.waitForDone();
    // Hosts are children; their jobs end with them and report nothing more.
    for (QueueJobHost* host : std::as_const(m_hosts))
        host->disconnect(this);
    // Retiring hosts are cut off as well, so their release no longer reaches a queue being
    // destroyed.
    for (QueueJobHost* host : std::as_const(m_retiring))
        host->disconnect(this);
}

qint64 ConversionQueue::now() const
{
    return m_options.clock();
}

bool ConversionQueue::add(const QString& source)
{
    const QString identity = SourceIdentity(source);
    // Two sources with the same identity count as one row.
    if (source.isEmpty() || m_identities.contains(identity))
        return false;
    m_identities.insert(identity);
    QueueItem item;
    item.source = source;
    m_items.append(item);
    emit rowsChanged();
    return true;
}

void ConversionQueue::removeFinished()
{
    // Running hosts, their signal lambdas and pending saves address rows by index. Removing rows
    // while active would shift those indices.
    if (isActive())
        return;
    for (int row = count() - 1; row >= 0; --row) {
        const QueueState state = m_items.at(row).state;
        if (state == QueueState::Waiting || state == QueueState::Running)
            continue;
        m_identities.remove(SourceIdentity(m_items.at(row).source));
        m_items.removeAt(row);
    }
    emit rowsChanged();
}

void ConversionQueue::start()
{
    // Failed and canceled rows are tried again, while done rows stay done. m_finishPending makes
    // finished fire once for this start.
    for (int row = 0; row < count(); ++row) {
        QueueItem& item = m_items[row];
        if (item.state == QueueState::Failed || item.state == QueueState::Canceled) {
            item.state = QueueState::Waiting;
            item.reason.clear();
            emit itemChanged(row);
        }
    }
    m_active = true;
    m_finishPending = true;
    pump();
}

void ConversionQueue::stop()
{
    m_active = false;
    m_pumpTimer->stop();
    // Each job cancels its prediction and removes its upload, then reports its end.
    const QList<QueueJobHost*> running = m_hosts.values();
    // The hosts are copied first, so the loop is unaffected if an end reported during stop removes
    // a host from m_hosts.
    for (QueueJobHost* host : running)
        host->stop();
    finishIfIdle();
}

void ConversionQueue::schedulePump(qint64 delayMs)
{
    // The timer is only restarted when it is idle or would fire later than asked. For example,
    // with 5000 ms left, a 2000 ms delay restarts it and an 8000 ms delay leaves it alone. Delays
    // are capped at one hour so they fit an int; a pump that comes early simply schedules again.
    if (!m_pumpTimer->isActive() || m_pumpTimer->remainingTime() > delayMs)
        m_pumpTimer->start(static_cast<int>(qMin<qint64>(delayMs, 3600000)));
}

void ConversionQueue::pump()
{
    m_pumpQueued = false;
    if (!m_active)
        return;
    while (runningCount() < m_options.maxRunning) {
        int next = -1;
        for (int row = 0; row < count(); ++row) {
            if (m_items.at(row).state == QueueState::Waiting) {
                next = row;
                break;
            }
        }
        if (next < 0)
            break;
        const qint64 at = now();
        // The wait is the longer of the throttle pause and the limiter's delay. For example,
        // paused until 30000 at 25000, with the limiter free, gives a 5000 ms wait.
        const qint64 delay = qMax(m_pausedUntil - at, m_limiter.delayAt(at));
        if (delay > 0) {
            schedulePump(delay);
            return;
        }
        // The start is counted before startRow, so a start that is refused still uses up the
        // limit.
        m_limiter.recordStart(at);
        startRow(next);
    }
    finishIfIdle();
}

void ConversionQueue::startRow(int row)
{
    QueueItem& item = m_items[row];
    QueueJobSettings settings;
    settings.apiKey = m_options.apiKey;
    settings.modelName = m_options.modelName;
    settings.vtt = m_options.vtt;
    settings.pollIntervalMs = m_options.pollIntervalMs;
    settings.clockIntervalMs = m_options.clockIntervalMs;
    settings.job.clock = m_options.jobClock;
    settings.job.dataFolder = m_options.temporaryFolder;
    // A 429 made nothing on the service: the job itself waits and sends the create again.
    settings.job.retryThrottledCreate = true;
    // Every job created by the queue takes its settings from the queue's options; only the source
    // differs from row to row.
    auto* host = new QueueJobHost(item.source, settings, m_endpoints, this);
    item.state = QueueState::Running;
    item.throttled = false;
    item.uploadPercent = -1;
    item.seconds = 0;
    item.reason.clear();
    m_hosts.insert(row, host);
    connect(host, &QueueJobHost::progressed, this, [this, row, host] {
        QueueItem& running = m_items[row];
        running.converting = host->converting();
        running.throttled = host->throttled();
        running.uploadPercent = host->uploadPercent();
        running.seconds = host->elapsedSeconds();
        emit itemChanged(row);
    });
    connect(host, &QueueJobHost::createThrottled, this, [this](qint64 waitMs) {
        // The service is over its limit for this key: no other file starts until then.
        m_pausedUntil = qMax(m_pausedUntil, now() + waitMs);
    });
    connect(host, &QueueJobHost::ended, this,
            [this, row, host](const ConversionEnd& end) { ended(row, host, end); });
    emit itemChanged(row);
    // A refused row fails at once. Its host is dropped without being retired, and the pump loop
    // goes on to the next waiting row.
    if (!host->start()) {
        // Refused before anything was sent: a missing file, a bad address.
        m_hosts.remove(row);
        QueueItem& refused = m_items[row];
        refused.state = QueueState::Failed;
        refused.reason = host->refusal().isEmpty()
                             ? QStringLiteral("The conversion could not start.")
                             : host->refusal();
        host->disconnect(this);
        host->deleteLater();
        emit itemChanged(row);
    }
}

void ConversionQueue::ended(int row, QueueJobHost* host, const ConversionEnd& end)
{
    // An end from a host that no longer owns this row is ignored.
    if (m_hosts.value(row) != host)
        return;
    m_hosts.remove(row);
    // The host is kept until it reports released, and finishIfIdle waits for that.
    retire(host);

    QueueItem& item = m_items[row];
    item.uploadPercent = -1;
    item.converting = false;
    item.throttled = false;
    if (end.result == ConversionResult::Succeeded) {
        // The row stays running until its file is written.
        save(row, end.subtitles);
    } else if (end.result == ConversionResult::Canceled) {
        item.state = QueueState::Canceled;
    } else {
        item.state = QueueState::Failed;
        item.reason = ConversionFailureLine(end);
    }
    emit itemChanged(row);
    // The next file starts from the event loop, after the job that ended has unwound.
    if (!m_pumpQueued) {
        m_pumpQueued = true;
        QMetaObject::invokeMethod(this, &ConversionQueue::pump, Qt::QueuedConnection);
    }
    // A stopped queue's pump returns at once, so the end check is run here instead.
    if (!m_active)
        finishIfIdle();
}

void ConversionQueue::retire(QueueJobHost* host)
{
    disconnect(host, &QueueJobHost::progressed, this, nullptr);
    disconnect(host, &QueueJobHost::ended, this, nullptr);
    m_retiring.insert(host);
    connect(host, &QueueJobHost::released, this, [this, host] {
        // Only the first release of a retiring host is acted on.
        if (!m_retiring.remove(host))
            return;
        host->disconnect(this);
        host->deleteLater();
        finishIfIdle();
    });
}

void ConversionQueue::save(int row, const QString& subtitles)
{
    // The targets already taken by this queue are passed in. The new target is added at once,
    // before its write runs.
    const QString target = SubtitleTargetPath(m_items.at(row).source, m_options.outputFolder,
                                              m_options.vtt, m_options.overwrite, m_written);
    m_written.insert(target);
    ++m_saving;
    // Paid subtitles are never thrown away: a place that cannot take them at the end (gone
    // read-only, full) gives way to the data folder.
    const QString dataFolder =
        m_options.dataFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : m_options.dataFolder;
    // The write runs on the worker thread. Its result comes back by a queued call, so saved
    // changes rows only on the queue's own thread.
    m_writer.start([this, row, target, subtitles, dataFolder] {
        const SubtitleWriteResult written = WriteSubtitlesOrFallback(subtitles, target, dataFolder);
        QMetaObject::invokeMethod(
            this, [this, row, written, subtitles] { saved(row, written, subtitles); },
            Qt::QueuedConnection);
    });
}

void ConversionQueue::saved(int row, const SubtitleWriteResult& written, const QString& subtitles)
{
    --m_saving;
    QueueItem& item = m_items[row];
    // An empty written path means neither the target nor the data folder took the file. A fallback
    // write counts as done, with its error kept as the row's note.
    if (written.writtenPath.isEmpty()) {
        item.state = QueueState::Failed;
        item.reason = OneLine(written.error);
    } else {
        item.state = QueueState::Done;
        item.outputPath = written.writtenPath;
        item.subtitles = subtitles;
        item.reason = written.fellBack ? OneLine(written.error) : QString();
    }
    emit itemChanged(row);
    finishIfIdle();
}

void ConversionQueue::finishIfIdle()
{
    // The queue is idle only when no job runs, no host is still retiring and no save is pending.
    if (runningCount() > 0 || !m_retiring.isEmpty() || m_saving > 0)
        return;
    if (m_active) {
        for (const QueueItem& item : std::as_const(m_items)) {
            if (item.state == QueueState::Waiting)
                return;
        }
        m_active = false;
    }
    if (m_pumpTimer->isActive() && !m_active)
        m_pumpTimer->stop();
    // finished fires only once for each start.
    if (!m_finishPending)
        return;
    m_finishPending = false;
    emit finished();
}
