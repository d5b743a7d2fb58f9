#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class ToolProcess;

// What ffprobe found in a local file: whether it holds audio the model can read.
struct AudioProbeResult {
    bool ok = false;       // an audio stream with a sample rate, channels and a length
    qint64 durationMs = 0; // the audio's length, rounded to the millisecond
    int sampleRate = 0;    // samples per second
    int channels = 0;
    QString reason; // when not ok: why, in one short sentence
};

// ffprobe's arguments for file: the audio streams' rate, channels and length and the
// container's length, as JSON.
QStringList AudioProbeArguments(const QString& file);

// Reads ffprobe's JSON answer to AudioProbeArguments. ffprobe "reads" random bytes named
// .mp3 as an mp3 stream with no rate and no channels, so a stream counts only with both, and
// only with a length (its own, else the container's) above 0.
AudioProbeResult ReadAudioProbeAnswer(const QByteArray& json);

// The ffprobe that goes with ffmpeg (a path or a bare name): the one in the same folder when
// that is an executable file, else the bare name, looked up on PATH.
QString FfprobeBeside(const QString& ffmpeg);

// Checks a local file with ffprobe, as a process of its own, before anything is paid for.
class AudioProbe final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioProbe)

public:
    static constexpr int kDefaultTimeLimitMs = 60000;

    explicit AudioProbe(QObject* parent = nullptr);
    ~AudioProbe() override;

    // Probes file with ffprobe (a path or a bare name). done runs once, from the event loop.
    void start(const QString& ffprobe, const QString& file,
               std::function<void(const AudioProbeResult&)> done,
               int timeLimitMs = kDefaultTimeLimitMs);
    // Ends the probe; done then reports "The check was stopped."
    void stop();
    bool running() const;

private:
    ToolProcess* m_tool;
};

// The same check, waiting for ffprobe: for the command line and tests.
AudioProbeResult ProbeAudioFile(const QString& ffprobe, const QString& file,
                                int timeLimitMs = AudioProbe::kDefaultTimeLimitMs);
