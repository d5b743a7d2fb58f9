#pragma once

#include "media/recording.h"

#include <memory>

class QAudioSource;
class QIODevice;

// The default sound input device, through Qt Multimedia. It is asked for RecordingFormat;
// a device that cannot give it records in its own preferred format, which the program
// turns into RecordingFormat as the sound comes (RecordingConverter).
class QtAudioInput final : public AudioInput {
public:
    QtAudioInput();
    ~QtAudioInput() override;
    QtAudioInput(const QtAudioInput&) = delete;
    QtAudioInput& operator=(const QtAudioInput&) = delete;

    bool start(Consumer consume) override;
    void stop() override;

private:
    void drain();

    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_stream = nullptr; // owned by m_source
    Consumer m_consume;
    std::unique_ptr<RecordingConverter> m_converter;
};
