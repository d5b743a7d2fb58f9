#include "jobs/conversionjob.h"

#include "jobs/jobrecord.h"
#include "jobs/localsource.h"
#include "jobs/predictionpoller.h"
#include "jobs/predictionservice.h"
#include "jobs/transcoder.h"
#include "media/mediafiles.h"
#include "service/backgroundwork.h"
#include "service/filesclient.h"
#include "service/pollbackoff.h"
#include "service/predictionanswer.h"
#include "subtitles/subtitles.h"
#include "subtitles/textbytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <random>

namespace {

const QString kModelVersion =
    QStringLiteral("7f686e243a96c7f6f0f481bcef24d688a1369ed3983cea348d1f43b879615766");

// Statuses after which the prediction never changes again, with no subtitles to show.
bool endedWithoutResult(const QString& status)
{
    return status == QLatin1String("failed") || status == QLatin1String("canceled") ||
           status == QLatin1String("aborted");
}

// A steady clock for the poll rhythm: unaffected by changes of the system's time.
qint64 steadyNow()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// A free file name in folder for the audio ffmpeg makes, taken at once by an empty file so
// that a second job or a second copy of the program never writes the same one.
QString reserveTemporaryAudio(const QString& folder)
{
    const QString base = QDir(folder).filePath(QStringLiteral("temp.mp3"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = UniqueFileName(base);
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
    }
    return {};
}

} // namespace

ConversionJob::ConversionJob(ConversionWindow& window, const Endpoints& endpoints,
                             RequestTimeouts timeouts, ConversionJobOptions options,
                             QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_options(std::move(options))
{
    m_service = m_options.service;
    if (!m_service) {
        m_ownService = std::make_unique<ReplicatePredictionService>(endpoints, timeouts);
        m_service = m_ownService.get();
    }
    m_transcoder = m_options.transcoder;
    if (!m_transcoder) {
        m_ownTranscoder = std::make_unique<Transcoder>();
        m_transcoder = m_ownTranscoder.get();
    }
    if (!m_options.clock)
        m_options.clock = steadyNow;
    if (!m_options.wallClock)
        m_options.wallClock = [] {
            return QDateTime::currentDateTimeUtc();
        };
    const quint32 seed = m_options.randomSeed ? *m_options.randomSeed : std::random_device{}();
    m_poller = std::make_unique<PredictionPoller>([this] { return now(); }, seed);
    m_createBackoff = std::make_unique<PollBackoff>(seed + 1);
}

ConversionJob::~ConversionJob()
{
    // The program is closing: the prediction goes on and stays in the record for the next
    // start; what lives only in this run goes.
    m_ownTranscoder.reset(); // ends ffmpeg before its output file is removed below
    for (Conversion* conversion : {m_pending.get(), m_active.get()}) {
        if (!conversion)
            continue;
        for (const QString& file : std::as_const(conversion->temporaryFiles))
            QFile::remove(file);
    }
}

qint64 ConversionJob::now() const
{
    return m_options.clock();
}

void ConversionJob::setDataFolder(const QString& folder)
{
    m_options.dataFolder = folder;
}

void ConversionJob::setClock(std::function<qint64()> clock)
{
    m_options.clock = clock ? std::move(clock) : std::function<qint64()>(steadyNow);
}

void ConversionJob::setRecordStore(std::shared_ptr<JobRecordStore> record)
{
    m_options.record = std::move(record);
}

void ConversionJob::report(ConversionStage stage, int percent)
{
    m_progress.stage = stage;
    m_progress.percent = percent;
    m_progress.waiting = WaitReason::None;
    m_progress.httpStatus = 0;
    m_progress.retryInSeconds = 0;
    reportProgress();
}

void ConversionJob::reportProgress()
{
    m_progress.elapsedSeconds = ElapsedSeconds;
    emit progressed(m_progress);
}

void ConversionJob::beginRequest()
{
    m_requestRunning = true;
    m_window.setInputHeld(true);
}

void ConversionJob::endRequest()
{
    m_requestRunning = false;
    m_window.setInputHeld(false);
}

bool ConversionJob::running() const
{
    return m_pending || m_active;
}

void ConversionJob::updateRunning()
{
    const bool isRunning = running();
    if (isRunning == m_wasRunning)
        return;
    m_wasRunning = isRunning;
    emit runningChanged(isRunning);
}

void ConversionJob::record(Conversion& conversion)
{
    if (!m_options.record)
        return;
    JobRecordData data;
    data.predictionId = conversion.stage == Stage::Polling ? PredictionId : QString();
    data.fileId = conversion.fileId;
    data.started = conversion.started;
    // Without the record (another copy of the program holds it) the conversion runs all
    // the same; it only cannot outlive this run.
    conversion.recorded = m_options.record->save(data);
}

void ConversionJob::NormaleDon()
{
    m_window.setConvertEnabled(true);
    m_window.setClockTimerEnabled(false);
}

bool ConversionJob::ConvertUsingReplicate()
{
    // The window holds the user's input while a request runs; a call that still gets here
    // (a command replayed from the queue arrives only afterwards) waits for nothing.
    if (m_requestRunning)
        return false;

    const QString typedKey = m_window.apiKeyText();
    const QString key = Utf8Trim(typedKey);
    if (key != typedKey)
        m_window.setApiKeyText(key);
    if (key.isEmpty()) {
        emit refused({ConversionRefusal::Reason::NoKey, {}});
        return false;
    }
    // A URL of blanks passes: the service judges it.
    const QString audioUrl = m_window.audioUrlText();
    if (audioUrl.isEmpty()) {
        emit refused({ConversionRefusal::Reason::NoAudio, {}});
        return false;
    }
    const std::optional<QString> localPath = LocalPathFromInput(audioUrl);
    if (localPath) {
        const QString problem = LocalFileProblem(*localPath);
        if (!problem.isEmpty()) {
            emit refused({ConversionRefusal::Reason::LocalFile, problem});
            return false;
        }
    }
    // A web address may take the place of a prediction being polled, as it always could;
    // anything else waits until the running conversion has ended.
    if (m_pending || (m_active && localPath)) {
        emit refused({ConversionRefusal::Reason::AlreadyRunning, {}});
        return false;
    }

    m_pending = std::make_unique<Conversion>();
    m_pending->key = key;
    m_pending->format = m_window.vttChosen() ? QStringLiteral("vtt") : QStringLiteral("srt");
    m_pending->modelName = m_window.modelName();
    m_pending->started = m_options.wallClock();
    updateRunning();
    m_window.setBusyCursor(true);
    m_progress = ConversionProgress{};

    if (!localPath) {
        create(audioUrl);
        return true;
    }
    m_pending->localPath = *localPath;
    m_progress.fileName = QFileInfo(*localPath).fileName();
    // A local file takes a while before the prediction exists; the clock runs from now.
    m_window.setConvertEnabled(false);
    ElapsedSeconds = 0;
    m_window.setClockTimerEnabled(true);
    if (LooksLikeVideo(*localPath) && m_window.convertVideoToAudio())
        transcode();
    else
        upload(*localPath);
    return true;
}

void ConversionJob::transcode()
{
    Conversion& conversion = *m_pending;
    conversion.stage = Stage::Transcoding;
    const QString programFolder = m_options.programFolder.isEmpty() && QCoreApplication::instance()
                                      ? QCoreApplication::applicationDirPath()
                                      : m_options.programFolder;
    const QString ffmpeg = FindHelperProgram(QStringLiteral("ffmpeg"), programFolder);
    if (ffmpeg.isEmpty() && !m_options.transcoder) {
        failPending(EndCause::NoFfmpeg, FailureKind::LocalFile);
        return;
    }
    const QString folder = m_options.dataFolder.isEmpty() ? QDir::tempPath() : m_options.dataFolder;
    const QString target = reserveTemporaryAudio(folder);
    if (target.isEmpty()) {
        ConversionEnd end;
        end.detail = QDir::toNativeSeparators(folder);
        failPending(EndCause::NoTemporaryFile, FailureKind::LocalFile, end);
        return;
    }
    conversion.temporaryFiles << target;
    report(ConversionStage::Transcoding);
    m_transcoder->start(ffmpeg, conversion.localPath, target,
                        [this, target](const AudioTranscoder::Result& result) {
                            if (!m_pending)
                                return;
                            if (m_pending->stopRequested || result.stopped) {
                                endPendingCanceled();
                            } else if (!result.ok) {
                                ConversionEnd end;
                                end.detail = result.error;
                                failPending(EndCause::TranscodeFailed, FailureKind::LocalFile, end);
                            } else {
                                upload(target);
                            }
                        });
}

void ConversionJob::upload(const QString& path)
{
    m_pending->stage = Stage::Uploading;
    report(ConversionStage::Uploading, 0);
    m_service->upload(
        m_pending->key, path,
        [this](qint64 sent, qint64 total) {
            if (!m_pending || m_pending->stage != Stage::Uploading || m_pending->stopRequested ||
                total <= 0)
                return;
            m_progress.percent = int(sent * 100 / total);
            reportProgress();
        },
        [this](const UploadOutcome& outcome) { uploaded(outcome); });
}

void ConversionJob::uploaded(const UploadOutcome& outcome)
{
    if (!m_pending)
        return;
    Conversion& conversion = *m_pending;
    using Kind = UploadOutcome::Kind;
    if (outcome.kind == Kind::Uploaded) {
        conversion.fileId = outcome.fileId;
        // The temporary audio has done its job.
        for (const QString& file : std::as_const(conversion.temporaryFiles))
            QFile::remove(file);
        conversion.temporaryFiles.clear();
        if (conversion.stopRequested) {
            endPendingCanceled();
            return;
        }
        record(conversion);
        create(outcome.url);
        return;
    }
    if (conversion.stopRequested || outcome.kind == Kind::Aborted) {
        endPendingCanceled();
        return;
    }
    ConversionEnd end;
    end.answer = outcome.body;
    switch (outcome.kind) {
    case Kind::TooLarge:
        failPending(EndCause::FileTooLarge, FailureKind::LocalFile, end);
        return;
    case Kind::Unreadable:
        failPending(EndCause::FileUnreadable, FailureKind::LocalFile, end);
        return;
    case Kind::Refused:
        end.httpStatus = outcome.status;
        end.detail = outcome.detail.isEmpty() ? ServiceDetail(outcome.body) : outcome.detail;
        failPending(EndCause::UploadRefused, FailureKindForStatus(outcome.status), end);
        return;
    case Kind::BadAnswer:
        end.httpStatus = outcome.status;
        failPending(EndCause::UploadNotAFile, FailureKind::Answer, end);
        return;
    case Kind::Transport:
    default:
        end.detail = outcome.failure;
        failPending(EndCause::UploadFailed, FailureKind::Transport, end);
        return;
    }
}

void ConversionJob::create(const QString& audioUrl)
{
    Conversion& conversion = *m_pending;
    conversion.stage = Stage::Creating;
    conversion.audioUrl = audioUrl;
    report(ConversionStage::Creating);
    beginRequest();
    m_service->create(
        conversion.key, kModelVersion, audioUrl, conversion.modelName, conversion.format,
        [this](const TReplicateResponse& response) {
            if (response.kind == TReplicateResponse::Kind::Refused && response.httpStatus == 429 &&
                m_options.retryThrottledCreate && m_pending) {
                createThrottledAnswer(response);
                endRequest();
                return;
            }
            created(response);
            endRequest();
            // A stop asked for while the create ran goes out now that the prediction is
            // known.
            if (m_active && m_active->stopRequested && m_active->stage == Stage::Polling)
                sendCancel();
        });
}

void ConversionJob::created(const TReplicateResponse& response)
{
    if (!m_pending)
        return;
    // A start without an identifier cannot be polled; it ends as a failure and leaves any
    // prediction polled so far as it was.
    if (response.kind == TReplicateResponse::Kind::Started) {
        m_window.setConvertEnabled(false);
        if (m_pending->localPath.isEmpty())
            ElapsedSeconds = 0;
        m_window.setClockTimerEnabled(true);
        if (m_active) {
            // The new prediction takes the place of the one polled so far.
            std::unique_ptr<Conversion> replaced = std::move(m_active);
            replaced->recorded = false; // the new one's record takes its place
            ConversionEnd end;
            end.cause = EndCause::Replaced;
            end.kind = FailureKind::Refused;
            finish(std::move(replaced), end);
        }
        m_active = std::move(m_pending);
        m_active->stage = Stage::Polling;
        PredictionId = response.FID;
        PollCount = 0;
        m_progress.resumedStarted = QDateTime();
        report(ConversionStage::Starting);
        record(*m_active);
        startPolling();
        m_window.setBusyCursor(false);
        return;
    }
    ConversionEnd end;
    end.answer = response.FResponse;
    end.httpStatus = response.httpStatus;
    switch (response.kind) {
    case TReplicateResponse::Kind::Transport:
        end.detail = response.failure;
        failPending(EndCause::CreateFailed, FailureKind::Transport, end);
        return;
    case TReplicateResponse::Kind::Refused:
        end.detail = ServiceDetail(response.FResponse);
        failPending(EndCause::CreateRefused, FailureKindForStatus(response.httpStatus), end);
        return;
    default:
        failPending(EndCause::CreateNotStarted, FailureKind::Answer, end);
        return;
    }
}

void ConversionJob::createThrottledAnswer(const TReplicateResponse& response)
{
    Conversion& conversion = *m_pending;
    if (conversion.stopRequested) {
        // Nothing was created, so there is nothing to cancel on the service.
        endPendingCanceled();
        return;
    }
    const qint64 at = now();
    if (conversion.throttledSince < 0) {
        conversion.throttledSince = at;
        m_createBackoff->reset();
    }
    const qint64 wait =
        m_createBackoff->failed(RetryAfterMs(response.retryAfter, m_options.wallClock()));
    if (at + wait - conversion.throttledSince > kGiveUpMs) {
        if (!m_active)
            m_window.setPollTimerEnabled(false);
        ConversionEnd end;
        end.httpStatus = response.httpStatus;
        end.answer = response.FResponse;
        end.detail = ServiceDetail(response.FResponse);
        failPending(EndCause::CreateThrottled, FailureKind::Refused, end);
        return;
    }
    conversion.stage = Stage::Throttled;
    conversion.nextCreateAt = at + wait;
    showThrottledCountdown();
    // The ticks of the poll timer send the create again once the wait is over.
    m_window.setPollTimerEnabled(true);
    emit createThrottled(wait);
}

void ConversionJob::createAgainWhenDue()
{
    if (now() < m_pending->nextCreateAt) {
        showThrottledCountdown();
        return;
    }
    create(m_pending->audioUrl);
}

void ConversionJob::showThrottledCountdown()
{
    m_progress.stage = ConversionStage::WaitingToCreate;
    m_progress.percent = -1;
    m_progress.waiting = WaitReason::Throttled;
    m_progress.httpStatus = 429;
    m_progress.retryInSeconds = std::max<qint64>(1, (m_pending->nextCreateAt - now() + 999) / 1000);
    reportProgress();
}

void ConversionJob::startPolling()
{
    m_poller->start();
    m_window.setPollTimerEnabled(true);
}

bool ConversionJob::ResumeRecorded()
{
    if (!m_options.record || running())
        return false;
    const std::optional<JobRecordData> kept = m_options.record->load();
    if (!kept || !m_options.record->claim())
        return false;
    const QString key = Utf8Trim(m_window.apiKeyText());
    if (kept->predictionId.isEmpty()) {
        // The program closed between the upload and the create: only the file is left.
        deleteUploadedFile(key, kept->fileId, true);
        return false;
    }

    m_active = std::make_unique<Conversion>();
    m_active->stage = Stage::Polling;
    m_active->key = key;
    m_active->fileId = kept->fileId;
    m_active->started = kept->started.isValid() ? kept->started : m_options.wallClock();
    m_active->recorded = true;
    PredictionId = kept->predictionId;
    PollCount = 0;
    ElapsedSeconds =
        qint32(std::clamp<qint64>(m_active->started.secsTo(m_options.wallClock()), 0, 1 << 30));
    updateRunning();
    m_progress = ConversionProgress{};
    m_progress.resumedStarted = m_active->started;
    report(ConversionStage::Starting);
    emit clockTicked(ElapsedSeconds);
    m_window.setConvertEnabled(false);
    m_window.setClockTimerEnabled(true);
    startPolling();
    return true;
}

void ConversionJob::TimerReplicateTimer()
{
    // Never a tick inside another tick, a request, or a box that a tick shows.
    if (m_requestRunning)
        return;
    if (m_pending && m_pending->stage == Stage::Throttled)
        createAgainWhenDue();
    if (m_requestRunning || !m_active || m_active->stage != Stage::Polling)
        return;
    switch (m_poller->tick()) {
    case PredictionPoller::Tick::Countdown:
        showRetryCountdown();
        return;
    case PredictionPoller::Tick::TooSoon:
        return;
    case PredictionPoller::Tick::Poll:
        break;
    }
    ++PollCount;
    beginRequest();
    // The key is read anew on every tick, so a corrected key is used at once.
    m_service->fetch(m_window.apiKeyText(), PredictionId, [this](const FetchAnswer& answer) {
        fetched(answer);
        if (!m_readingAnswer)
            answerHandled();
    });
}

void ConversionJob::fetched(const FetchAnswer& answer)
{
    if (!m_active || m_active->stopRequested)
        return; // the cancel goes out instead
    if (PollCount == kPollLimit) {
        m_window.setPollTimerEnabled(false);
        NormaleDon();
        ConversionEnd end;
        end.cause = EndCause::PollLimit;
        end.kind = FailureKind::Answer;
        end.httpStatus = answer.status;
        end.answer = answer.answered ? answer.body : answer.failure;
        finishActive(end);
        return;
    }

    switch (ClassifyFetch(answer)) {
    case FetchVerdict::Transient:
        retryLater(answer);
        return;
    case FetchVerdict::Answer:
        if (m_poller->answered())
            report(m_progress.stage);
        handleStatus(answer.body);
        return;
    default:
        endOnRefusal(answer);
        return;
    }
}

void ConversionJob::retryLater(const FetchAnswer& answer)
{
    if (!m_poller->failed(RetryAfterMs(answer.retryAfter, m_options.wallClock()))) {
        // Ten minutes without one good answer: the service is out of reach.
        m_window.setPollTimerEnabled(false);
        NormaleDon();
        ConversionEnd end;
        end.cause = EndCause::ServiceUnreachable;
        end.kind = FailureKind::Transport;
        end.httpStatus = answer.answered ? answer.status : 0;
        end.answer = answer.answered ? answer.body : QString();
        end.detail = answer.answered ? ServiceDetail(answer.body) : answer.failure;
        finishActive(end);
        return;
    }
    const bool serverError = answer.answered && answer.status >= 500 && answer.status <= 599;
    m_progress.waiting = serverError ? WaitReason::ServerError : WaitReason::NetworkFailure;
    m_progress.httpStatus = answer.answered ? answer.status : 0;
    showRetryCountdown();
}

void ConversionJob::showRetryCountdown()
{
    m_progress.retryInSeconds = m_poller->secondsLeft();
    reportProgress();
}

void ConversionJob::endOnRefusal(const FetchAnswer& answer)
{
    m_window.setPollTimerEnabled(false);
    NormaleDon();
    ConversionEnd end;
    end.cause = EndCause::FetchRefused;
    end.httpStatus = answer.status;
    end.answer = answer.body;
    end.detail = ServiceDetail(answer.body);
    switch (ClassifyFetch(answer)) {
    case FetchVerdict::Credentials:
        end.kind = FailureKind::Key;
        break;
    case FetchVerdict::Billing:
        end.kind = FailureKind::Billing;
        break;
    case FetchVerdict::Gone:
        end.kind = FailureKind::Gone;
        break;
    default:
        end.kind = FailureKind::Refused;
        break;
    }
    finishActive(end);
}

void ConversionJob::answerHandled()
{
    endRequest();
    if (m_active && m_active->stopRequested && m_active->stage == Stage::Polling)
        sendCancel();
}

void ConversionJob::handleStatus(const QString& answer)
{
    const SubtitleFormat format =
        m_window.vttChosen() ? SubtitleFormat::WebVtt : SubtitleFormat::SubRip;
    if (answer.size() < kBackgroundReadChars) {
        handleReading(answer, ReadPredictionAnswer(answer, format));
        return;
    }
    // A long recording's answer is read, and its subtitles brought to the standard form, on
    // a worker thread: megabytes of work that would otherwise freeze the window. The request
    // stays under way until the reading is handled, so no tick and no input comes in
    // between; a stop asked for meanwhile goes out after it.
    m_readingAnswer = true;
    RunInBackground<PredictionReading>(
        this, [answer, format] { return ReadPredictionAnswer(answer, format); },
        [this, answer](const PredictionReading& reading) {
            m_readingAnswer = false;
            handleReading(answer, reading);
            answerHandled();
        });
}

void ConversionJob::handleReading(const QString& answer, const PredictionReading& reading)
{
    const PredictionAnswer& parsed = reading.answer;
    const QString& status = parsed.status;
    if (!parsed.hasStatus) {
        // Polling goes on: a later answer may be the real one.
        NormaleDon();
        emit answerNotUnderstood(answer);
        return;
    }

    ConversionEnd end;
    end.answer = answer;
    end.predictionStatus = status;
    if (status == QLatin1String("processing")) {
        PollCount = 0;
        m_progress.resumedStarted = QDateTime();
        report(ConversionStage::Processing);
    } else if (endedWithoutResult(status)) {
        m_window.setPollTimerEnabled(false);
        NormaleDon();
        end.cause = EndCause::PredictionEnded;
        end.kind = FailureKind::Prediction;
        end.detail = parsed.error;
        end.result = status == QLatin1String("canceled") ? ConversionResult::Canceled
                                                         : ConversionResult::Failed;
        finishActive(end);
    } else if (status == QLatin1String("succeeded")) {
        m_window.setPollTimerEnabled(false);
        NormaleDon();
        if (parsed.hasSubtitles) {
            end.result = ConversionResult::Succeeded;
            end.cause = EndCause::Succeeded;
            end.subtitles = reading.subtitles;
            end.format = reading.format;
            end.standardForm = reading.standard;
        } else {
            end.cause = EndCause::NoSubtitles;
            end.kind = FailureKind::Answer;
        }
        finishActive(end);
    }
    // Any other status ("starting", or one this program does not know): keep waiting.
}

void ConversionJob::Stop()
{
    Conversion* conversion = m_pending ? m_pending.get() : m_active.get();
    if (!conversion || conversion->stopRequested)
        return;
    conversion->stopRequested = true;
    report(ConversionStage::Canceling);
    switch (conversion->stage) {
    case Stage::Transcoding:
        m_transcoder->stop();
        break;
    case Stage::Uploading:
        m_service->abortUpload();
        break;
    case Stage::Creating:
        // The prediction is canceled as soon as the create tells its identifier.
        break;
    case Stage::Throttled:
        // Nothing was created yet: the wait simply ends.
        if (!m_active)
            m_window.setPollTimerEnabled(false);
        endPendingCanceled();
        break;
    case Stage::Polling:
        if (!m_requestRunning)
            sendCancel();
        // else: the cancel goes out when the fetch under way has ended.
        break;
    case Stage::Canceling:
        break;
    }
}

void ConversionJob::sendCancel()
{
    m_active->stage = Stage::Canceling;
    m_poller->stopWaiting();
    report(ConversionStage::Canceling);
    beginRequest();
    m_service->cancel(m_window.apiKeyText(), PredictionId, [this](const FilesOutcome& outcome) {
        cancelAnswered(outcome);
        if (!m_readingAnswer)
            endRequest();
    });
}

void ConversionJob::cancelAnswered(const FilesOutcome& outcome)
{
    if (!m_active)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(outcome.body.toUtf8());
    QString status;
    const bool understood = outcome.answered && outcome.status >= 200 && outcome.status <= 299 &&
                            document.isObject() &&
                            TryGetJsonString(document.object(), QStringLiteral("status"), status);
    if (understood && status == QLatin1String("succeeded")) {
        // Finished before the stop reached it: the subtitles are the user's all the same.
        m_active->stage = Stage::Polling;
        handleStatus(outcome.body);
        return;
    }
    m_window.setPollTimerEnabled(false);
    NormaleDon();
    ConversionEnd end;
    end.result = ConversionResult::Canceled;
    end.answer = outcome.body;
    end.httpStatus = outcome.answered ? outcome.status : 0;
    if (understood) {
        end.cause = EndCause::CancelConfirmed;
        end.predictionStatus = status;
    } else {
        end.cause = EndCause::CancelUnconfirmed;
        end.detail = outcome.answered ? ServiceDetail(outcome.body) : outcome.failure;
    }
    finishActive(end);
}

void ConversionJob::failPending(EndCause cause, FailureKind kind, ConversionEnd end)
{
    NormaleDon();
    m_window.setBusyCursor(false);
    end.result = ConversionResult::Failed;
    end.cause = cause;
    end.kind = kind;
    if (m_pending)
        finish(std::move(m_pending), end);
}

void ConversionJob::endPendingCanceled()
{
    NormaleDon();
    m_window.setBusyCursor(false);
    ConversionEnd end;
    end.result = ConversionResult::Canceled;
    end.cause = EndCause::CanceledBeforePrediction;
    finish(std::move(m_pending), end);
}

void ConversionJob::finishActive(ConversionEnd end)
{
    if (m_active)
        finish(std::move(m_active), std::move(end));
}

void ConversionJob::finish(std::unique_ptr<Conversion> conversion, ConversionEnd end)
{
    if (conversion) {
        for (const QString& file : std::as_const(conversion->temporaryFiles))
            QFile::remove(file);
        if (conversion->recorded && m_options.record && conversion->fileId.isEmpty())
            m_options.record->clear();
        if (!conversion->fileId.isEmpty())
            deleteUploadedFile(conversion->key.isEmpty() ? Utf8Trim(m_window.apiKeyText())
                                                         : conversion->key,
                               conversion->fileId, conversion->recorded);
        if (!conversion->localPath.isEmpty())
            end.fileName = QFileInfo(conversion->localPath).fileName();
        if (conversion->stage == Stage::Polling || conversion->stage == Stage::Canceling)
            end.predictionId = PredictionId;
    }
    updateRunning();
    emit ended(end);
}

void ConversionJob::deleteUploadedFile(const QString& key, const QString& fileId, bool recorded)
{
    std::shared_ptr<JobRecordStore> store = recorded ? m_options.record : nullptr;
    if (store) {
        // Until the service confirms, the record names only the file, so that a program
        // closed meanwhile deletes it at its next start.
        JobRecordData leftover;
        leftover.fileId = fileId;
        leftover.started = m_options.wallClock();
        store->save(leftover);
    }
    // A failed delete is never reported: the subtitles are what counts, and the service
    // removes old files by itself.
    ++m_pendingDeletes;
    m_service->deleteFile(key, fileId, [this, store, fileId](bool deleted) {
        if (store && deleted) {
            const std::optional<JobRecordData> now = store->load();
            if (!now || (now->predictionId.isEmpty() && now->fileId == fileId))
                store->clear();
        }
        if (--m_pendingDeletes == 0)
            emit uploadsDeleted();
    });
}

void ConversionJob::TimerElapsedTimer()
{
    ++ElapsedSeconds;
    emit clockTicked(ElapsedSeconds);
}
