// The rhythm of polling one prediction, on a test clock.
#include "jobs/predictionpoller.h"

#include <gtest/gtest.h>

namespace {

class PollerTest : public ::testing::Test {
protected:
    qint64 nowMs = 1000000;
    PredictionPoller poller{[this] { return nowMs; }, 7};
};

TEST_F(PollerTest, PollsAtMostOnceASecondHoweverTheTicksCome)
{
    poller.start();
    EXPECT_EQ(poller.tick(), PredictionPoller::Tick::Poll);
    nowMs += 400;
    EXPECT_EQ(poller.tick(), PredictionPoller::Tick::TooSoon);
    nowMs += 599;
    EXPECT_EQ(poller.tick(), PredictionPoller::Tick::TooSoon);
    nowMs += 1;
    EXPECT_EQ(poller.tick(), PredictionPoller::Tick::Poll);
}

TEST_F(PollerTest, AFailureWaitsWithACountdownAndAGoodAnswerEndsTheWait)
{
    poller.start();
    ASSERT_EQ(poller.tick(), PredictionPoller::Tick::Poll);
    ASSERT_TRUE(poller.failed(5000)); // the service asked for five seconds
    EXPECT_TRUE(poller.waiting());
    EXPECT_EQ(poller.secondsLeft(), 5);
    for (int left = 4; left >= 1; --left) {
        nowMs += 1000;
        EXPECT_EQ(poller.tick(), PredictionPoller::Tick::Countdown);
        EXPECT_EQ(poller.secondsLeft(), left);
    }
    nowMs += 1000;
    EXPECT_EQ(poller.tick(), PredictionPoller::Tick::Poll);
    EXPECT_TRUE(poller.answered()); // it ended a wait
    EXPECT_FALSE(poller.waiting());
    EXPECT_FALSE(poller.answered()); // nothing left to end
}

TEST_F(PollerTest, GivesUpTenMinutesAfterTheLastGoodAnswer)
{
    poller.start();
    nowMs += PredictionPoller::kGiveUpMs - 1;
    EXPECT_TRUE(poller.failed(-1));
    nowMs += 1;
    EXPECT_FALSE(poller.failed(-1));
    // A good answer counts the ten minutes from then.
    poller.answered();
    nowMs += PredictionPoller::kGiveUpMs - 1;
    EXPECT_TRUE(poller.failed(-1));
}

} // namespace
