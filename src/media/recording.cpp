/*
 * Defines the WAV header, the converter that turns device sound into RecordingFormat, and the
 * recording that writes that sound to disk. WavRecording::start opens a hidden partial file,
 * writes a header with a zero size and starts the AudioInput. Each piece the input delivers goes
 * through consume() and is appended to the file, up to the 32-bit size limit. finish() stops the
 * input, cuts off any half frame, rewrites the header with the real size and renames the partial
 * file to its target. On any failure along the way, the partial file is deleted instead.
 * RecordingConverter keeps a partial frame and averaging state between calls, so it must see the
 * pieces of one stream in order.
 */
#include "media/recording.h"

#include "media/mediafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A WAV file's sizes are 32-bit; sound beyond that would make the file unreadable.
constexpr qint64 kMaxSoundBytes = (std::numeric_limits<quint32>::max() - 36) /
                                  RecordingFormat::kBlockAlign * RecordingFormat::kBlockAlign;

// Writes value as four little-endian bytes at at, which may be unaligned.
void putLe32(char* at, quint32 value)
{
    qToLittleEndian<quint32>(value, at);
}

void putLe16(char* at, quint16 value)
{
    qToLittleEndian<quint16>(value, at);
}

} // namespace

// The RIFF size at offset 4 counts everything after its own 8 bytes: the remaining 36 header bytes
// plus the sound. That is why kMaxSoundBytes subtracts 36 from the 32-bit maximum.
QByteArray WavHeader(quint32 dataBytes)
{
    QByteArray header(44, '\0');
    char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    putLe32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe32(h + 16, 16);
    putLe16(h + 20, 1); // PCM
    putLe16(h + 22, RecordingFormat::kChannels);
    putLe32(h + 24, RecordingFormat::kSampleRate);
    putLe32(h + 28, RecordingFormat::kBytesPerSecond);
    putLe16(h + 32, RecordingFormat::kBlockAlign);
    putLe16(h + 34, RecordingFormat::kBitsPerSample);
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, dataBytes);
    return header;
}

// Rate and channel count are raised to at least 1, because convert() divides by both.
RecordingConverter::RecordingConverter(int sampleRate, int channels, SampleKind kind)
    : m_sampleRate(std::max(sampleRate, 1))
    , m_channels(std::max(channels, 1))
    , m_kind(kind)
    , m_bytesPerSample(kind == SampleKind::UInt8   ? 1
                       : kind == SampleKind::Int16 ? 2
                                                   : 4)
{
}

bool RecordingConverter::passesThrough() const
{
    return m_sampleRate == RecordingFormat::kSampleRate &&
           m_channels == RecordingFormat::kChannels && m_kind == SampleKind::Int16;
}

// Maps one sample to roughly -1..1. UInt8 is centred on 128, so byte 0 gives -1.0 and byte 255
// gives about 0.992. A non-finite float becomes silence rather than spreading through the average.
double RecordingConverter::sampleAt(const char* at) const
{
    switch (m_kind) {
    case SampleKind::UInt8:
        return (double(quint8(*at)) - 128.0) / 128.0;
    case SampleKind::Int16:
        return qFromUnaligned<qint16>(at) / 32768.0;
    case SampleKind::Int32:
        return qFromUnaligned<qint32>(at) / 2147483648.0;
    case SampleKind::Float: {
        const float value = qFromUnaligned<float>(at);
        return std::isfinite(value) ? double(value) : 0.0;
    }
    }
    // Reached only for a value outside the enum.
    return 0.0;
}

QByteArray RecordingConverter::convert(QByteArrayView pcm)
{
    // Returned unchanged, without any frame buffering, since the device already delivers
    // RecordingFormat.
    if (passesThrough())
        return pcm.toByteArray();
    const qsizetype frameBytes = qsizetype(m_bytesPerSample) * m_channels;
    QByteArray input = m_partialFrame + pcm.toByteArray();
    // Example: stereo Int16 gives 4-byte frames. With 3 bytes left over plus 10 new bytes, input
    // is 13 bytes, whole is 12, and 1 byte waits for the next call.
    const qsizetype whole = input.size() / frameBytes * frameBytes;
    m_partialFrame = input.mid(whole);
    QByteArray output;
    // A capacity estimate only: frames times the rate ratio, at 2 bytes per output sample, with a
    // little slack.
    output.reserve(whole / frameBytes * RecordingFormat::kSampleRate / m_sampleRate * 2 + 4);
    const auto put = [&](double value) {
        // Clamping to 32767/32768 keeps +1.0 from overflowing. The scaled value therefore stays
        // within -32768..32767.
        const auto sample = qint16(std::lround(std::clamp(value, -1.0, 32767.0 / 32768.0) * 32768));
        char bytes[2];
        qToLittleEndian<qint16>(sample, bytes);
        output.append(bytes, 2);
        ++m_outputIndex;
    };
    for (qsizetype at = 0; at < whole; at += frameBytes) {
        double mixed = 0;
        for (int channel = 0; channel < m_channels; ++channel)
            mixed += sampleAt(input.constData() + at + qsizetype(channel) * m_bytesPerSample);
        mixed /= m_channels;
        // Output sample k covers input frames n with k <= n * out / in < k + 1.
        while (m_inputIndex * RecordingFormat::kSampleRate >=
               (m_outputIndex + 1) * qint64(m_sampleRate)) {
            // At 48000 Hz, output k is due once input frame 3(k+1) arrives. Frames 0–2 are
            // averaged and emitted when frame 3 comes, which is why the newest frame waits. At
            // 8000 Hz, frame 1 triggers two outputs. The second finds m_count at 0 and repeats
            // m_last.
            put(m_count > 0 ? m_sum / m_count : m_last);
            m_sum = 0;
            m_count = 0;
        }
        m_sum += mixed;
        ++m_count;
        m_last = mixed;
        ++m_inputIndex;
    }
    return output;
}

