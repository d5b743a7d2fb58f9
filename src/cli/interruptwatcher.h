#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask the program to stop (SIGINT from Ctrl+C, SIGTERM from `kill` or
// `timeout`, SIGHUP from a closed terminal) into a Qt signal on the thread that made the
// watcher. The handler only writes the signal's number into a pipe, which is
// async-signal-safe; the pipe's read end wakes the event loop. A signal ignored when the
// watcher is made (as `nohup` ignores SIGHUP) stays ignored. While the watcher lives,
// SIGPIPE is ignored, so that a report written to a closed pipe or terminal cannot end the
// program in the middle of its clean-up. The previous handlers are put back when the watcher
// goes.
class InterruptWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InterruptWatcher)

public:
    explicit InterruptWatcher(QObject* parent = nullptr);
    ~InterruptWatcher() override;

    // False when the pipe or the handlers could not be set up.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    // Once per stop signal received, with its number (SIGINT, SIGTERM or SIGHUP).
    void interrupted(int signalNumber);

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};

// The exit status of a program ended by the signal: 128 plus its number, as shells report
// a program killed by it (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
int ExitStatusForSignal(int signalNumber);
