// The parts of a long recording: the plan by tables, the readers on real ffmpeg output, and
// cuts at exact offsets.
#include "jobs/audioprobe.h"
#include "jobs/partplanner.h"
#include "media/toolprocess.h"

#include "mediablocktesting.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// GoogleTest uses this PrintTo when a PlannedPart appears in a failure message, writing it as
// {start, end} with ", last" added for the final part, e.g. {1200000, 1500000, last}.
void PrintTo(const PlannedPart& part, std::ostream* out)
{
    *out << "{" << part.startMs << ", " << part.endMs << (part.last ? ", last}" : "}");
}

// Likewise for SilenceSpan, written as [start, end] in milliseconds.
void PrintTo(const SilenceSpan& span, std::ostream* out)
{
    *out << "[" << span.startMs << ", " << span.endMs << "]";
}

namespace {

// One minute in milliseconds; the limit the plan cases check is 10 * kMinute = 600000.
constexpr qint64 kMinute = 60 * 1000;

// Frames of 100 ms at level dB from fromMs to toMs, with quieter dips where asked.
QList<LoudnessFrame> Frames(qint64 fromMs, qint64 toMs, double level,
                            const QList<std::pair<qint64, double>>& dips = {})
{
    // Frames cover fromMs up to but not including toMs, one every kLoudnessFrameMs, so 0 to 25
    // minutes gives 15000 frames. Each dip lowers the three frames from its start: a dip at
    // 1100000 covers 1100000, 1100100 and 1100200, so the quiet stretch is [1100000, 1100300) and
    // its middle, 1100150, is where the plan below expects the cut.
    QList<LoudnessFrame> frames;
    for (qint64 t = fromMs; t < toMs; t += kLoudnessFrameMs) {
        double value = level;
        // Every dip is checked for every frame, so where dips overlap the later one in the list
        // sets the level.
        for (const auto& [at, dipLevel] : dips) {
            if (t >= at && t < at + 3 * kLoudnessFrameMs)
                value = dipLevel;
        }
        frames.append({t, value});
    }
    return frames;
}

// A half-second pause ending on each multiple of 30 s up to and including the duration; 25 minutes
// gives 50 spans, the last [1499500, 1500000]. With equal pauses the latest in reach wins: the
// first part ends at 599750, the middle of [599500, 600000]. From there the limit is 1199750,
// which leaves the pause [1199500, 1200000] only 250 ms, so the whole pause [1169500, 1170000]
// wins and the cut is its middle, 1169750.
QList<SilenceSpan> EveryThirtySeconds(qint64 durationMs)
{
    QList<SilenceSpan> silences;
    for (qint64 t = 30000; t <= durationMs; t += 30000)
        silences.append({t - 500, t});
    return silences;
}

// One table row: the recording's length, what the silence and loudness readers would have found,
// and the exact parts expected.
struct PlanCase {
    const char* name;
    qint64 durationMs;
    QList<SilenceSpan> silences;
    QList<LoudnessFrame> loudness;
    QList<PlannedPart> expected;
};

class PartPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PartPlanTest, CutsInPausesAndKeepsEveryPartWithinTenMinutes)
{
    const PlanCase& c = GetParam();
    // Called without limits, so every case runs under the planner's defaults, under which no part
    // may exceed ten minutes.
    const QList<PlannedPart> parts = PlanParts(c.durationMs, c.silences, c.loudness);
    // ElementsAreArray checks count, order and every field of each part; the checks after it hold
    // for any plan, so they also catch a table row that was written wrongly.
    EXPECT_THAT(parts, ElementsAreArray(c.expected));
    // Whatever the cuts: the parts cover the recording once, in order, each within the limit.
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_EQ(parts.first().startMs, 0);
    EXPECT_EQ(parts.last().endMs, c.durationMs);
    // Each part is non-empty and at most 600000 ms long, only the final one is marked last, and
    // each starts where the previous one ended, so the parts tile the recording with no gap or
    // overlap.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        EXPECT_LE(parts[i].endMs - parts[i].startMs, 10 * kMinute);
        EXPECT_GT(parts[i].endMs, parts[i].startMs);
        EXPECT_EQ(parts[i].last, i + 1 == parts.size());
        if (i > 0) {
            EXPECT_EQ(parts[i].startMs, parts[i - 1].endMs);
        }
    }
}

