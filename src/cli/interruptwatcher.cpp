/*
 * Turns stop signals into Qt signals with a self-pipe. The handler onStopSignal writes the
 * signal's number as one byte into a non-blocking pipe. A QSocketNotifier on the read end then
 * calls drain, which emits interrupted once per byte read. The pipe, the saved previous handlers
 * and the saved SIGPIPE action are file-level globals, so a watcher made while the pipe is open
 * installs nothing. The destructor puts the saved actions back before it closes the pipe.
 */
#include "cli/interruptwatcher.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};
std::array<struct sigaction, kStopSignals.size()> g_previous{};
struct sigaction g_previousPipe {};

extern "C" void onStopSignal(int signalNumber)
{
    // write may change errno, which the interrupted code may be about to read. Saving and
    // restoring it hides the handler from that code.
    const int saved = errno;
    // The three stop signals have small numbers that fit in one byte; drain reads the byte back as
    // unsigned char.
    const char byte = static_cast<char>(signalNumber);
    // A full pipe already holds an unread stop request; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void closePipe()
{
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    // Setting -1 marks the pipe as free, so a later watcher can set it up again.
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace

int ExitStatusForSignal(int signalNumber)
{
    // For example, SIGTERM (15) gives 143.
    return 128 + signalNumber;
}

InterruptWatcher::InterruptWatcher(QObject* parent)
    : QObject(parent)
{
    // A second watcher gets no notifier, so its isWatching is false and its destructor touches
    // nothing.
    if (g_pipe[0] >= 0)
        return; // one watcher at a time
    // O_NONBLOCK stops the handler from blocking on a full pipe and lets drain's read loop end.
    // O_CLOEXEC keeps the pipe out of started programs.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes a system call the signal interrupted instead of making it fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        // A signal ignored when the program started stays ignored: `nohup` and a script's
        // background job mean the program is to outlive the terminal or Ctrl+C.
        if (::sigaction(kStopSignals[i], nullptr, &g_previous[i]) == 0 &&
            g_previous[i].sa_handler == SIG_IGN)
            continue;
        // On failure, the handlers set so far are put back and the pipe is closed, leaving the
        // process as it was and the watcher not watching.
        if (::sigaction(kStopSignals[i], &action, &g_previous[i]) != 0) {
            for (std::size_t set = 0; set < i; ++set)
                ::sigaction(kStopSignals[set], &g_previous[set], nullptr);
            closePipe();
            return;
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &g_previousPipe);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptWatcher::drain);
}

InterruptWatcher::~InterruptWatcher()
{
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
    ::sigaction(SIGPIPE, &g_previousPipe, nullptr);
    delete m_notifier;
    closePipe();
}

void InterruptWatcher::drain()
{
    char bytes[64];
    ssize_t count = 0;
    while ((count = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit interrupted(static_cast<unsigned char>(bytes[i]));
    }
}
