// The readable style on a 4,000-cue transcript: the model's own segments (whole sentences on
// one line, 150 to about 500 characters, 8 to 41 seconds) and, for comparison, 4,000 short
// cues of 2.7 seconds.
#include "platform/largebuffers.h"
#include "subtitles/readablestyle.h"
#include "subtitles/subtitles.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kCues = 4000;

// Sentences of a talk, joined into segments of the model's shape.
const char* const kSentences[] = {
    "So when we first started looking at the data from the northern stations, we noticed "
    "something odd.",
    "The temperatures were rising much faster than the models had predicted.",
    "And that was a surprise to everyone on the team, because those models had been "
    "calibrated against forty years of measurements.",
    "Nobody expected them to be that far off.",
    "We went back to the stations in the spring and checked every sensor by hand.",
    "Some of them had been moved, some had been painted over, and one was sitting in the "
    "shade of a new building.",
    "But even after we corrected for all of that, the trend was still there.",
    "Grüße aus Köln, sagte die Straßenbahnfahrerin, und dann fuhr sie einfach weiter.",
    "That is when Maria Gonzalez from the university in Madrid joined the project.",
    "She had seen the same pattern in the south, in a completely different climate.",
    "Okay.",
    "Right, and what did you do next?",
};

// A small fixed generator, so that every run styles the same transcript.
class Sequence {
public:
    std::uint32_t next(std::uint32_t below)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % below;
    }

private:
    std::uint32_t m_state = 20261211u;
};

SubtitleDocument modelSegments()
{
    SubtitleDocument document;
    document.header = QStringLiteral("WEBVTT");
    Sequence random;
    qint64 time = 0;
    int sentence = 0;
    for (int cue = 0; cue < kCues; ++cue) {
        const int wanted = 150 + int(random.next(251));
        QString text;
        while (text.size() < wanted) {
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += QString::fromUtf8(kSentences[sentence++ % std::size(kSentences)]);
        }
        // 12 to 20 characters a second.
        const qint64 length = qint64(text.size()) * 1000 / (12 + random.next(9));
        document.cues.push_back(SubtitleCue{QString(), time, time + length, QString(), {text}});
        time += length + (random.next(3) == 0 ? 0 : random.next(1500));
    }
    return document;
}

SubtitleDocument shortCues()
{
    SubtitleDocument document;
    document.header = QStringLiteral("WEBVTT");
    for (int cue = 0; cue < kCues; ++cue)
        document.cues.push_back(SubtitleCue{
            QString(),
            cue * 2700,
            cue * 2700 + 2700,
            QString(),
            {QStringLiteral("Cue %1: und dann sagte sie, dass die Straßenbahn in Köln heute "
                            "wieder einmal zu spät kam.")
                 .arg(cue)}});
    return document;
}

void styleBenchmark(benchmark::State& state, const SubtitleDocument& model)
{
    qsizetype characters = 0;
    for (const SubtitleCue& cue : model.cues)
        characters += cue.lines.front().size();
    ReadableStyleReport report;
    for (auto _ : state) {
        SubtitleDocument styled = ApplyReadableStyle(model, {}, &report);
        benchmark::DoNotOptimize(styled.cues.data());
    }
    state.counters["segments"] = double(model.cues.size());
    state.counters["cues"] = double(report.cueCount);
    state.counters["fast_cues"] = double(report.fastCues.size());
    state.counters["characters"] = double(characters);
}

void BM_ReadableStyleModelSegments(benchmark::State& state)
{
    styleBenchmark(state, modelSegments());
}
BENCHMARK(BM_ReadableStyleModelSegments)->Unit(benchmark::kMillisecond);

void BM_ReadableStyleShortCues(benchmark::State& state)
{
    styleBenchmark(state, shortCues());
}
BENCHMARK(BM_ReadableStyleShortCues)->Unit(benchmark::kMillisecond);

// What the window, the queue and the command line will run: read the model's WebVTT, style
// it, write the standard form.
void BM_StyleSubtitleTextModelSegments(benchmark::State& state)
{
    const QString delivered = WriteWebVtt(modelSegments());
    for (auto _ : state) {
        QString styled = StyleSubtitleText(delivered, SubtitleFormat::WebVtt);
        benchmark::DoNotOptimize(styled.data());
    }
    state.counters["input_kb"] = double(delivered.toUtf8().size()) / 1024;
}
BENCHMARK(BM_StyleSubtitleTextModelSegments)->Unit(benchmark::kMillisecond);

} // namespace

// Memory set up as the program sets it at start, so that large blocks behave as they do there.
int main(int argc, char** argv)
{
    GiveLargeBuffersTheirOwnMappings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
