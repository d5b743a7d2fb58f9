// The check before paying: real files made by ffmpeg, and files that only look like sound.
#include "jobs/audioprobe.h"

#include "mediablocktesting.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every suite derived from this fixture gets its own run of SetUpTestSuite and TearDownTestSuite,
// so each suite builds the sample files afresh in a new temporary folder and loses them when it
// ends.
class AudioProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Kept on the heap because the folder has to outlive single tests. QTemporaryDir removes
        // its folder, with everything in it, when deleted.
        s_folder = new QTemporaryDir;
        const QDir dir(s_folder->path());
        // Names that a shell or ffmpeg's own syntax would misread.
        s_mp3 = dir.filePath(QStringLiteral("-talk $1 'x'.mp3"));
        // The leading dash, the dollar sign, the quotes and the protocol-like prefix are what a
        // shell or ffmpeg's own syntax would misread.
        s_wav = dir.filePath(QStringLiteral("concat:meeting.wav"));
        s_video = dir.filePath(QStringLiteral("film.mkv"));
        s_silentVideo = dir.filePath(QStringLiteral("silent.mp4"));
        // The "file:" prefix makes ffmpeg take the name as a plain path, so "-talk" is not read as
        // an option and "concat:" is not read as a protocol. This makes a 2.5 s tone in two
        // channels at 44100 Hz, matching the Mp3 row below.
        ASSERT_TRUE(
            RunFfmpeg(Lavfi(QStringLiteral("sine=f=440:d=2.5")) +
                      QStringList{QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                                  QStringLiteral("44100"), QStringLiteral("file:") + s_mp3}));
        // A sine source gives one channel, so the Wav row expects 16000 Hz, mono and exactly 1250
        // ms.
        ASSERT_TRUE(RunFfmpeg(Lavfi(QStringLiteral("sine=f=300:d=1.25:sample_rate=16000")) +
                              QStringList{QStringLiteral("file:") + s_wav}));
        // A Matroska video gives the length for the whole file only, not for its streams.
        ASSERT_TRUE(RunFfmpeg(Lavfi(QStringLiteral("testsrc=size=64x48:rate=10:duration=3")) +
                              Lavfi(QStringLiteral("sine=f=500:d=3:sample_rate=48000")) +
                              QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                          QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                                          QStringLiteral("-ac"), QStringLiteral("1"), s_video}));
        // Has only a video stream, for the "holds no audio" refusal.
        ASSERT_TRUE(
            RunFfmpeg(Lavfi(QStringLiteral("testsrc=size=64x48:rate=10:duration=2")) +
                      QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"), s_silentVideo}));
        // fillRange writes 200000 / 4 = 50000 quint32 values, covering every byte. The fixed seed
        // 7 gives the same bytes on each run, so ffprobe reads them the same way each time.
        QByteArray noise(200000, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        s_random = dir.filePath(QStringLiteral("random.mp3"));
        ASSERT_TRUE(WriteBytes(s_random, noise));
        s_empty = dir.filePath(QStringLiteral("empty.mp3"));
        // A zero-byte file, refused before any decoding.
        ASSERT_TRUE(WriteBytes(s_empty, {}));
        s_text = dir.filePath(QStringLiteral("notes.wav"));
        // Text under a .wav name shows that the extension alone does not make a file count as
        // audio.
        ASSERT_TRUE(WriteBytes(s_text, "These are my notes, not a recording.\n"));
    }
    // Also resets the pointer, so the next suite's SetUpTestSuite starts from a clean state.
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

public:
    // Named by the tables of cases below.
    static inline QTemporaryDir* s_folder = nullptr;
    // Public so the parameter tables outside the class can take these members' addresses.
    static inline QString s_mp3, s_wav, s_video, s_silentVideo, s_random, s_empty, s_text;
};

// The cases hold pointers to the static paths, not copies. The tables are built before
// SetUpTestSuite fills the paths in, and the pointer is read only when the test runs.
struct Accepted {
    const char* name;
    const QString* file;
    qint64 durationMs;
    // How far the measured length may stray from durationMs: for the Mp3 row, anything from 2440
    // to 2560 passes.
    qint64 toleranceMs;
    int sampleRate;
    int channels;
};

class AcceptedAudioTest : public AudioProbeTest, public ::testing::WithParamInterface<Accepted> {};

TEST_P(AcceptedAudioTest, GivesTheLengthRateAndChannels)
{
    const Accepted& c = GetParam();
    const AudioProbeResult result = ProbeAudioFile(QStringLiteral("ffprobe"), *c.file);
    // The reason is streamed into the failure message, so a refusal shows why.
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_NEAR(result.durationMs, c.durationMs, c.toleranceMs);
    EXPECT_EQ(result.sampleRate, c.sampleRate);
    EXPECT_EQ(result.channels, c.channels);
    EXPECT_TRUE(result.reason.isEmpty());
}

// An MP3's length counts its last frame whole and its encoder delay.
INSTANTIATE_TEST_SUITE_P(
    Files, AcceptedAudioTest,
    ::testing::Values(Accepted{"Mp3", &AudioProbeTest::s_mp3, 2500, 60, 44100, 2},
                      Accepted{"Wav", &AudioProbeTest::s_wav, 1250, 0, 16000, 1},
                      Accepted{"VideoWithAudio", &AudioProbeTest::s_video, 3000, 60, 48000, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// reasonStart is matched as a prefix because some reasons, such as the text file's, carry more
// text after the colon.
struct Refused {
    const char* name;
    const QString* file;
    QString reasonStart;
};

class RefusedFileTest : public AudioProbeTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedFileTest, IsRefusedWithAReason)
{
    const Refused& c = GetParam();
    const AudioProbeResult result = ProbeAudioFile(QStringLiteral("ffprobe"), *c.file);
    EXPECT_FALSE(result.ok);
    // A refusal also reports no length.
    EXPECT_EQ(result.durationMs, 0);
    EXPECT_TRUE(result.reason.startsWith(c.reasonStart)) << result.reason.toStdString();
}

// The name lambda turns each case's name into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    ::testing::Values(
        // ffprobe "reads" these bytes as an mp3 stream with no rate and no channels.
        Refused{"RandomBytesNamedMp3", &AudioProbeTest::s_random,
                QStringLiteral("The file's audio cannot be decoded.")},
        Refused{"VideoWithoutAudio", &AudioProbeTest::s_silentVideo,
                QStringLiteral("The file holds no audio.")},
        Refused{"EmptyFile", &AudioProbeTest::s_empty, QStringLiteral("The file is empty.")},
        Refused{"TextFile", &AudioProbeTest::s_text,
                QStringLiteral("The file is not a recording that can be read: ")}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file and a folder are refused with exact reasons. A missing ffprobe is matched only by
// its start, since more follows it.
TEST_F(AudioProbeTest, MissingFileFolderAndMissingFfprobeAreRefused)
{
    EXPECT_EQ(
        ProbeAudioFile(QStringLiteral("ffprobe"), s_folder->filePath(QStringLiteral("gone.mp3")))
            .reason,
        QStringLiteral("The file does not exist."));
    EXPECT_EQ(ProbeAudioFile(QStringLiteral("ffprobe"), s_folder->path()).reason,
              QStringLiteral("This is not a file."));
    const AudioProbeResult noTool =
        ProbeAudioFile(s_folder->filePath(QStringLiteral("no-ffprobe")), s_mp3);
    EXPECT_FALSE(noTool.ok);
    EXPECT_TRUE(noTool.reason.startsWith(QStringLiteral("ffprobe could not be started")))
        << noTool.reason.toStdString();
}

// start hands the result to the callback later, from the event loop. The calls counter checks that
// each of the two probes reports exactly once.
TEST_F(AudioProbeTest, AsynchronousProbeReportsOnceFromTheEventLoop)
{
    AudioProbe probe;
    std::optional<AudioProbeResult> good;
    std::optional<AudioProbeResult> bad;
    int calls = 0;
    probe.start(QStringLiteral("ffprobe"), s_mp3, [&](const AudioProbeResult& r) {
        good = r;
        ++calls;
    });
    // running() is already true when start returns, before the event loop has turned.
    EXPECT_TRUE(probe.running());
    EXPECT_FALSE(good) << "never from inside start()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return good.has_value(); }, 30000));
    EXPECT_TRUE(good->ok);
    EXPECT_NEAR(good->durationMs, 2500, 60);
    EXPECT_FALSE(probe.running());

    AudioProbe second;
    second.start(QStringLiteral("ffprobe"), s_empty, [&](const AudioProbeResult& r) {
        bad = r;
        ++calls;
    });
    EXPECT_FALSE(bad);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bad.has_value(); }, 30000));
    EXPECT_EQ(bad->reason, QStringLiteral("The file is empty."));
    // A short extra turn of the event loop gives any repeated report a chance to arrive before the
    // count is checked.
    QTest::qWait(20);
    EXPECT_EQ(calls, 2);
}

