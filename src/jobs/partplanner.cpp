/*
 * Builds one ffmpeg analysis run, parses its two outputs into pauses and loudness frames, plans
 * cut points from them, and builds ffmpeg's arguments for each part. Data flows
 * SoundAnalysisArguments, then ReadSilences over standard error and ReadLoudness over standard
 * output, then PlanParts, then PartArguments once per planned part. The helpers in the anonymous
 * namespace serve the parsers and the planner; nothing keeps state between calls.
 */
#include "jobs/partplanner.h"

#include "jobs/compactaudio.h"
#include "media/toolprocess.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

qint64 secondsToMs(double seconds)
{
    // NaN or infinity becomes 0 instead of an undefined rounding; 2.5 s gives 2500 ms.
    return std::isfinite(seconds) ? std::llround(seconds * 1000.0) : 0;
}

QList<QByteArray> linesOf(const QByteArray& output)
{
    QByteArray text = output;
    // Carriage returns become line breaks, so CRLF endings and CR-separated lines both split; the
    // empty pieces left over match no pattern.
    text.replace('\r', '\n');
    return text.split('\n');
}

// The cut in [windowStart, windowEnd] at the longest pause, if the window holds one.
std::optional<qint64> cutAtPause(const QList<SilenceSpan>& silences, qint64 windowStart,
                                 qint64 windowEnd)
{
    std::optional<qint64> cut;
    qint64 bestLength = -1;
    for (const SilenceSpan& silence : silences) {
        // Each pause is clipped to the window first; one lying outside it gives to <= from and is
        // skipped.
        const qint64 from = std::max(silence.startMs, windowStart);
        const qint64 to = std::min(silence.endMs, windowEnd);
        if (to <= from)
            continue;
        // Lengths to 100 ms, so that measuring noise does not decide between equal pauses;
        // the pauses come in order, so the later one wins a tie.
        const qint64 length = (to - from) / 100;
        if (length >= bestLength) {
            bestLength = length;
            // Example: a pause from 500000 to 503000 ms in a window ending at 600000 has length 30
            // and gives a cut at 501500.
            cut = from + (to - from) / 2;
        }
    }
    return cut;
}

// The cut in [windowStart, windowEnd] at the quietest frame, if frames were measured there.
std::optional<qint64> cutAtQuietest(const QList<LoudnessFrame>& loudness, qint64 frameMs,
                                    qint64 windowStart, qint64 windowEnd)
{
    std::optional<qint64> cut;
    // The first frame inside the window always sets best, since !cut is then true, so this 0 never
    // decides.
    double best = 0;
    for (qsizetype i = 0; i < loudness.size(); ++i) {
        const LoudnessFrame& frame = loudness[i];
        // Only frames lying wholly inside the window count.
        if (frame.startMs < windowStart || frame.startMs + frameMs > windowEnd)
            continue;
        // A frame is as quiet as it and its neighbours together: one quiet frame inside a
        // word is no place for a cut.
        const double before = i > 0 ? loudness[i - 1].levelDb : frame.levelDb;
        const double after = i + 1 < loudness.size() ? loudness[i + 1].levelDb : frame.levelDb;
        const double score = before + frame.levelDb + after;
        if (!cut || score <= best) {
            best = score;
            cut = frame.startMs + frameMs / 2;
        }
    }
    return cut;
}

} // namespace

QStringList SoundAnalysisArguments(const QString& source)
{
    // 16 × 100 = 1600 samples at 16 kHz make 100 ms frames; reset=1 measures each frame alone, and
    // file=- prints each level to standard output, while silencedetect logs to standard error at
    // info level.
    const QString filters =
        QStringLiteral(
            "aresample=16000,aformat=channel_layouts=mono,"
            "silencedetect=noise=-35dB:d=0.3,"
            "asetnsamples=n=%1:p=0,"
            "astats=metadata=1:reset=1:measure_perchannel=none:measure_overall=RMS_level,"
            "ametadata=mode=print:key=lavfi.astats.Overall.RMS_level:file=-")
            .arg(16 * kLoudnessFrameMs);
    // -map 0:a:0 takes the first audio stream; -f null - decodes without writing anything.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
            QStringLiteral("-loglevel"),    QStringLiteral("info"),     QStringLiteral("-i"),
            LocalMediaUrl(source),          QStringLiteral("-map"),     QStringLiteral("0:a:0"),
            QStringLiteral("-vn"),          QStringLiteral("-af"),      filters,
            QStringLiteral("-f"),           QStringLiteral("null"),     QStringLiteral("-")};
}

