/*
 * Keeps recent create start times in a deque, oldest first, and drops any whose window has passed
 * before each query or record, so only starts inside the window count.
 */
#include "service/createratelimiter.h"

CreateRateLimiter::CreateRateLimiter(int limit, qint64 windowMs)
    : m_limit(qMax(1, limit))
    , m_windowMs(windowMs)
{
}

void CreateRateLimiter::forget(qint64 nowMs)
{
    while (!m_starts.empty() && m_starts.front() + m_windowMs <= nowMs)
        m_starts.pop_front();
}

qint64 CreateRateLimiter::delayAt(qint64 nowMs)
{
    forget(nowMs);
    if (static_cast<int>(m_starts.size()) < m_limit)
        return 0;
    // The oldest start leaves the window first: with limit 2, window 1000 and starts at 0 and 300,
    // a query at 500 waits 500.
    return m_starts.front() + m_windowMs - nowMs;
}

void CreateRateLimiter::recordStart(qint64 nowMs)
{
    forget(nowMs);
    m_starts.push_back(nowMs);
}