WavRecording::WavRecording(AudioInput& input)
    : m_input(input)
{
}

// The sound so far is kept in a complete file, named by NextRecordingPath, when the recording ends
// while still running.
WavRecording::~WavRecording()
{
    // Ending while recording: the sound so far is kept in a complete file.
    if (m_recording)
        finish(NextRecordingPath(m_folder));
}

QString NextRecordingPath(const QString& folder)
{
    // A folder of that name is stepped over as well: the recording could not be saved there.
    return FirstFreeFileName(folder + QStringLiteral("/MyRecord.wav"));
}

// If no partial file can be opened, m_recording stays true with no file. finish() then returns
// false and writes nothing.
void WavRecording::start(const QString& folder)
{
    m_recording = true;
    m_folder = folder;
    m_soundBytes = 0;
    m_writeFailed = false;
    m_file.reset();
    QDir().mkpath(folder);
    // A hidden name of its own, so that two recordings never share a partial file.
    for (int n = 1; n < 1000 && !m_file; ++n) {
        auto file = std::make_unique<QFile>(
            QDir(folder).filePath(QStringLiteral(".MyRecord-%1-%2.wav.part")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(n)));
        // NewOnly refuses an existing name, so the loop moves on to the next number instead of
        // overwriting.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            m_file = std::move(file);
    }
    if (!m_file)
        return;
    // Placeholder header with size 0. finish() rewrites it once the real size is known.
    if (m_file->write(WavHeader(0)) != 44)
        m_writeFailed = true;
    m_inputStarted = m_input.start([this](QByteArrayView pcm) { consume(pcm); });
    if (!m_inputStarted) {
        // No device, or it refused the format: there will be nothing to save.
        m_file->close();
        m_file->remove();
        m_file.reset();
    }
}

void WavRecording::consume(QByteArrayView pcm)
{
    // After a failed write, nothing more is appended. finish() then discards the file rather than
    // saving a file with a gap.
    if (!m_file || m_writeFailed || pcm.isEmpty())
        return;
    const qint64 room = kMaxSoundBytes - m_soundBytes;
    // Sound past kMaxSoundBytes is dropped, so the header's sizes still fit in 32 bits.
    const qint64 size = std::min<qint64>(pcm.size(), room);
    if (size <= 0)
        return;
    if (m_file->write(pcm.data(), size) != size) {
        m_writeFailed = true;
        return;
    }
    m_soundBytes += size;
}

void WavRecording::stopInput()
{
    if (m_inputStarted)
        m_input.stop();
    m_inputStarted = false;
}

bool WavRecording::finish(const QString& target)
{
    // Called before m_file is taken. The input may deliver its buffered sound while stopping, and
    // that sound must still reach the file.
    stopInput();
    m_recording = false;
    if (!m_file)
        return false;
    std::unique_ptr<QFile> file = std::move(m_file);
    bool saved = false;
    if (!m_writeFailed) {
        // Whole frames only, so that the file's length matches its header.
        const qint64 whole =
            m_soundBytes / RecordingFormat::kBlockAlign * RecordingFormat::kBlockAlign;
        // With 2-byte frames, an odd byte count loses its last byte. For example, 44 + 1001 bytes
        // on disk become 44 + 1000.
        if (whole != m_soundBytes)
            file->resize(44 + whole);
        m_soundBytes = whole;
        saved = file->seek(0) && file->write(WavHeader(quint32(whole))) == 44 && file->flush();
    }
    // Closed before the rename or the removal, so both act on a complete file.
    file->close();
    if (saved)
        saved = QFile::rename(file->fileName(), target);
    // Covers a failed write, a failed header rewrite and a failed rename. No partial file is left
    // behind.
    if (!saved)
        QFile::remove(file->fileName());
    return saved;
}
