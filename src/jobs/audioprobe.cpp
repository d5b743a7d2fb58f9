/*
 * Checks whether a local file holds audio the model can read, by running ffprobe and reading its
 * JSON answer. fileProblem rejects missing, special, unreadable and empty files before any process
 * starts. resultOfRun turns a stopped, unstarted or failed run into a one-sentence reason.
 * ReadAudioProbeAnswer takes the first audio stream that has a rate, channels and a positive
 * length. AudioProbe does this without waiting, through a ToolProcess it owns; ProbeAudioFile does
 * the same and waits, through RunTool.
 */
#include "jobs/audioprobe.h"

#include "media/toolprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include <cmath>

namespace {

AudioProbeResult refused(const QString& reason)
{
    AudioProbeResult result;
    result.reason = reason;
    return result;
}

// ffprobe gives numbers as strings ("44100", "3.030204") and channels as a number.
double numberIn(const QJsonValue& value)
{
    // channels arrives as a JSON number, the rate and lengths as strings. Anything unparsable,
    // infinite or NaN gives 0, which the callers treat as absent.
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// What is wrong with the file before ffprobe looks at it, or an empty string.
QString fileProblem(const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("The file does not exist.");
    // A pipe or a device would keep ffprobe reading for ever.
    if (!info.isFile())
        return QStringLiteral("This is not a file.");
    if (!info.isReadable())
        return QStringLiteral("The file cannot be read.");
    if (info.size() == 0)
        return QStringLiteral("The file is empty.");
    return {};
}

AudioProbeResult resultOfRun(const ToolRunResult& run)
{
    // Checked in this order: a stop wins over everything else, and a failure to start wins over a
    // bad exit status.
    if (run.stopped)
        return refused(QStringLiteral("The check was stopped."));
    if (!run.started)
        return refused(QStringLiteral("ffprobe could not be started: ") + run.error);
    if (!run.succeeded()) {
        if (!run.error.isEmpty())
            return refused(QStringLiteral("ffprobe: ") + run.error);
        // When the run has no error of its own, the last line ffprobe wrote to stderr explains the
        // refusal. Without one, the sentence just ends with a period.
        const QString line = LastToolErrorLine(run.standardError);
        return refused(QStringLiteral("The file is not a recording that can be read") +
                       (line.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + line));
    }
    return ReadAudioProbeAnswer(run.standardOutput);
}

} // namespace

QStringList AudioProbeArguments(const QString& file)
{
    // "-v error" keeps stderr to real errors, so LastToolErrorLine finds a meaningful line;
    // "-select_streams a" limits the answer to audio streams.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-select_streams"),
            QStringLiteral("a"),
            QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_type,sample_rate,channels,duration:format=duration"),
            QStringLiteral("-of"),
            QStringLiteral("json"),
            LocalMediaUrl(file)};
}

AudioProbeResult ReadAudioProbeAnswer(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Invalid JSON and a top-level array are both refused.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refused(QStringLiteral("ffprobe's answer could not be read."));
    const QJsonObject root = document.object();
    // A missing format or duration gives 0 through numberIn, so only a stream's own length can
    // then count.
    const double containerSeconds =
        numberIn(root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")));
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    bool anyAudio = false;
    for (const QJsonValue& value : streams) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() != QStringLiteral("audio"))
            continue;
        anyAudio = true;
        const double rate = numberIn(stream.value(QStringLiteral("sample_rate")));
        const double channels = numberIn(stream.value(QStringLiteral("channels")));
        // A stream without a rate or channels is skipped rather than refused, so a later audio
        // stream can still qualify.
        if (rate < 1 || channels < 1)
            continue;
        // Some containers (Matroska, WebM) give the length only for the whole file.
        double seconds = numberIn(stream.value(QStringLiteral("duration")));
        if (seconds <= 0)
            seconds = containerSeconds;
        // For example, "3.030204" seconds gives 3030 ms. A length under half a millisecond rounds
        // to 0.
        const qint64 ms = std::llround(seconds * 1000.0);
        // The first usable stream decides: if its length is not positive, the file is refused even
        // when a later stream might have a length.
        if (ms <= 0)
            return refused(QStringLiteral("The file's audio has no length."));
        AudioProbeResult result;
        result.ok = true;
        result.durationMs = ms;
        // Truncated toward zero; the fractional rates and channel counts that JSON allows lose
        // their fraction.
        result.sampleRate = int(rate);
        result.channels = int(channels);
        return result;
    }
    // anyAudio separates audio streams that lacked a rate or channels from files with no audio
    // stream at all.
    return refused(anyAudio ? QStringLiteral("The file's audio cannot be decoded.")
                            : QStringLiteral("The file holds no audio."));
}

QString FfprobeBeside(const QString& ffmpeg)
{
    const QFileInfo program(ffmpeg);
    // A bare name has no folder to look beside, so it goes straight to the PATH lookup. For
    // example, /opt/x/ffmpeg gives /opt/x/ffprobe when that file is executable.
    if (ffmpeg.contains(QLatin1Char('/'))) {
        const QFileInfo beside(program.dir().filePath(QStringLiteral("ffprobe")));
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStringLiteral("ffprobe");
}

AudioProbe::AudioProbe(QObject* parent)
    : QObject(parent)
    , m_tool(new ToolProcess(this))
{
}

AudioProbe::~AudioProbe() = default;

bool AudioProbe::running() const
{
    return m_tool->running();
}

void AudioProbe::start(const QString& ffprobe, const QString& file,
                       std::function<void(const AudioProbeResult&)> done, int timeLimitMs)
{
    const QString problem = fileProblem(file);
    if (!problem.isEmpty()) {
        // The refusal is queued rather than called here, so done runs from the event loop after
        // start has returned, as it does for a real run.
        QMetaObject::invokeMethod(
            this, [done = std::move(done), problem] { done(refused(problem)); },
            Qt::QueuedConnection);
        return;
    }
    // done moves into the completion callback, which maps the tool's result through resultOfRun
    // before calling it.
    m_tool->start(
        ffprobe, AudioProbeArguments(file),
        [done = std::move(done)](const ToolRunResult& run) { done(resultOfRun(run)); },
        timeLimitMs);
}

void AudioProbe::stop()
{
    m_tool->stop();
}

AudioProbeResult ProbeAudioFile(const QString& ffprobe, const QString& file, int timeLimitMs)
{
    // Same pre-check as start, but the refusal returns directly and ffprobe is waited for.
    const QString problem = fileProblem(file);
    if (!problem.isEmpty())
        return refused(problem);
    return resultOfRun(RunTool(ffprobe, AudioProbeArguments(file), timeLimitMs));
}
