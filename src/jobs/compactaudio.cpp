#include "jobs/compactaudio.h"

#include "media/toolprocess.h"

namespace {

// An MP3 frame at 16 kHz holds 576 samples (36 ms, 144 bytes at 32 kbit/s). Room for eight:
// ffmpeg's ID3 tag, the LAME tag frame, the encoder's delay and padding and the last frame
// made whole come to about 580 bytes (measured on 20 s and 60 s of sound).
constexpr qint64 kFrameMs = 36;
constexpr qint64 kFramesOfRoom = 8;

} // namespace

QStringList CompactAudioArguments(const QString& source, const QString& target)
{
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
            QStringLiteral("-loglevel"),    QStringLiteral("error"),
            QStringLiteral("-y"),           QStringLiteral("-i"),
            LocalMediaUrl(source),          QStringLiteral("-map"),
            QStringLiteral("0:a:0"),        QStringLiteral("-vn"),
            QStringLiteral("-ac"),          QString::number(CompactAudioFormat::kChannels),
            QStringLiteral("-ar"),          QString::number(CompactAudioFormat::kSampleRate),
            QStringLiteral("-c:a"),         QStringLiteral("libmp3lame"),
            QStringLiteral("-b:a"),         QStringLiteral("32k"),
            QStringLiteral("-f"),           QStringLiteral("mp3"),
            LocalMediaUrl(target)};
}

qint64 CompactAudioBytes(qint64 durationMs)
{
    const qint64 ms = std::max<qint64>(durationMs, 0) + kFramesOfRoom * kFrameMs;
    return ms * CompactAudioFormat::kBytesPerSecond / 1000;
}

bool SendCompactFile(qint64 sourceBytes, qint64 compactBytes)
{
    return compactBytes > 0 && compactBytes < sourceBytes;
}

bool CompactWouldBeSmaller(qint64 sourceBytes, qint64 durationMs)
{
    return durationMs > 0 && CompactAudioBytes(durationMs) < sourceBytes;
}
