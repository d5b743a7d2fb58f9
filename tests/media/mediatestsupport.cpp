/*
 * Provides helpers shared by the media tests. RecordingLog collects whole lines and raw text
 * pieces. SyntheticAudioInput acts as a capture device that the test feeds by hand. SineTone
 * builds sound in the recording format. Probe and MakeToneFile run the external ffprobe and ffmpeg
 * tools. SyntheticAudioInput hands sound to its consumer only between a successful start() and
 * stop(), and it counts every call to either, whether or not the call succeeds.
 */
#include "mediatestsupport.h"

#include <QProcess>
#include <QtMath>

#include <cmath>

void RecordingLog::appendLine(const QString& line)
{
    lines.append(line);
    // A piece appended without a trailing newline would otherwise run into this line, so a newline
    // is added first to start the line on its own.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text += line + QLatin1Char('\n');
}

void RecordingLog::appendText(const QString& piece)
{
    pieces.append(piece);
    text += piece;
}

bool SyntheticAudioInput::start(Consumer consume)
{
    // The count goes up even when no device exists, so tests can check how often a start was
    // tried.
    ++starts;
    if (!hasDevice)
        return false;
    m_consume = std::move(consume);
    running = true;
    return true;
}

void SyntheticAudioInput::stop()
{
    ++stops;
    // Sound held back until stop still reaches the consumer before the consumer is dropped, as a
    // device would drain its buffer.
    if (running && !heldUntilStop.isEmpty())
        m_consume(heldUntilStop);
    running = false;
    m_consume = nullptr;
}

void SyntheticAudioInput::feed(const QByteArray& pcm)
{
    if (running)
        m_consume(pcm);
}

QByteArray SineTone(double seconds)
{
    // Any fractional frame is truncated; at the 16000 Hz the recording tests expect, 0.01 s gives
    // 160 frames.
    const int frames = int(seconds * RecordingFormat::kSampleRate);
    QByteArray pcm(frames * RecordingFormat::kBlockAlign, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < frames; ++i) {
        const auto value =
            qint16(std::lround(8000 * std::sin(2 * M_PI * 440 * i / RecordingFormat::kSampleRate)));
        for (int channel = 0; channel < RecordingFormat::kChannels; ++channel)
            samples[RecordingFormat::kChannels * i + channel] = value;
    }
    return pcm;
}

QString Probe(const QString& file, const QString& entries)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 entries, QStringLiteral("-of"), QStringLiteral("default=nw=1"), file});
    // A tool that fails, is missing or runs longer than 30 seconds gives an empty string, so any
    // expected text then fails to match.
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return QString();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

bool MakeToneFile(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-ac"),
                  QStringLiteral("2"), path});
    // ffmpeg's lavfi sine source makes a one-second 440 Hz tone in two channels, and -y overwrites
    // any file already at path.
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
}
