#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

// The format of every recording: what the model hears. PCM, 16 bits per sample, 1 channel,
// 16000 samples per second (32000 bytes per second, 2 bytes per frame; 115 MB an hour).
struct RecordingFormat {
    static constexpr int kSampleRate = 16000;
    static constexpr int kChannels = 1;
    static constexpr int kBitsPerSample = 16;
    static constexpr int kBlockAlign = kChannels * kBitsPerSample / 8;
    static constexpr int kBytesPerSecond = kSampleRate * kBlockAlign;
};

// The sound input: the default input device in the program, synthetic sound in tests.
class AudioInput {
public:
    using Consumer = std::function<void(QByteArrayView pcm)>;
    virtual ~AudioInput() = default;
    // Starts delivering sound in RecordingFormat to consume, as it comes. False when there is
    // no input device or it refuses the format; nothing is delivered then.
    virtual bool start(Consumer consume) = 0;
    // Stops, delivering what is still buffered first. Does nothing when not started.
    virtual void stop() = 0;
};

// Turns the sound of a device that cannot give RecordingFormat into it, piece by piece as it
// comes: the channels are mixed into one, and the rate is changed by averaging the samples
// that fall into each 1/16000 s (which also keeps higher tones from folding down into the
// speech band); a slower device's samples are repeated.
class RecordingConverter final {
public:
    enum class SampleKind { UInt8, Int16, Int32, Float };
    RecordingConverter(int sampleRate, int channels, SampleKind kind);

    // The sound of pcm in RecordingFormat. A frame split between two pieces is kept until
    // its rest comes; the output for the newest frame waits for the next frame (under 1 ms).
    QByteArray convert(QByteArrayView pcm);
    bool passesThrough() const; // the device's format is RecordingFormat already

private:
    double sampleAt(const char* at) const;

    int m_sampleRate;
    int m_channels;
    SampleKind m_kind;
    int m_bytesPerSample;
    QByteArray m_partialFrame;
    qint64 m_inputIndex = 0;  // input frames taken so far
    qint64 m_outputIndex = 0; // output samples made so far
    double m_sum = 0;
    int m_count = 0;
    double m_last = 0;
};

// The 44-byte header of a PCM WAV file in RecordingFormat holding dataBytes of sound.
QByteArray WavHeader(quint32 dataBytes);

// Where the next recording in folder goes: the first free "MyRecord.wav",
// "MyRecord (2).wav", ...
QString NextRecordingPath(const QString& folder);

// One recording into a WAV file. The sound goes into a hidden partial file in the target
// folder while it comes; finishing completes the header and gives the file its name, so a
// file of that name is never half-written.
class WavRecording final {
public:
    explicit WavRecording(AudioInput& input);
    ~WavRecording(); // saves a recording still running as NextRecordingPath of its folder
    WavRecording(const WavRecording&) = delete;
    WavRecording& operator=(const WavRecording&) = delete;

    // Starts recording for a file in folder. Nothing is written when the input does not start.
    void start(const QString& folder);
    bool isRecording() const { return m_recording; }
    // Stops and saves the sound as target. Without sound to save (no device) nothing is
    // written. Returns whether a file was saved.
    bool finish(const QString& target);
    // The bytes of sound received so far.
    qint64 soundBytes() const { return m_soundBytes; }

private:
    void consume(QByteArrayView pcm);
    void stopInput();

    AudioInput& m_input;
    bool m_recording = false;
    QString m_folder;
    bool m_inputStarted = false;
    std::unique_ptr<QFile> m_file;
    qint64 m_soundBytes = 0;
    bool m_writeFailed = false;
};
