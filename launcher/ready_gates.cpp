// The maintenance and login-notice gates, on a server clock derived from the
// date of the last configuration answer.
#include <algorithm>
#include <cctype>
#include <string>

#include "client_services/base_timer.h"
#include "client_services/base_util.h"
#include "launcher/ready.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/scroll_view.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

launcher::DateTime ready::GetSDKServerTime() const {
    return dateTimeServerRecv + (launcher::DateTime::Now() - dateTimeServerLocal);
}

bool ready::IsReviewStoreVersion() const {
    return !m_strReviewAppVersion.empty() && m_strReviewAppVersion == GetAppVersion();
}

bool ready::IsWhiteList() const {
    std::string ip = Lower(m_ip);
    std::string id = ThirdParty::BaseUtil::LoadDecryptString(DUNMOSSACCOUNTID, "");
    if (!ip.empty()) {
        for (const auto& entry : m_lstWhiteListIP)
            if (Lower(entry) == ip) return true;
    }
    if (id.empty()) return false;
    for (const auto& entry : m_lstWhiteListAccount)
        if (entry == id) return true;
    return false;
}

bool ready::IsNeedSDKLoginBox() {
    if (IsReviewStoreVersion() || !IsLoginBox) return false;
    auto now = GetSDKServerTime();
    return LoginBoxStart <= now && now <= LoginBoxEnd;
}

bool ready::IsNeedSDKMaintain() {
    auto dropTimer = [this] {
        if (timerMaintain) timerMaintain->Clear();
        timerMaintain.reset();
    };
    auto startTimer = [this] {
        if (!timerMaintain) timerMaintain = std::make_unique<ThirdParty::CBaseTimer>();
        timerMaintain->Startup(1);
    };
    if (IsReviewStoreVersion() || !IsMaintain) {
        dropTimer();
        return false;
    }
    if (IsWhiteList()) {
        if (!IsConfirmMaintain) {
            startTimer();
            return true;
        }
        dropTimer();
        return false;
    }
    auto now = GetSDKServerTime();
    if (MaintainStart <= now && now <= MaintainEnd) {
        startTimer();
        return true;
    }
    dropTimer();
    return false;
}

void ready::StartStepByCheckWindowsTip() {
    if (goMaintain) goMaintain->SetActive(false);
    if (goLoginBox) goLoginBox->SetActive(false);
    if (IsNeedSDKMaintain()) {
        HideUILoading();
        ShowMaintainWindows();
        return;
    }
    if (IsNeedSDKLoginBox() && !IsConfirmLoginBox) {
        HideUILoading();
        ShowLoginBoxWindows();
        return;
    }
    StartStepByUpdateRes();
}

void ready::ShowMaintainWindows() {
    if (!goMaintain) return;
    goMaintain->SetActive(true);
    SetLabelText(lblMaintainContent, MaintainContent);
    if (scrollViewMaintain) scrollViewMaintain->ResetPosition();
    SetLabelText(ButtonCaption(btnMaintainsYES), GetStringByKey(IsWhiteList() ? KEY_YES : KEY_REFRESH));
    UpdateMaintainWindowsTime();
}

bool ready::UpdateMaintainWindowsTime() {
    auto now = GetSDKServerTime();
    if (MaintainEnd < now) {
        SetLabelText(lblMaintainTime, "");
        return false;
    }
    auto left = MaintainEnd - now;
    constexpr int64_t kTicksPerHour = 3600 * launcher::DateTime::kTicksPerSecond;
    if (left.count() >= 168 * kTicksPerHour) {
        SetLabelText(lblMaintainTime, "");
        return true;
    }
    int64_t total = left.count() / launcher::DateTime::kTicksPerSecond;
    int64_t days = total / 86400;
    int64_t hours = total / 3600 % 24;
    int64_t minutes = total / 60 % 60;
    int64_t seconds = total % 60;
    std::string text;
    if (days > 0)
        text = FormatStringByKey(KEY_MAINTAIN_TIMEDAY, {days, hours, minutes, seconds});
    else if (hours > 0)
        text = FormatStringByKey(KEY_MAINTAIN_TIMEHOUR, {hours, minutes, seconds});
    else if (minutes > 0)
        text = FormatStringByKey(KEY_MAINTAIN_TIMEMINUTE, {minutes, seconds});
    else
        text = FormatStringByKey(KEY_MAINTAIN_TIMESECOND, {seconds});
    SetLabelText(lblMaintainTime, text);
    return true;
}

void ready::ShowLoginBoxWindows() {
    if (!goLoginBox) return;
    goLoginBox->SetActive(true);
    SetLabelText(lblLoginBoxContent, LoginBoxContent);
    if (scrollViewLoginBox) scrollViewLoginBox->ResetPosition();
    SetLabelText(ButtonCaption(btnLoginBoxYES), GetStringByKey(KEY_YES));
}

void ready::OnBtnClickMaintainYES() {
    IsConfirmMaintain = true;
    LoadConf();
    // The grey look runs again from its start on every press.
    StopCoroutine(alphaAnimationRoutine);
    alphaAnimationRoutine = StartCoroutine(DoAlphaAnimation());
}

void ready::OnBtnClickLoginBoxYES() {
    IsConfirmLoginBox = true;
    StartStepByCheckWindowsTip();
}
