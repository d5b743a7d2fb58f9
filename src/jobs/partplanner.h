#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A long recording goes to the model in parts of at most ten minutes, each cut in a pause,
// and each part's subtitles are shifted back by the part's exact start (see partjoin.h).
// One ffmpeg run over the recording (SoundAnalysisArguments) finds the pauses and measures
// the loudness; the plan is then a pure function of what it found.

// A pause found by ffmpeg's silencedetect, in milliseconds from the recording's start.
struct SilenceSpan {
    qint64 startMs = 0;
    qint64 endMs = 0;
    friend bool operator==(const SilenceSpan&, const SilenceSpan&) = default;
};

// The loudness of one short frame of the recording: the RMS level of its 16 kHz mono sound
// in dB below full scale (digital silence is kSilentDb).
struct LoudnessFrame {
    qint64 startMs = 0;
    double levelDb = 0;
};

// One part: the span of the recording it holds. The last part runs to the recording's end,
// wherever ffmpeg finds it, so that no sound after the probed length is lost.
struct PlannedPart {
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool last = false;
    friend bool operator==(const PlannedPart&, const PlannedPart&) = default;
};

struct PartLimits {
    qint64 maxPartMs = 10 * 60 * 1000; // the longest part
    // How far before a part's limit a cut may fall. A pause is looked for there; a part is
    // thus never shorter than maxPartMs - searchWindowMs, except the last.
    qint64 searchWindowMs = 2 * 60 * 1000;
};

inline constexpr double kSilentDb = -120.0;
// The loudness frames that SoundAnalysisArguments measures: 1600 samples at 16 kHz.
inline constexpr qint64 kLoudnessFrameMs = 100;

// ffmpeg's arguments for one pass over source's first audio stream, as 16 kHz mono:
// silencedetect (noise below -35 dB for at least 0.3 s) writes its pauses to standard error
// (ReadSilences), astats the RMS level of each 100 ms frame to standard output
// (ReadLoudness). Nothing is written to disk.
QStringList SoundAnalysisArguments(const QString& source);

// The pauses in silencedetect's lines "silence_start: X" and "silence_end: Y |
// silence_duration: Z" (seconds), in order. A pause still open at the end of the output
// lasts until durationMs; times are kept within 0 and durationMs.
QList<SilenceSpan> ReadSilences(const QByteArray& ffmpegLog, qint64 durationMs);

// The frames in ametadata's lines "frame:N pts:P pts_time:T" followed by
// "lavfi.astats.Overall.RMS_level=L", in order; "-inf" and anything below count as kSilentDb.
QList<LoudnessFrame> ReadLoudness(const QByteArray& metadataOutput);

// The parts of a recording of durationMs. A recording of at most maxPartMs is one part.
// Otherwise each cut lies in the search window before the part's limit: in the middle of
// the longest pause there (clipped to the window; lengths compared to 100 ms, the later
// pause winning a tie), or, where the window holds no pause, in the middle of its quietest
// frame (frames scored with their two neighbours, the later winning a tie), or, without
// loudness frames there, at the limit itself.
QList<PlannedPart> PlanParts(qint64 durationMs, const QList<SilenceSpan>& silences,
                             const QList<LoudnessFrame>& loudness, const PartLimits& limits = {});

// ffmpeg's arguments that cut part out of source as a compact MP3 (compactaudio.h) at
// target. The seek is placed after the input, so ffmpeg decodes from the start and cuts at
// the exact sample rather than at the nearest packet.
QStringList PartArguments(const QString& source, const PlannedPart& part, const QString& target);

// Seconds with millisecond precision, as ffmpeg's time options take them: 599750 ms gives
// "599.750".
QString FfmpegSeconds(qint64 ms);
