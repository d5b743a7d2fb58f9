// The compact form of a recording for upload, made by the real ffmpeg.
#include "jobs/audioprobe.h"
#include "jobs/compactaudio.h"
#include "media/toolprocess.h"

#include "mediablocktesting.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs ffprobe on the file and returns only the asked-for entries as key=value lines, because
// default=nw=1 drops the section wrappers; standard error is ignored, and the run is given 30
// seconds. The trim removes the trailing newline, so an expected string can end without one.
QString ProbeFields(const QString& file, const QString& entries)
{
    const ToolRunResult run =
        RunTool(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 entries, QStringLiteral("-of"), QStringLiteral("default=nw=1"), file},
                30000);
    return QString::fromUtf8(run.standardOutput).trimmed();
}

class CompactAudioTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    // Runs the real ffmpeg with exactly the arguments the job would use, with a 120-second limit,
    // and returns the run so a test can check success and read standard error.
    ToolRunResult compact(const QString& source, const QString& target)
    {
        return RunTool(QStringLiteral("ffmpeg"), CompactAudioArguments(source, target), 120000);
    }
    // Each test writes into this folder, which is removed when the fixture goes, so file names can
    // repeat between tests.
    QTemporaryDir m_folder;
};

TEST_F(CompactAudioTest, StereoWavBecomesMuchSmallerMono16kHzMp3)
{
    const QString wav = path(QStringLiteral("interview 44k stereo.wav"));
    // Builds the source: a 20-second sine and 20 seconds of quiet noise merged into the two
    // channels of one stream, resampled to 44.1 kHz, so the WAV is stereo with different content
    // in each channel.
    ASSERT_TRUE(RunFfmpeg(
        Lavfi(QStringLiteral("sine=f=220:d=20")) + Lavfi(QStringLiteral("anoisesrc=d=20:a=0.05")) +
        QStringList{QStringLiteral("-filter_complex"), QStringLiteral("[0][1]amerge=inputs=2"),
                    QStringLiteral("-ar"), QStringLiteral("44100"), wav}));
    const QString mp3 = path(QStringLiteral("compact.mp3"));
    const ToolRunResult run = compact(wav, mp3);
    ASSERT_TRUE(run.succeeded()) << run.standardError.toStdString();

    // The compact form is a 16 kHz mono MP3 at a fixed 32 kbit/s, whatever the source rate and
    // channel count.
    EXPECT_EQ(ProbeFields(mp3, QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate")),
              QStringLiteral("codec_name=mp3\nsample_rate=16000\nchannels=1\nbit_rate=32000"));
    const qint64 wavBytes = QFileInfo(wav).size();
    const qint64 mp3Bytes = QFileInfo(mp3).size();
    // 44100 samples times 2 bytes times 2 channels times 20 seconds is 3,528,000 bytes of sound,
    // plus 78.
    EXPECT_EQ(wavBytes, 44100 * 2 * 2 * 20 + 78) << "ffmpeg's WAV header with its LIST chunk";
    // At 32 kbit/s, 20 seconds is about 80,000 bytes; forty times that is 3,200,000, still under
    // the WAV's 3,528,078.
    EXPECT_LT(mp3Bytes * 40, wavBytes);
    // The size follows from the length: the estimate is a little above what ffmpeg writes.
    EXPECT_LE(mp3Bytes, CompactAudioBytes(20000));
    // The written file must fall between 98 and 100 percent of the estimate made from the 20,000
    // ms length.
    EXPECT_GT(mp3Bytes, CompactAudioBytes(20000) * 98 / 100);
    EXPECT_TRUE(SendCompactFile(wavBytes, mp3Bytes));
    EXPECT_TRUE(CompactWouldBeSmaller(wavBytes, 20000));
    const AudioProbeResult probed = ProbeAudioFile(QStringLiteral("ffprobe"), mp3);
    ASSERT_TRUE(probed.ok);
    // The MP3 must still report the source's 20 seconds, within 100 ms.
    EXPECT_NEAR(probed.durationMs, 20000, 100);
}

TEST_F(CompactAudioTest, FileAlreadyCompactIsLeftAsItIs)
{
    const QString wav = path(QStringLiteral("talk.wav"));
    // A 30-second mono sine is written as WAV with ffmpeg's default settings.
    ASSERT_TRUE(RunFfmpeg(Lavfi(QStringLiteral("sine=f=330:d=30")) + QStringList{wav}));
    const QString once = path(QStringLiteral("once.mp3"));
    ASSERT_TRUE(compact(wav, once).succeeded());
    const AudioProbeResult probed = ProbeAudioFile(QStringLiteral("ffprobe"), once);
    ASSERT_TRUE(probed.ok);
    const qint64 onceBytes = QFileInfo(once).size();
    // Decided before transcoding, from the probe: nothing to gain.
    EXPECT_FALSE(CompactWouldBeSmaller(onceBytes, probed.durationMs));
    // And after it: the second compact file is no smaller than the first.
    const QString twice = path(QStringLiteral("twice.mp3"));
    ASSERT_TRUE(compact(once, twice).succeeded());
    // Compacting the compact file once more does not shrink it, so the size check keeps the first
    // one.
    EXPECT_FALSE(SendCompactFile(onceBytes, QFileInfo(twice).size()));
}

TEST_F(CompactAudioTest, VideoKeepsItsSoundOnly)
{
    const QString video = path(QStringLiteral("clip.mp4"));
    // The clip has a video stream and an AAC audio stream, 5 seconds each.
    ASSERT_TRUE(RunFfmpeg(Lavfi(QStringLiteral("testsrc=size=320x240:rate=25:duration=5")) +
                          Lavfi(QStringLiteral("sine=f=440:d=5")) +
                          QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                      QStringLiteral("-c:a"), QStringLiteral("aac"), video}));
    const QString mp3 = path(QStringLiteral("clip.mp3"));
    ASSERT_TRUE(compact(video, mp3).succeeded());
    // Only one stream comes out, and it is audio, so the video is dropped rather than carried into
    // the MP3.
    EXPECT_EQ(ProbeFields(mp3, QStringLiteral("stream=codec_type")),
              QStringLiteral("codec_type=audio"));
    EXPECT_TRUE(SendCompactFile(QFileInfo(video).size(), QFileInfo(mp3).size()));
}