// 600001 ms leaves a 1 ms last part, and with nothing to go on the cuts fall at each 600000. The
// pause [590000, 592000] is cut at its middle 591000 even with a -100 dB dip at 500000; the 3000
// ms pause at 490000 beats the 400 ms one at 598000 and is cut at 491500; the pause [595000,
// 640000] is clipped to the part's end 600000 and cut at 597500; the pause at 100 s lies too early
// in the first part, so that cut stays at the limit.
INSTANTIATE_TEST_SUITE_P(
    Recordings, PartPlanTest,
    ::testing::Values(
        PlanCase{"ShortRecordingIsOnePart", 4 * kMinute, {}, {}, {{0, 4 * kMinute, true}}},
        PlanCase{"ExactlyTenMinutesIsOnePart", 10 * kMinute, {}, {}, {{0, 10 * kMinute, true}}},
        PlanCase{"OneMillisecondMoreIsTwo",
                 10 * kMinute + 1,
                 {},
                 {},
                 {{0, 10 * kMinute, false}, {10 * kMinute, 10 * kMinute + 1, true}}},
        PlanCase{"NoSilenceNoMeasureCutsAtTheLimit",
                 25 * kMinute,
                 {},
                 {},
                 {{0, 600000, false}, {600000, 1200000, false}, {1200000, 1500000, true}}},
        // Equal pauses: the latest; a pause cut short by the limit counts by what is left.
        PlanCase{"SilenceEveryThirtySeconds",
                 25 * kMinute,
                 EveryThirtySeconds(25 * kMinute),
                 {},
                 {{0, 599750, false}, {599750, 1169750, false}, {1169750, 1500000, true}}},
        // The pause beats a quieter frame; the next window has no pause, so its quietest
        // frames (a dip of three) give the cut.
        PlanCase{"LongPauseAtNineFiftyThenQuietestPoint",
                 25 * kMinute,
                 {{590000, 592000}},
                 Frames(0, 25 * kMinute, -20, {{500000, -100}, {1100000, -60}}),
                 {{0, 591000, false}, {591000, 1100150, false}, {1100150, 1500000, true}}},
        PlanCase{"SixtyOneMinutes",
                 61 * kMinute,
                 {},
                 {},
                 {{0, 600000, false},
                  {600000, 1200000, false},
                  {1200000, 1800000, false},
                  {1800000, 2400000, false},
                  {2400000, 3000000, false},
                  {3000000, 3600000, false},
                  {3600000, 3660000, true}}},
        PlanCase{"LongerPauseBeatsALaterShortOne",
                 15 * kMinute,
                 {{490000, 493000}, {598000, 598400}},
                 {},
                 {{0, 491500, false}, {491500, 15 * kMinute, true}}},
        PlanCase{"PauseAcrossTheLimitIsCutInsideThePart",
                 12 * kMinute,
                 {{595000, 640000}},
                 {},
                 {{0, 597500, false}, {597500, 12 * kMinute, true}}},
        PlanCase{"PauseBeforeTheWindowIsNotUsed",
                 11 * kMinute,
                 {{100000, 110000}},
                 {},
                 {{0, 600000, false}, {600000, 11 * kMinute, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One reader case: raw ffmpeg log bytes, the recording length used to clip and close spans, and
// the spans expected.
struct SilenceLogCase {
    const char* name;
    QByteArray log;
    qint64 durationMs;
    QList<SilenceSpan> expected;
};

class SilenceReaderTest : public ::testing::TestWithParam<SilenceLogCase> {};

TEST_P(SilenceReaderTest, ReadsThePauses)
{
    const SilenceLogCase& c = GetParam();
    // ReadSilences takes the recording length because an open silence_start lasts to it and every
    // time is kept within [0, length].
    EXPECT_THAT(ReadSilences(c.log, c.durationMs), ElementsAreArray(c.expected));
}

// Times in seconds become whole milliseconds, rounded: 1.99994 gives 2000 and 4.8125 gives 4813.
// Lines may end in \n, \r or \r\n, and progress lines between entries are skipped. A start of
// -0.0125 s becomes 0, an end of 9.75 s in a 9000 ms recording becomes 9000, and a silence_end
// with no open start adds nothing. The lambda names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Logs, SilenceReaderTest,
    ::testing::Values(
        SilenceLogCase{"Pairs",
                       "Input #0, wav, from 'x.wav':\n"
                       "[silencedetect @ 0x55] silence_start: 1.99994\n"
                       "[silencedetect @ 0x55] silence_end: 3 | silence_duration: 1.00006\n"
                       "size=N/A time=00:00:05.00 bitrate=N/A speed= 500x\r"
                       "[silencedetect @ 0x55] silence_start: 4.5\r\n"
                       "[silencedetect @ 0x55] silence_end: 4.8125 | silence_duration: 0.3125\n",
                       10000,
                       {{2000, 3000}, {4500, 4813}}},
        SilenceLogCase{"OpenAtTheEndLastsToTheEnd",
                       "[silencedetect @ 0x1] silence_start: 7.25\n",
                       9000,
                       {{7250, 9000}}},
        SilenceLogCase{"TimesKeptWithinTheRecording",
                       "[silencedetect @ 0x1] silence_start: -0.0125\n"
                       "[silencedetect @ 0x1] silence_end: 0.5 | silence_duration: 0.5125\n"
                       "[silencedetect @ 0x1] silence_start: 8.5\n"
                       "[silencedetect @ 0x1] silence_end: 9.75 | silence_duration: 1.25\n",
                       9000,
                       {{0, 500}, {8500, 9000}}},
        SilenceLogCase{"EndWithoutStartIsIgnored",
                       "[silencedetect @ 0x1] silence_end: 2 | silence_duration: 1\n",
                       9000,
                       {}},
        SilenceLogCase{"NothingFound", "video:0kB audio:156kB\n", 9000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoudnessReaderTest, ReadsFramesAndSilence)
{
    const QList<LoudnessFrame> frames = ReadLoudness("frame:0    pts:0       pts_time:0\n"
                                                     "lavfi.astats.Overall.RMS_level=-24.083961\n"
                                                     "frame:1    pts:1600    pts_time:0.1\n"
                                                     "lavfi.astats.Overall.RMS_level=-inf\n"
                                                     "frame:2    pts:3200    pts_time:0.2\n"
                                                     "lavfi.astats.Overall.RMS_level=-300\n"
                                                     "lavfi.astats.Overall.RMS_level=-5\n");
    ASSERT_EQ(frames.size(), 3) << "a level without its frame line is not placed";
    EXPECT_EQ(frames[0].startMs, 0);
    EXPECT_DOUBLE_EQ(frames[0].levelDb, -24.083961);
    EXPECT_EQ(frames[1].startMs, 100);
    EXPECT_DOUBLE_EQ(frames[1].levelDb, kSilentDb);
    EXPECT_EQ(frames[2].startMs, 200);
    EXPECT_DOUBLE_EQ(frames[2].levelDb, kSilentDb);
}

// Milliseconds become seconds with exactly three decimals, so 5 ms is "0.005" and whole seconds
// keep ".000"; no millisecond of a cut offset is lost.
TEST(FfmpegSecondsTest, KeepsEveryMillisecond)
{
    EXPECT_EQ(FfmpegSeconds(599750), QStringLiteral("599.750"));
    EXPECT_EQ(FfmpegSeconds(5), QStringLiteral("0.005"));
    EXPECT_EQ(FfmpegSeconds(3660000), QStringLiteral("3660.000"));
}

// Both paths come back with a "file:" prefix. -ss and -to come after -i, where they are output
// options, so ffmpeg decodes and discards up to the offset instead of jumping, which keeps the cut
// exact: 599750 to 1169750 gives "-ss 599.750 -to 1169.750". The last part carries only -ss and
// runs to the end of the recording. The output path keeps its space inside one argument.
TEST(PartArgumentsTest, SeeksAfterTheInputAndLeavesTheLastPartOpen)
{
    const QStringList middle = PartArguments(
        QStringLiteral("/r/talk.wav"), {599750, 1169750, false}, QStringLiteral("/d/part 2.mp3"));
    // indexOf gives -1 when the input is missing, so requiring an index above 0 also ensures there
    // is an element before it that can hold "-i".
    const qsizetype input = middle.indexOf(QStringLiteral("file:/r/talk.wav"));
    ASSERT_GT(input, 0);
    EXPECT_EQ(middle[input - 1], QStringLiteral("-i"));
    EXPECT_EQ(middle.mid(input + 1, 4),
              QStringList({QStringLiteral("-ss"), QStringLiteral("599.750"), QStringLiteral("-to"),
                           QStringLiteral("1169.750")}));
    EXPECT_EQ(middle.last(), QStringLiteral("file:/d/part 2.mp3"));
    const QStringList last = PartArguments(QStringLiteral("/r/talk.wav"), {1169750, 1500000, true},
                                           QStringLiteral("/d/part 3.mp3"));
    EXPECT_FALSE(last.contains(QStringLiteral("-to")));
    EXPECT_TRUE(last.contains(QStringLiteral("1169.750")));
}

// Sound with two pauses, made by ffmpeg: tone 2 s, silence 1.5 s, noise 2 s, silence 0.8 s,
// tone 1 s (7.3 s).
class RealSoundTest : public ::testing::Test {
protected:
    // Builds the 7.3 s file once for the whole suite: five lavfi sources are joined by concat in
    // input order, and -ac 2 makes the file stereo, so the mono parts checked later come from
    // PartArguments and not from the source.
    static void SetUpTestSuite()
    {
        s_folder = new QTemporaryDir;
        s_source = s_folder->filePath(QStringLiteral("bursts.wav"));
        ASSERT_TRUE(RunFfmpeg(Lavfi(QStringLiteral("sine=f=300:d=2")) +
                              Lavfi(QStringLiteral("anullsrc=r=44100:cl=mono:d=1.5")) +
                              Lavfi(QStringLiteral("anoisesrc=d=2:a=0.3:r=44100")) +
                              Lavfi(QStringLiteral("anullsrc=r=44100:cl=mono:d=0.8")) +
                              Lavfi(QStringLiteral("sine=f=500:d=1")) +
                              QStringList{QStringLiteral("-filter_complex"),
                                          QStringLiteral("[0][1][2][3][4]concat=n=5:v=0:a=1"),
                                          QStringLiteral("-ac"), QStringLiteral("2"), s_source}));
    }
    // Deleting the QTemporaryDir removes the folder with the source and every part cut from it.
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    // Runs ffmpeg with the analysis arguments and a limit of 60000; the tests read silencedetect
    // lines from its standard error and per-frame levels from its standard output.
    static ToolRunResult analyse(const QString& file)
    {
        return RunTool(QStringLiteral("ffmpeg"), SoundAnalysisArguments(file), 60000);
    }

    // Static, so one file serves every test; the folder is a pointer because it must live from
    // SetUpTestSuite until TearDownTestSuite, outside any test object.
    static inline QTemporaryDir* s_folder = nullptr;
    static inline QString s_source;
};

TEST_F(RealSoundTest, AnalysisFindsThePausesAndMeasuresEveryFrame)
{
    const ToolRunResult run = analyse(s_source);
    ASSERT_TRUE(run.succeeded()) << run.standardError.toStdString();
    // The 20 ms tolerance allows for where silencedetect places the edges of the pauses at 2.0 to
    // 3.5 s and 5.5 to 6.3 s.
    const QList<SilenceSpan> silences = ReadSilences(run.standardError, 7300);
    ASSERT_EQ(silences.size(), 2) << run.standardError.toStdString();
    EXPECT_NEAR(silences[0].startMs, 2000, 20);
    EXPECT_NEAR(silences[0].endMs, 3500, 20);
    EXPECT_NEAR(silences[1].startMs, 5500, 20);
    EXPECT_NEAR(silences[1].endMs, 6300, 20);

    const QList<LoudnessFrame> frames = ReadLoudness(run.standardOutput);
    // 7300 ms in 100 ms frames makes 73, numbered 0 to 72; frame 25 starts at 2.5 s in the first
    // pause, frame 5 at 0.5 s in the first tone, and frame 45 at 4.5 s in the noise, which runs
    // from 3.5 to 5.5 s.
    ASSERT_EQ(frames.size(), 73);
    for (qsizetype i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].startMs, i * kLoudnessFrameMs);
    EXPECT_DOUBLE_EQ(frames[25].levelDb, kSilentDb) << "2.5 s lies in the first pause";
    // The tone at 1/8 of full scale (-21 dB), mixed from two channels into one at -3 dB.
    EXPECT_NEAR(frames[5].levelDb, -24, 1);
    EXPECT_GT(frames[45].levelDb, -25) << "the noise";
}

TEST_F(RealSoundTest, PartsCutAtTheirExactOffsets)
{
    const ToolRunResult run = analyse(s_source);
    ASSERT_TRUE(run.succeeded());
    // With a 4000 ms limit the first part must end by 4000, and the pause [2000, 3500] is searched
    // as [2500, 3500], middle 3000. The second part starts at about 3000 and must end by 7000, and
    // it uses [5500, 6300], middle 5900; the remaining 1400 ms fits in one last part, hence three
    // parts.
    const PartLimits limits{4000, 1500};
    const QList<PlannedPart> parts = PlanParts(7300, ReadSilences(run.standardError, 7300),
                                               ReadLoudness(run.standardOutput), limits);
    ASSERT_EQ(parts.size(), 3);
    // Cuts in the middle of each pause's share of the window: [2500, 3500] and [5500, 6300].
    EXPECT_NEAR(parts[0].endMs, 3000, 20);
    EXPECT_NEAR(parts[1].endMs, 5900, 20);

    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Each part is cut by ffmpeg and probed; the source is 44.1 kHz stereo, yet every part
        // must come out 16 kHz mono and within 100 ms of its planned length.
        const QString target = s_folder->filePath(QStringLiteral("part %1.mp3").arg(i + 1));
        const ToolRunResult cut =
            RunTool(QStringLiteral("ffmpeg"), PartArguments(s_source, parts[i], target), 60000);
        ASSERT_TRUE(cut.succeeded()) << cut.standardError.toStdString();
        const AudioProbeResult probed = ProbeAudioFile(QStringLiteral("ffprobe"), target);
        ASSERT_TRUE(probed.ok);
        EXPECT_EQ(probed.sampleRate, 16000);
        EXPECT_EQ(probed.channels, 1);
        EXPECT_NEAR(probed.durationMs, parts[i].endMs - parts[i].startMs, 100);
    }
    // The middle part's sound sits where the offset says: its pause ends 3500 - start into
    // it, and the next pause starts 5500 - start into it.
    const QString middle = s_folder->filePath(QStringLiteral("part 2.mp3"));
    const qint64 partLength = parts[1].endMs - parts[1].startMs;
    // The middle part is analysed like a recording of its own; it starts at about 3000, inside the
    // first pause, so its first silence starts at 0 and runs about 500 ms, and its second begins
    // about 2500 ms in.
    const QList<SilenceSpan> inPart = ReadSilences(analyse(middle).standardError, partLength);
    ASSERT_EQ(inPart.size(), 2);
    EXPECT_NEAR(inPart[0].startMs, 0, 20);
    EXPECT_NEAR(inPart[0].endMs, 3500 - parts[1].startMs, 20);
    EXPECT_NEAR(inPart[1].startMs, 5500 - parts[1].startMs, 20);
}

} // namespace
