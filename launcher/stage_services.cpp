/*
 * Forwards the launcher's calls to two wrapper singletons, one for analytics events and one for
 * the third-party SDK. Each function looks its wrapper up through Instance() at the moment of the
 * call, so nothing is cached here and no state is kept between calls. Results and callback values
 * go back to the caller as the wrapper gives them.
 */
#include "launcher/stage_services.h"

#include <utility>

#include "client_services/wrapper/analytics_wrapper.h"
#include "client_services/wrapper/third_party_wrapper.h"

namespace launcher::svc {

using ThirdParty::Wrapper::AnalyticsWrapper;
using ThirdParty::Wrapper::ThirdPartyWrapper;

void Events::LoadConfStart() {
    AnalyticsWrapper::Instance().LoadConfStart();
}
void Events::LoadConfDone() {
    AnalyticsWrapper::Instance().LoadConfDone();
}
void Events::LoadConfFail() {
    AnalyticsWrapper::Instance().LoadConfFail();
}
void Events::UpdateResStart() {
    AnalyticsWrapper::Instance().UpdateResStart();
}
void Events::UpdateResFail() {
    AnalyticsWrapper::Instance().UpdateResFail();
}
void Events::UpdateResDownload() {
    AnalyticsWrapper::Instance().UpdateResDownload();
}
void Events::UpdateResDownloadDone() {
    AnalyticsWrapper::Instance().UpdateResDownloadDone();
}
void Events::UpdateResCompressFail(int32_t nErrorCode) {
    AnalyticsWrapper::Instance().UpdateResCompressFail(nErrorCode);
}
void Events::UpdateResSuccess() {
    AnalyticsWrapper::Instance().UpdateResSuccess();
}
void Events::LoadingStart() {
    AnalyticsWrapper::Instance().LoadingStart();
}
void Events::LoadingCodeStart() {
    AnalyticsWrapper::Instance().LoadingCodeStart();
}

// Events has no data members, so a fresh one per call costs nothing and callers can write
// Analytics().LoadConfStart() on the temporary.
Events Analytics() {
    return Events{};
}

std::optional<std::string> ChannelName() {
    return ThirdPartyWrapper::Instance().GetChannelName();
}

std::optional<std::string> Variant() {
    return ThirdPartyWrapper::Instance().GetVariant();
}

void CalibrateTime(const DateTime& date) {
    ThirdPartyWrapper::Instance().CalibrateTime(date);
}

bool IsUpdateGameAvailable() {
    return ThirdPartyWrapper::Instance().IsUpdateGameAvailable();
}

void UpdateGame() {
    ThirdPartyWrapper::Instance().UpdateGame(nullptr, nullptr);
}

// The action is moved into the lambda, so it lives as long as the wrapper keeps the callback,
// beyond this call.
void GetDownloadUrl(std::function<void(const std::optional<std::string>&)> action) {
    ThirdPartyWrapper::Instance().GetDownloadUrl(
        [action = std::move(action)](std::optional<std::string> url) {
            // Calling an empty std::function throws std::bad_function_call, so an empty action is
            // skipped and the answer dropped.
            if (action) action(url);
        });
}

}  // namespace launcher::svc