QList<SilenceSpan> ReadSilences(const QByteArray& ffmpegLog, qint64 durationMs)
{
    static const QRegularExpression startPattern(
        QStringLiteral(R"(silence_start:\s*(-?[0-9.]+(?:e[-+]?[0-9]+)?))"));
    static const QRegularExpression endPattern(
        QStringLiteral(R"(silence_end:\s*(-?[0-9.]+(?:e[-+]?[0-9]+)?))"));
    const auto clamp = [durationMs](qint64 ms) {
        return std::clamp<qint64>(ms, 0, durationMs);
    };
    QList<SilenceSpan> silences;
    std::optional<qint64> open;
    for (const QByteArray& bytes : linesOf(ffmpegLog)) {
        const QString line = QString::fromUtf8(bytes);
        if (const auto match = startPattern.match(line); match.hasMatch()) {
            // A second start before any end replaces the first.
            open = clamp(secondsToMs(match.captured(1).toDouble()));
        } else if (const auto ended = endPattern.match(line); ended.hasMatch()) {
            const qint64 end = clamp(secondsToMs(ended.captured(1).toDouble()));
            // An end without a start cannot be placed; silencedetect never writes one.
            if (open && end > *open)
                silences.append({*open, end});
            open.reset();
        }
    }
    // A pause still open at the end of the output runs to durationMs, provided it starts before
    // it.
    if (open && durationMs > *open)
        silences.append({*open, durationMs});
    return silences;
}

QList<LoudnessFrame> ReadLoudness(const QByteArray& metadataOutput)
{
    static const QByteArray timeKey = "pts_time:";
    static const QByteArray levelKey = "lavfi.astats.Overall.RMS_level=";
    QList<LoudnessFrame> frames;
    std::optional<qint64> frameStart;
    for (const QByteArray& line : linesOf(metadataOutput)) {
        // Only a line starting "frame:" that holds "pts_time:" opens a frame; an unreadable time
        // opens none, so the following level line is dropped.
        if (const qsizetype at = line.indexOf(timeKey); line.startsWith("frame:") && at >= 0) {
            bool ok = false;
            const double seconds = line.mid(at + timeKey.size()).trimmed().toDouble(&ok);
            frameStart = ok ? std::optional<qint64>(secondsToMs(seconds)) : std::nullopt;
        } else if (line.startsWith(levelKey) && frameStart) {
            bool ok = false;
            double level = line.mid(levelKey.size()).trimmed().toDouble(&ok);
            // An unreadable, infinite or NaN level, or one below kSilentDb, is stored as
            // kSilentDb.
            if (!ok || !std::isfinite(level) || level < kSilentDb)
                level = kSilentDb;
            // Each level pairs with the one open frame start, which is then consumed; a level with
            // no start before it is skipped.
            frames.append({*frameStart, level});
            frameStart.reset();
        }
    }
    return frames;
}

QList<PlannedPart> PlanParts(qint64 durationMs, const QList<SilenceSpan>& silences,
                             const QList<LoudnessFrame>& loudness, const PartLimits& limits)
{
    QList<PlannedPart> parts;
    // For a positive maxPartMs the window ends up between 0 and maxPartMs - 1, so its start lies
    // after start and every cut found inside it moves start forward.
    const qint64 window = std::clamp<qint64>(limits.searchWindowMs, 0, limits.maxPartMs - 1);
    qint64 start = 0;
    // A non-positive maxPartMs plans one part. Example with the defaults: 1500000 ms with no
    // pauses or frames is cut at 600000 and 1200000, the last part running from 1200000 to
    // 1500000.
    while (limits.maxPartMs > 0 && durationMs - start > limits.maxPartMs) {
        const qint64 limit = start + limits.maxPartMs;
        const qint64 windowStart = limit - window;
        qint64 cut = limit;
        if (const auto pause = cutAtPause(silences, windowStart, limit))
            cut = *pause;
        else if (const auto quiet = cutAtQuietest(loudness, kLoudnessFrameMs, windowStart, limit))
            cut = *quiet;
        parts.append({start, cut, false});
        start = cut;
    }
    // The last part ends at durationMs, or at start when durationMs is smaller; PartArguments
    // gives it no -to.
    parts.append({start, std::max(durationMs, start), true});
    return parts;
}

QString FfmpegSeconds(qint64 ms)
{
    const qint64 whole = std::max<qint64>(ms, 0);
    // Negative times become 0; the remainder is padded to three digits, so 5 ms gives "0.005".
    return QStringLiteral("%1.%2").arg(whole / 1000).arg(whole % 1000, 3, 10, QLatin1Char('0'));
}

QStringList PartArguments(const QString& source, const PlannedPart& part, const QString& target)
{
    QStringList arguments = CompactAudioArguments(source, target);
    // The cut goes right after the input, as options of the output.
    const qsizetype afterInput = arguments.indexOf(QStringLiteral("-i")) + 2;
    QStringList cut{QStringLiteral("-ss"), FfmpegSeconds(part.startMs)};
    if (!part.last)
        cut << QStringLiteral("-to") << FfmpegSeconds(part.endMs);
    // Inserting at rising indexes keeps the order -ss, start, -to, end.
    for (qsizetype i = 0; i < cut.size(); ++i)
        arguments.insert(afterInput + i, cut[i]);
    return arguments;
}