TEST_F(CompactAudioTest, SourceWithoutSoundFailsAndLeavesNothingToSend)
{
    const QString video = path(QStringLiteral("mute.mp4"));
    ASSERT_TRUE(RunFfmpeg(Lavfi(QStringLiteral("testsrc=size=64x48:rate=10:duration=1")) +
                          QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"), video}));
    const QString mp3 = path(QStringLiteral("mute.mp3"));
    // The source has only video, so ffmpeg has no sound to encode and must fail.
    const ToolRunResult run = compact(video, mp3);
    EXPECT_FALSE(run.succeeded());
    EXPECT_FALSE(LastToolErrorLine(run.standardError).isEmpty());
    // The MP3 may not exist after the failure; its size is clamped to at least 0, which matches
    // the table's CompactFailed row, where a compact size of 0 is never sent.
    EXPECT_FALSE(
        SendCompactFile(QFileInfo(video).size(), std::max<qint64>(QFileInfo(mp3).size(), 0)));
}

// One row of the size decision: the two sizes feed SendCompactFile, and the source size with the
// length feeds CompactWouldBeSmaller.
struct DecisionCase {
    const char* name;
    qint64 sourceBytes;
    qint64 compactBytes;
    qint64 durationMs;
    bool sendCompact; // SendCompactFile
    bool worthMaking; // CompactWouldBeSmaller
};

class CompactDecisionTest : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(CompactDecisionTest, SendsTheCompactFileWhenItIsSmaller)
{
    const DecisionCase& c = GetParam();
    EXPECT_EQ(SendCompactFile(c.sourceBytes, c.compactBytes), c.sendCompact);
    EXPECT_EQ(CompactWouldBeSmaller(c.sourceBytes, c.durationMs), c.worthMaking);
}

// The rows show the rules: a compact file of equal size is not sent, a compact size of 0 is not
// sent, and a length of 0 means the compact file is not worth making. The first row is 44100 times
// 2 times 2 times 3600, which is 635,040,000 bytes, plus 44; an hour at 32 kbit/s is 14,400,000
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CompactDecisionTest,
    ::testing::Values(
        // An hour of 44.1 kHz stereo WAV: 635 MB against 14.4 MB.
        DecisionCase{"HourOfCdWav", 635040044, 14400576, 3600000, true, true},
        // An hour of 128 kbit/s MP3.
        DecisionCase{"HourOf128kMp3", 57600000, 14400576, 3600000, true, true},
        // Already 32 kbit/s: the compact file would be as big.
        DecisionCase{"HourOf32kMp3", 14400000, 14400576, 3600000, false, false},
        // Lower than the compact rate: left as it is.
        DecisionCase{"HourOf24kOpus", 10800000, 14400576, 3600000, false, false},
        DecisionCase{"EqualSizes", 1000, 1000, 1000, false, false},
        DecisionCase{"CompactFailed", 5000000, 0, 60000, false, true},
        DecisionCase{"UnknownLength", 5000000, 240000, 0, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
