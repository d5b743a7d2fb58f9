// Recording into WAV files from synthetic sound.
#include "media/mediafiles.h"
#include "media/recording.h"
#include "mediatestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtMath>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Reads a little-endian 32-bit WAV field at byte offset at; the caller must keep at+4 within
// bytes.
quint32 le32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// A missing or unreadable file gives an empty array, so the size assertion that precedes the field
// reads fails first.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a fresh temporary folder, so entries() sees only what the recording left there,
// and a fresh synthetic input whose counters start at zero.
class WavRecordingTest : public ::testing::Test {
protected:
    QString folder() const { return m_folder.path(); }
    QString target() const { return QDir(folder()).filePath(QStringLiteral("MyRecord.wav")); }
    QStringList entries() const
    {
        // Hidden entries are listed too, so a leftover file is noticed whatever its name.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_folder;
    SyntheticAudioInput m_input;
};

TEST_F(WavRecordingTest, OneSecondGivesAValidWavOfTheRightFormatAndSize)
{
    const QByteArray tone = SineTone(1.0);
    {
        // The recording lives in its own scope so that it is destroyed before the file is read
        // back and the input's counters are checked.
        WavRecording recording(m_input);
        recording.start(folder());
        // The device hands sound over in pieces as it comes.
        for (qsizetype at = 0; at < tone.size(); at += 1600 * 2)
            m_input.feed(tone.mid(at, 1600 * 2));
        ASSERT_TRUE(recording.finish(target()));
    }
    const QByteArray wav = readAll(target());
    // One second of 16000 frames at 2 bytes each is 32000 data bytes, after the 44-byte header.
    ASSERT_EQ(wav.size(), 44 + 32000);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // 32000 data bytes.
    EXPECT_EQ(le32(wav, 4), quint32(36 + 32000));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1);      // PCM
    EXPECT_EQ(le16(wav, 22), 1);      // channels
    EXPECT_EQ(le32(wav, 24), 16000u); // samples per second
    EXPECT_EQ(le32(wav, 28), 32000u); // bytes per second
    EXPECT_EQ(le16(wav, 32), 2);      // bytes per frame
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 32000u);
    EXPECT_EQ(wav.mid(44), tone);
    // ffprobe reads the file on its own, so the header fields are checked by a second parser as
    // well as byte by byte.
    EXPECT_EQ(Probe(target(), QStringLiteral("stream=codec_name,sample_rate,channels,duration")),
              QStringLiteral("codec_name=pcm_s16le\nsample_rate=16000\nchannels=1\n"
                             "duration=1.000000"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("MyRecord.wav")}) << "no partial file is left";
    EXPECT_EQ(m_input.starts, 1);
    EXPECT_EQ(m_input.stops, 1);
}

TEST_F(WavRecordingTest, SoundBufferedAtStopIsSaved)
{
    WavRecording recording(m_input);
    recording.start(folder());
    m_input.feed(SineTone(0.5));
    // Held sound reaches the file only if finish stops the input before it sizes the data: 0.5 s
    // fed plus 0.25 s held is 0.75 s, or 24000 bytes.
    m_input.heldUntilStop = SineTone(0.25);
    ASSERT_TRUE(recording.finish(target()));
    EXPECT_EQ(FileSizeByAttributes(target()), 44 + 32000 * 3 / 4);
}

TEST_F(WavRecordingTest, PartOfAFrameAtTheEndIsDropped)
{
    WavRecording recording(m_input);
    recording.start(folder());
    // 0.01 s is 160 frames, or 320 bytes; the one extra byte is half a frame and must not reach
    // the file.
    m_input.feed(SineTone(0.01) + QByteArray(1, '\x7f'));
    ASSERT_TRUE(recording.finish(target()));
    const QByteArray wav = readAll(target());
    EXPECT_EQ(wav.size(), 44 + 160 * 2);
    EXPECT_EQ(le32(wav, 40), 160u * 2);
}

