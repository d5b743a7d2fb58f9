#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;
class QTimer;

// How a media tool's run ended, with everything it wrote.
struct ToolRunResult {
    bool started = false;  // the program could be started at all
    bool stopped = false;  // stop() ended it
    bool timedOut = false; // it ran past its time limit and was ended
    bool crashed = false;  // it ended by a signal
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString error; // when it did not start or was ended: why, in one sentence

    bool succeeded() const { return started && !stopped && !timedOut && !crashed && exitCode == 0; }
};

// A media tool (ffmpeg, ffprobe) run as a process of its own with an argument list, never
// through a shell, so that any file name reaches the tool as it is. Standard input is
// empty, so the tool never waits for keys. What it writes is kept, up to kMaxOutputBytes
// on each channel; a tool that writes more is ended, as a run gone wrong.
class ToolProcess final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolProcess)

public:
    static constexpr qint64 kMaxOutputBytes = 64 * 1024 * 1024;

    explicit ToolProcess(QObject* parent = nullptr);
    ~ToolProcess() override; // ends a tool still running, without reporting

    // Starts program with arguments. done runs once, from the event loop, never from inside
    // start(). timeLimitMs 0 means no limit. A tool still running is ended first, unreported.
    void start(const QString& program, const QStringList& arguments,
               std::function<void(const ToolRunResult&)> done, int timeLimitMs = 0);
    // Ends the tool; done then reports stopped.
    void stop();
    bool running() const { return m_process != nullptr; }

private:
    void collect();
    void endEarly(bool timedOut, const QString& why);
    void complete(ToolRunResult result);

    QProcess* m_process = nullptr;
    QTimer* m_limit = nullptr;
    std::function<void(const ToolRunResult&)> m_done;
    ToolRunResult m_result;
};

// Runs program with arguments and waits for it, for tests and the command line: no event
// loop is needed. timeLimitMs 0 means no limit.
ToolRunResult RunTool(const QString& program, const QStringList& arguments, int timeLimitMs = 0);

// The last line a tool wrote that is not blank, from its captured error output; a progress
// line overwritten after a CR counts by its last piece.
QString LastToolErrorLine(const QByteArray& output);

// A local file's path as ffmpeg and ffprobe must be given it: an absolute path behind the
// "file:" protocol, so that no name (one starting with "-", or "concat:" or "http:" before a
// colon) is read as an option or as another protocol.
QString LocalMediaUrl(const QString& path);
