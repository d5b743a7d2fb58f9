#pragma once

#include <QString>
#include <QStringList>

// The compact form of a recording for upload: what the model hears (mono, 16 kHz) as MP3 at
// 32 kbit/s, 14.4 MB an hour, so that an hour and more fits the files API's 100 MB.
struct CompactAudioFormat {
    static constexpr int kSampleRate = 16000;
    static constexpr int kChannels = 1;
    static constexpr int kBitRate = 32000; // bits per second
    static constexpr int kBytesPerSecond = kBitRate / 8;
};

// ffmpeg's arguments that turn source (any local audio or video file) into the compact MP3
// target: its first audio stream only (-vn, -map 0:a:0), one channel at 16 kHz, 32 kbit/s
// constant bit rate, so that the file's size follows from its length.
QStringList CompactAudioArguments(const QString& source, const QString& target);

// The size of the compact form of a recording lasting durationMs: the sound at the constant
// bit rate, and room for the MP3 frames' rounding and the file's header.
qint64 CompactAudioBytes(qint64 durationMs);

// Whether to send the compact file instead of the file itself: whenever it is smaller. Both
// sizes in bytes; a compact file of no bytes (ffmpeg failed) is never sent.
bool SendCompactFile(qint64 sourceBytes, qint64 compactBytes);

// The same rule before transcoding, from the source's size and length (AudioProbe): false
// for a file that is already compact, so that it is sent as it is without running ffmpeg.
bool CompactWouldBeSmaller(qint64 sourceBytes, qint64 durationMs);