// A probe that never finishes must still end with a reason, either by stop() or by the time limit
// given to start.
TEST_F(AudioProbeTest, StoppedOrHangingProbeEndsWithAReason)
{
    // A stand-in ffprobe that never answers.
    const QString hanging = s_folder->filePath(QStringLiteral("hanging-ffprobe"));
    // The script sleeps 30 s, longer than any wait here, so only stop() or the time limit can end
    // it.
    ASSERT_TRUE(WriteBytes(hanging, "#!/bin/sh\nexec sleep 30\n"));
    QFile::setPermissions(hanging, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    std::optional<AudioProbeResult> stopped;
    AudioProbe probe;
    probe.start(hanging, s_mp3, [&](const AudioProbeResult& r) { stopped = r; });
    // Stops only once the process is running, so stop() has something to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.running(); }, 1000));
    probe.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.has_value(); }, 10000));
    EXPECT_EQ(stopped->reason, QStringLiteral("The check was stopped."));

    std::optional<AudioProbeResult> late;
    // The same probe object is reused after stop(). The last argument, 100, is short enough that
    // the sleeping script runs past it.
    probe.start(
        hanging, s_mp3, [&](const AudioProbeResult& r) { late = r; }, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.has_value(); }, 10000));
    EXPECT_FALSE(late->ok);
    EXPECT_EQ(late->reason, QStringLiteral("ffprobe: The program took too long and was ended."));
}