TEST_F(WavRecordingTest, NoDeviceWritesNothing)
{
    m_input.hasDevice = false;
    WavRecording recording(m_input);
    recording.start(folder());
    // Without a device, start() still reports recording, and the failure shows only at finish,
    // which returns false and writes nothing.
    EXPECT_TRUE(recording.isRecording());
    EXPECT_FALSE(recording.finish(target()));
    EXPECT_FALSE(recording.isRecording());
    // The test expects -1 for a file that does not exist.
    EXPECT_EQ(FileSizeByAttributes(target()), -1);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(WavRecordingTest, EndingWhileRecordingSavesACompleteFile)
{
    {
        WavRecording recording(m_input);
        recording.start(folder());
        m_input.feed(SineTone(0.2));
    }
    const QByteArray wav = readAll(target());
    ASSERT_EQ(wav.size(), 44 + 6400);
    EXPECT_EQ(le32(wav, 40), 6400u);
    EXPECT_EQ(m_input.stops, 1);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("MyRecord.wav")});
}

TEST_F(WavRecordingTest, MissingFolderIsCreated)
{
    // The Desktop subfolder does not exist yet, so start must create it.
    const QString desk = QDir(folder()).filePath(QStringLiteral("Desktop"));
    WavRecording recording(m_input);
    recording.start(desk);
    m_input.feed(SineTone(0.1));
    EXPECT_TRUE(recording.finish(NextRecordingPath(desk)));
    // 0.1 s is 3200 bytes, so a size over 1024 shows that both the header and the sound arrived.
    EXPECT_GT(FileSizeByAttributes(QDir(desk).filePath(QStringLiteral("MyRecord.wav"))), 1024);
}

