#pragma once

#include "service/pollbackoff.h"

#include <QtGlobal>

#include <functional>

// The rhythm of polling one prediction: polls at least a second apart, a back-off after each
// failed poll (never shorter than the service asks for), and the give-up time after which
// polling without one good answer stops.
class PredictionPoller final {
public:
    // How long polling rides out failures without one good answer.
    static constexpr qint64 kGiveUpMs = 600000;
    static constexpr qint64 kPollSpacingMs = 1000;

    enum class Tick {
        Poll,      // time for the next poll; it counts as sent
        Countdown, // waiting after a failure: the countdown moved
        TooSoon,   // less than the spacing since the last poll
    };

    // clock: milliseconds that never go back.
    PredictionPoller(std::function<qint64()> clock, quint32 seed);

    // A new prediction: no failures, no poll yet, its give-up time counted from now.
    void start();
    Tick tick();
    // A good answer. True when it ended a wait after failures.
    bool answered();
    // A failed poll, with the wait the service asked for in milliseconds (negative: none).
    // False when the give-up time has passed: polling should stop.
    bool failed(qint64 requestedMs);
    // The wait after failures ends at once (a stop goes out instead).
    void stopWaiting() { m_retrying = false; }

    bool waiting() const { return m_retrying; }
    // While waiting: whole seconds to the next poll, at least 1.
    qint64 secondsLeft() const;

private:
    std::function<qint64()> m_clock;
    PollBackoff m_backoff;
    qint64 m_lastPollAt = 0;
    bool m_polledOnce = false;
    qint64 m_lastGoodAt = 0;
    bool m_retrying = false;
    qint64 m_nextPollAt = 0;
};
