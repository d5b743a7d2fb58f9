/*
 * Records from the system's default audio input through Qt Multimedia and hands each chunk to a
 * consumer as converted PCM. start asks for RecordingFormat's rate and channels as 16-bit samples.
 * When the device refuses, it takes the device's preferred format and builds a RecordingConverter
 * for that rate, channel count and sample kind. Each readyRead drains the stream through the
 * converter. stop drains once more, then drops the source, stream, consumer and converter. start
 * calls stop first, so only one capture runs at a time.
 */
#include "media/qtaudioinput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

#include <optional>

namespace {

// A sample format with no converter kind yields nullopt, which makes start fail.
std::optional<RecordingConverter::SampleKind> converterKind(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return RecordingConverter::SampleKind::UInt8;
    case QAudioFormat::Int16:
        return RecordingConverter::SampleKind::Int16;
    case QAudioFormat::Int32:
        return RecordingConverter::SampleKind::Int32;
    case QAudioFormat::Float:
        return RecordingConverter::SampleKind::Float;
    default:
        return std::nullopt;
    }
}

} // namespace

QtAudioInput::QtAudioInput() = default;

QtAudioInput::~QtAudioInput()
{
    // Stopping here means the consumer is never called from a destroyed input.
    stop();
}

bool QtAudioInput::start(Consumer consume)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(RecordingFormat::kSampleRate);
    format.setChannelCount(RecordingFormat::kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();
    const auto kind = converterKind(format.sampleFormat());
    if (!kind || format.sampleRate() <= 0 || format.channelCount() <= 0 ||
        !device.isFormatSupported(format))
        return false;
    m_converter =
        std::make_unique<RecordingConverter>(format.sampleRate(), format.channelCount(), *kind);
    m_source = std::make_unique<QAudioSource>(device, format);
    m_consume = std::move(consume);
    m_stream = m_source->start();
    // On failure, every member is reset, so drain and stop see the same state as before start.
    if (!m_stream || m_source->error() != QAudio::NoError) {
        m_source.reset();
        m_stream = nullptr;
        m_consume = nullptr;
        m_converter.reset();
        return false;
    }
    QObject::connect(m_stream, &QIODevice::readyRead, m_stream, [this] { drain(); });
    return true;
}

void QtAudioInput::drain()
{
    if (!m_stream || !m_consume)
        return;
    const QByteArray pcm = m_converter->convert(m_stream->readAll());
    if (!pcm.isEmpty())
        m_consume(pcm);
}

void QtAudioInput::stop()
{
    if (!m_source)
        return;
    // Bytes already captured but not yet read reach the consumer before the source stops.
    drain();
    m_source->stop();
    m_source.reset();
    m_stream = nullptr;
    m_consume = nullptr;
    m_converter.reset();
}
