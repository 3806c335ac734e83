/*
 * Checks a polled timer that stores a start time and an interval and compares them with the engine
 * clock, so tests move time with Advance and then ask. A start of zero marks the timer as
 * inactive, which shapes the edge cases at time zero. ToNextTime restarts the period after a hit,
 * while TimeOver fires once and clears the timer.
 */
#include <gtest/gtest.h>

#include "client_services/base_timer.h"
#include "engine/engine.h"

using ThirdParty::CBaseTimer;

// Whole-second frames keep the engine clock exact.
class TimerTest : public ::testing::Test {
  protected:
    void Advance(double seconds) { engine_.Step(seconds); }
    engine::Engine engine_;
};

// A timer started at time 0 is stored with start 1, since 0 would read as inactive. With interval
// 1 it is therefore due at 2, not at 1.
TEST_F(TimerTest, StartAtTimeZeroCountsFromOneSecond) {
    CBaseTimer t;
    t.Startup(1);
    EXPECT_TRUE(t.IsActive());
    Advance(1);  // now 1: start 1 + interval 1 is not reached
    EXPECT_FALSE(t.ToNextTime());
    Advance(1);  // now 2
    EXPECT_TRUE(t.ToNextTime());
}

TEST_F(TimerTest, MissedPeriodsAreDroppedAndTheNextTickCountsFromThePoll) {
    Advance(10);
    CBaseTimer t;
    t.Startup(2);  // start 10
    Advance(7);    // 3.5 intervals later
    // The successful poll at 17 moves the start to 17, not to 12 or 16. The next hit is due at 19:
    // 18.5 is too early, 19 is enough.
    EXPECT_TRUE(t.ToNextTime());
    EXPECT_FALSE(t.ToNextTime());
    Advance(1.5);
    EXPECT_FALSE(t.ToNextTime());
    Advance(0.5);  // one interval after the poll at 17
    EXPECT_TRUE(t.ToNextTime());
}

TEST_F(TimerTest, TimeOverFiresOnceAndLeavesTheTimerInactive) {
    Advance(3);
    CBaseTimer t;
    t.Startup(2);
    EXPECT_FALSE(t.TimeOver());
    EXPECT_FLOAT_EQ(t.GetRemain(), 2);
    EXPECT_FLOAT_EQ(t.GetPassPrecent(), 0);
    Advance(1);
    EXPECT_FLOAT_EQ(t.GetPass(), 1);
    EXPECT_FLOAT_EQ(t.GetRemain(), 1);
    EXPECT_FLOAT_EQ(t.GetPassPrecent(), 0.5f);
    EXPECT_FLOAT_EQ(t.GetRemainPrecent(), 0.5f);
    Advance(5);  // well past: clamped
    EXPECT_FLOAT_EQ(t.GetPass(), 2);
    EXPECT_FLOAT_EQ(t.GetRemain(), 0);
    EXPECT_TRUE(t.TimeOver());
    EXPECT_FALSE(t.TimeOver());
    EXPECT_FALSE(t.IsActive());
    // Firing also clears the interval, so the passed fraction is now the fixed answer 1 and not a
    // division by zero.
    EXPECT_FLOAT_EQ(t.GetInterval(), 0);
    EXPECT_FLOAT_EQ(t.GetPassPrecent(), 1);
    EXPECT_FALSE(t.ToNextTime());
}

TEST_F(TimerTest, InactiveTimerAnswersNeutralValues) {
    CBaseTimer t;
    EXPECT_FALSE(t.IsActive());
    EXPECT_FLOAT_EQ(t.GetRemain(), 0);
    EXPECT_FLOAT_EQ(t.GetPass(), 0);
    EXPECT_FLOAT_EQ(t.GetRemainPrecent(), 0);
    EXPECT_FLOAT_EQ(t.GetPassPrecent(), 1);
    EXPECT_TRUE(t.IsTimeOut());  // now 0 >= 0 + 0: activity is not looked at
    t.ToTimeOver();              // does nothing when inactive
    EXPECT_FALSE(t.IsActive());
    t.Startup(5);
    t.Clear();
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TimerTest, ToTimeOverMakesAnActiveTimerDueNow) {
    Advance(4);
    CBaseTimer t;
    t.Startup(10);
    EXPECT_FALSE(t.IsTimeOut());
    // Moves the start to now minus the interval, 4 - 10 = -6, so the due time -6 + 10 is exactly
    // now.
    t.ToTimeOver();
    EXPECT_TRUE(t.IsActive());
    EXPECT_TRUE(t.IsTimeOut());
    EXPECT_FLOAT_EQ(t.GetRemain(), 0);
    EXPECT_TRUE(t.TimeOver());
}

TEST_F(TimerTest, ScaledTimerWaitsWhileTheTimeScaleIsZero) {
    Advance(2);
    engine_.SetTimeScale(0);
    CBaseTimer scaled, real;
    scaled.Startup(1, false);
    real.Startup(1, true);
    // The scaled clock stands at 2 while the real one goes to 7. After the scale returns to 1, one
    // more second brings the scaled clock to 3, which is start 2 plus interval 1.
    Advance(5);
    EXPECT_FALSE(scaled.IsTimeOut());
    EXPECT_FALSE(scaled.ToNextTime());
    EXPECT_TRUE(real.ToNextTime());
    engine_.SetTimeScale(1);
    Advance(1);
    EXPECT_TRUE(scaled.ToNextTime());
}

TEST_F(TimerTest, StartupKeepsTheClockKindAndZeroIntervalsAnswerTheirFractions) {
    Advance(2);
    engine_.SetTimeScale(0);
    CBaseTimer t;
    t.Startup(1, false);
    t.Startup(1);  // the one-argument form keeps scaled time
    Advance(3);
    EXPECT_FALSE(t.IsTimeOut());

    CBaseTimer zero;
    zero.Startup(0);
    EXPECT_TRUE(zero.IsActive());
    EXPECT_FLOAT_EQ(zero.GetPassPrecent(), 1);
    EXPECT_FLOAT_EQ(zero.GetRemainPrecent(), 0);
    EXPECT_TRUE(zero.ToNextTime());
}

TEST_F(TimerTest, ToTimeOverLandingOnTimeZeroMakesTheTimerInactive) {
    CBaseTimer t;
    t.Startup(1);  // now 0: start 1
    Advance(1);    // now 1 = interval: start becomes 1 - 1 = 0
    t.ToTimeOver();
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(t.TimeOver());
}