TEST(NextRecordingPathTest, StepsOverFilesAndFolders)
{
    QTemporaryDir folder;
    const QDir root(folder.path());
    EXPECT_EQ(NextRecordingPath(root.path()), root.filePath(QStringLiteral("MyRecord.wav")));
    // An empty file is enough to take the name.
    QFile(root.filePath(QStringLiteral("MyRecord.wav"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(NextRecordingPath(root.path()), root.filePath(QStringLiteral("MyRecord (2).wav")));
    // A folder with the next name is stepped over just like a file.
    root.mkdir(QStringLiteral("MyRecord (2).wav"));
    EXPECT_EQ(NextRecordingPath(root.path()), root.filePath(QStringLiteral("MyRecord (3).wav")));
}

TEST(WavHeaderTest, SizesFollowTheSound)
{
    const QByteArray header = WavHeader(1000);
    ASSERT_EQ(header.size(), 44);
    // 1036 is the 1000 data bytes plus 36, the same rule as in the one-second test.
    EXPECT_EQ(le32(header, 4), 1036u);
    EXPECT_EQ(le32(header, 40), 1000u);
}

// A device's own format turned into the recording format.
struct DeviceFormatCase {
    const char* name;
    int sampleRate;
    int channels;
    RecordingConverter::SampleKind kind;
};

// seconds of a 440 Hz tone at amplitude 0.25 in a device's format, the same on every channel
// except that the second channel is inverted when invertSecond (a mix then cancels out).
QByteArray DeviceTone(const DeviceFormatCase& f, double seconds, bool invertSecond = false)
{
    QByteArray pcm;
    // Frames are truncated as in SineTone; 1.0 s at 44100 Hz gives 44100 frames.
    const int frames = int(seconds * f.sampleRate);
    for (int i = 0; i < frames; ++i) {
        const double value = 0.25 * std::sin(2 * M_PI * 440 * i / f.sampleRate);
        for (int channel = 0; channel < f.channels; ++channel) {
            const double v = invertSecond && channel == 1 ? -value : value;
            char bytes[4];
            switch (f.kind) {
            case RecordingConverter::SampleKind::UInt8:
                // Unsigned 8-bit samples put silence at 128, so 0.25 becomes about 160.
                pcm.append(char(quint8(std::lround(128 + v * 127))));
                continue;
            case RecordingConverter::SampleKind::Int16:
                qToLittleEndian<qint16>(qint16(std::lround(v * 32767)), bytes);
                pcm.append(bytes, 2);
                continue;
            case RecordingConverter::SampleKind::Int32:
                // Each kind is scaled to its own full range, so every format carries the same 0.25
                // amplitude.
                qToLittleEndian<qint32>(qint32(std::lround(v * 2147483647.0)), bytes);
                pcm.append(bytes, 4);
                continue;
            case RecordingConverter::SampleKind::Float:
                qToLittleEndian<float>(float(v), bytes);
                pcm.append(bytes, 4);
                continue;
            }
        }
    }
    return pcm;
}

QList<qint16> Samples(const QByteArray& pcm)
{
    QList<qint16> samples;
    // A trailing odd byte is ignored, because at+1 must lie inside the array.
    for (qsizetype at = 0; at + 1 < pcm.size(); at += 2)
        samples.append(qFromLittleEndian<qint16>(pcm.constData() + at));
    return samples;
}

class RecordingConverterTest : public ::testing::TestWithParam<DeviceFormatCase> {};

TEST_P(RecordingConverterTest, OneSecondBecomesOneSecondOfTheSameToneAt16kHzMono)
{
    const DeviceFormatCase& f = GetParam();
    const QByteArray tone = DeviceTone(f, 1.0);
    RecordingConverter converter(f.sampleRate, f.channels, f.kind);
    // In pieces of odd sizes, so that frames are split between pieces.
    QByteArray converted;
    // Pieces of 1001 bytes end in the middle of a sample for every multi-byte format, which checks
    // that the converter carries partial frames over.
    for (qsizetype at = 0; at < tone.size(); at += 1001)
        converted += converter.convert(tone.mid(at, 1001));
    const QList<qint16> samples = Samples(converted);
    // Within one device frame: the output for the newest frame waits for the next one.
    EXPECT_NEAR(samples.size(), 16000, 2);
    int crossings = 0;
    double power = 0;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        power += double(samples[i]) * samples[i];
        if (i > 0 && (samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    // A 440 Hz sine crosses zero twice per cycle, so one second gives 880 crossings.
    EXPECT_NEAR(crossings, 880, 4) << "the tone keeps its pitch";
    // The RMS of a sine is its amplitude over the square root of 2: 0.25 / 1.414 ≈ 0.177 of full
    // scale.
    const double rms = std::sqrt(power / samples.size()) / 32768.0;
    EXPECT_NEAR(rms, 0.25 / std::sqrt(2.0), 0.01) << "and its loudness";
}

TEST_P(RecordingConverterTest, ChannelsAreMixedIntoOne)
{
    const DeviceFormatCase& f = GetParam();
    // Cancellation needs a second channel to mix against.
    if (f.channels < 2)
        GTEST_SKIP() << "one channel only";
    RecordingConverter converter(f.sampleRate, f.channels, f.kind);
    const QList<qint16> samples = Samples(converter.convert(DeviceTone(f, 0.1, true)));
    ASSERT_FALSE(samples.isEmpty());
    // The inverted second channel cancels the first in the mix, so only rounding may leave a
    // sample of magnitude up to 2.
    for (const qint16 sample : samples)
        ASSERT_LE(std::abs(sample), 2);
}

// The name lambda turns each case's name into the test name suffix, such as Float48kStereo.
INSTANTIATE_TEST_SUITE_P(
    Devices, RecordingConverterTest,
    ::testing::Values(
        DeviceFormatCase{"Float48kStereo", 48000, 2, RecordingConverter::SampleKind::Float},
        DeviceFormatCase{"Int16At44k1Stereo", 44100, 2, RecordingConverter::SampleKind::Int16},
        DeviceFormatCase{"Int32At96kStereo", 96000, 2, RecordingConverter::SampleKind::Int32},
        DeviceFormatCase{"UInt8At8kMono", 8000, 1, RecordingConverter::SampleKind::UInt8},
        DeviceFormatCase{"Int16At16kMono", 16000, 1, RecordingConverter::SampleKind::Int16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingConverterPassThroughTest, TheRecordingFormatPassesUnchanged)
{
    RecordingConverter converter(RecordingFormat::kSampleRate, RecordingFormat::kChannels,
                                 RecordingConverter::SampleKind::Int16);
    // Sound already in the recording format must come back byte for byte.
    EXPECT_TRUE(converter.passesThrough());
    const QByteArray tone = SineTone(0.1);
    EXPECT_EQ(converter.convert(tone), tone);
}

} // namespace
