#include "base_timer.h"

#include <algorithm>

#include "engine/engine.h"

namespace ThirdParty {

float CBaseTimer::Now() const {
    if (!engine::Engine::HasCurrent()) return 0;
    const auto& e = engine::Engine::Current();
    return static_cast<float>(m_bRealTime ? e.RealtimeSinceStartup() : e.Time());
}

void CBaseTimer::Restart() {
    float now = Now();
    m_tBaseTime = now > 0 ? now : 1;
}

void CBaseTimer::Startup(float fSecond) {
    m_fInterval = fSecond;
    Restart();
}

void CBaseTimer::Startup(float fSecond, bool bRealTime) {
    m_fInterval = fSecond;
    m_bRealTime = bRealTime;
    Restart();
}

bool CBaseTimer::IsTimeOut() const {
    return Now() >= m_tBaseTime + m_fInterval;
}

bool CBaseTimer::ToNextTime() {
    if (!IsActive() || !IsTimeOut()) return false;
    Restart();
    return true;
}

bool CBaseTimer::TimeOver() {
    if (!IsActive() || !IsTimeOut()) return false;
    Clear();
    return true;
}

void CBaseTimer::ToTimeOver() {
    if (IsActive()) m_tBaseTime = Now() - m_fInterval;
}

void CBaseTimer::Clear() {
    m_fInterval = 0;
    m_tBaseTime = 0;
}

bool CBaseTimer::IsActive() const {
    return m_tBaseTime != 0;
}

float CBaseTimer::GetInterval() const {
    return m_fInterval;
}

float CBaseTimer::GetRemain() const {
    if (!IsActive()) return 0;
    return std::clamp(m_fInterval - (Now() - m_tBaseTime), 0.0f, std::max(m_fInterval, 0.0f));
}

float CBaseTimer::GetPass() const {
    if (!IsActive()) return 0;
    return std::clamp(Now() - m_tBaseTime, 0.0f, std::max(m_fInterval, 0.0f));
}

float CBaseTimer::GetPassPrecent() const {
    if (!IsActive() || m_fInterval == 0) return 1;
    return GetPass() / m_fInterval;
}

float CBaseTimer::GetRemainPrecent() const {
    if (!IsActive() || m_fInterval == 0) return 0;
    return GetRemain() / m_fInterval;
}

}  // namespace ThirdParty