// Feeds ffprobe-style JSON straight to ReadAudioProbeAnswer, with no process involved.
struct AnswerCase {
    const char* name;
    QByteArray json;
    bool ok;
    qint64 durationMs;
    QString reason;
};

class ProbeAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ProbeAnswerTest, IsReadByTheRules)
{
    const AnswerCase& c = GetParam();
    const AudioProbeResult result = ReadAudioProbeAnswer(c.json);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.durationMs, c.durationMs);
    EXPECT_EQ(result.reason, c.reason);
}

// A stream's own duration wins over the container's: "1.0005" s gives 1001 ms even though the
// format says 9, so the value is rounded up, not cut to 1000. Without a stream duration, the
// format's 61.25 gives 61250. A stream with rate 0 and channels 0 is skipped, so the next one's
// "2" gives 2000. A duration of "N/A" or 0.000000 counts as no length.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProbeAnswerTest,
    ::testing::Values(
        AnswerCase{"StreamLengthFirst",
                   R"({"streams":[{"codec_type":"audio","sample_rate":"8000","channels":1,
                       "duration":"1.0005"}],"format":{"duration":"9"}})",
                   true, 1001, QString()},
        AnswerCase{"ContainerLengthWhenTheStreamHasNone",
                   R"({"streams":[{"codec_type":"audio","sample_rate":"48000","channels":2}],
                       "format":{"duration":"61.25"}})",
                   true, 61250, QString()},
        AnswerCase{"FirstReadableStreamCounts",
                   R"({"streams":[{"codec_type":"audio","sample_rate":"0","channels":0},
                       {"codec_type":"audio","sample_rate":"22050","channels":1,"duration":"2"}]})",
                   true, 2000, QString()},
        AnswerCase{"NoLength",
                   R"({"streams":[{"codec_type":"audio","sample_rate":"44100","channels":2,
                       "duration":"N/A"}],"format":{"duration":"0.000000"}})",
                   false, 0, QStringLiteral("The file's audio has no length.")},
        AnswerCase{"NotJson", "garbage", false, 0,
                   QStringLiteral("ffprobe's answer could not be read.")},
        AnswerCase{"NoStreams", "{}", false, 0, QStringLiteral("The file holds no audio.")}),
    [](const auto& info) { return std::string(info.param.name); });

// FfprobeBeside gives back the bare name "ffprobe" unless an executable ffprobe sits in the same
// folder as the ffmpeg path it is given.
TEST(FfprobeBesideTest, FollowsTheFfmpegInUse)
{
    QTemporaryDir folder;
    const QString ffmpeg = folder.filePath(QStringLiteral("ffmpeg"));
    EXPECT_EQ(FfprobeBeside(QStringLiteral("ffmpeg")), QStringLiteral("ffprobe"));
    EXPECT_EQ(FfprobeBeside(ffmpeg), QStringLiteral("ffprobe")) << "none beside it";
    const QString beside = folder.filePath(QStringLiteral("ffprobe"));
    // The file exists but is not yet executable, so it is not chosen.
    ASSERT_TRUE(WriteBytes(beside, "#!/bin/sh\n"));
    EXPECT_EQ(FfprobeBeside(ffmpeg), QStringLiteral("ffprobe")) << "not executable";
    // Once the owner may execute it, its full path is returned.
    QFile::setPermissions(beside, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(FfprobeBeside(ffmpeg), beside);
}

} // namespace
