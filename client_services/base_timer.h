#pragma once
// An interval timer on engine time, polled by its owner (once per frame in
// this program): a periodic tick, a one-shot expiry, and the remaining and
// passed time with their fractions.
//
// "Now" is read afresh on every call from the engine's clock: unscaled time
// (seconds since the app started, untouched by the time scale) for a
// real-time timer, scaled game time otherwise. A start time of 0 means
// inactive, so a timer started at time 0 records 1 second as its start.
// Main thread only.
namespace ThirdParty {

class CBaseTimer {
  public:
    CBaseTimer() = default;  // inactive, real-time

    void Startup(float fSecond);
    void Startup(float fSecond, bool bRealTime);
    // now >= start + interval, whether active or not.
    bool IsTimeOut() const;
    // Periodic tick: true when active and due, and restarts from now (periods
    // missed while nobody polled are dropped).
    bool ToNextTime();
    // One-shot expiry: true once when active and due, and makes it inactive.
    bool TimeOver();
    // Makes an active timer due now.
    void ToTimeOver();
    void Clear();
    bool IsActive() const;
    float GetInterval() const;
    float GetRemain() const;
    float GetPass() const;
    float GetPassPrecent() const;
    float GetRemainPrecent() const;

  private:
    float Now() const;
    void Restart();

    float m_fInterval = 0;
    float m_tBaseTime = 0;
    bool m_bRealTime = true;
};

}  // namespace ThirdParty
