/*
 * Decides when one prediction is polled: tick holds polls at least kPollSpacingMs apart and, after
 * a failure, until the back-off deadline; answered and failed report each poll's result. failed
 * stops the retries once kGiveUpMs have passed since the last good answer or since start, which is
 * called first for each prediction.
 */
#include "jobs/predictionpoller.h"

#include <algorithm>

PredictionPoller::PredictionPoller(std::function<qint64()> clock, quint32 seed)
    : m_clock(std::move(clock))
    , m_backoff(seed)
{
}

void PredictionPoller::start()
{
    m_backoff.reset();
    m_retrying = false;
    m_polledOnce = false;
    m_lastGoodAt = m_clock();
}

PredictionPoller::Tick PredictionPoller::tick()
{
    const qint64 at = m_clock();
    if (m_retrying && at < m_nextPollAt)
        return Tick::Countdown;
    // At most one poll a second, however the ticks come.
    if (m_polledOnce && at - m_lastPollAt < kPollSpacingMs)
        return Tick::TooSoon;
    m_polledOnce = true;
    m_lastPollAt = at;
    return Tick::Poll;
}

bool PredictionPoller::answered()
{
    m_backoff.reset();
    m_lastGoodAt = m_clock();
    const bool wasWaiting = m_retrying;
    m_retrying = false;
    return wasWaiting;
}

bool PredictionPoller::failed(qint64 requestedMs)
{
    const qint64 at = m_clock();
    if (at - m_lastGoodAt >= kGiveUpMs)
        return false;
    m_retrying = true;
    m_nextPollAt = at + m_backoff.failed(requestedMs);
    return true;
}

qint64 PredictionPoller::secondsLeft() const
{
    // Rounds up: 1500 ms left shows 2 seconds, and a deadline already passed still shows 1.
    return std::max<qint64>(1, (m_nextPollAt - m_clock() + 999) / 1000);
}
