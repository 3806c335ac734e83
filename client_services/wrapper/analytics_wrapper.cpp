#include "analytics_wrapper.h"

#include "base_util.h"
#include "wrapper/third_party_wrapper.h"
#include "wrapper/utils.h"

namespace ThirdParty::Wrapper {
namespace {

using analytics::Analytics;
using ExtensionsDefs::LogUtils;

nlohmann::ordered_json TextOrNull(const std::optional<std::string>& s) {
    return s ? nlohmann::ordered_json(*s) : nlohmann::ordered_json();
}

template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogUtils::LogException(e);
    }
}

}  // namespace

AnalyticsWrapper& AnalyticsWrapper::Instance() {
    static AnalyticsWrapper instance;  // made on first use, lives for the process
    return instance;
}

void AnalyticsWrapper::Init() {
    SetupTrack();
}

void AnalyticsWrapper::SetupTrack() {
    Analytics::EnableAutoTrack(analytics::ALL);
    Analytics::EnableLog(false);
    Analytics::ClearSuperProperties();
    SetCommonSuperProperties(false);
    UnsetSuperProperty("server_id");
    UnsetSuperProperty("server_name");
    TrackEvent(1, "启动APP", -1, "");
}

void AnalyticsWrapper::SetCommonSuperProperties(bool) {
    analytics::Properties props = analytics::Properties::object();
    try {
        props["os"] = BaseUtil::GetOS();
        ThirdPartyWrapper& wrapper = ThirdPartyWrapper::Instance();
        props["distro"] = TextOrNull(wrapper.GetChannelName());
        props["variant"] = TextOrNull(wrapper.GetVariant());
    } catch (const std::exception& e) {
        LogUtils::LogError(e.what());
        return;
    }
    SetSuperProperties(props);
}

void AnalyticsWrapper::TrackEvent(int32_t eventId, const std::string& eventName, int32_t code,
                                  const std::string& log) {
    Guarded([&] {
        analytics::Properties props = analytics::Properties::object();
        props["client_event_id"] = std::to_string(eventId);
        props["client_event_name"] = eventName;
        if (code != -1) props["client_event_fail_code"] = std::to_string(code);
        if (!log.empty()) props["client_event_fail_msg"] = log;
        Track("client_start", props);
        if (eventId == 1 || eventId == 2 || eventId == 3 || eventId == 11) Flush();
    });
}

void AnalyticsWrapper::LoadConfStart() {
    TrackEvent(2, "下载资源文件开始", -1, "");
}
void AnalyticsWrapper::LoadConfDone() {
    TrackEvent(3, "下载资源文件完成", -1, "");
}
void AnalyticsWrapper::LoadConfFail() {
    TrackEvent(4, "下载资源文件失败", 0, "LoadConfFail");
}
void AnalyticsWrapper::UpdateResStart() {
    TrackEvent(5, "资源热更，开始", -1, "");
}
void AnalyticsWrapper::UpdateResFail() {
    TrackEvent(6, "资源热更，失败", -1, "");
}
void AnalyticsWrapper::UpdateResDownload() {
    TrackEvent(7, "资源热更，下载开始", -1, "");
}
void AnalyticsWrapper::UpdateResDownloadDone() {
    TrackEvent(8, "资源热更，下载完成", -1, "");
}
void AnalyticsWrapper::UpdateResCompressFail(int32_t nErrorCode) {
    TrackEvent(9, "资源热更，解压失败", nErrorCode, "");
}
void AnalyticsWrapper::UpdateResSuccess() {
    TrackEvent(10, "资源热更，完成", -1, "");
}
void AnalyticsWrapper::LoadingStart() {
    TrackEvent(11, "资源加载开始", -1, "");
}
void AnalyticsWrapper::LoadingCodeStart() {
    TrackEvent(12, "加载程序资源开始", -1, "");
}

void AnalyticsWrapper::Track(const std::string& eventName, const analytics::Properties& properties) {
    Guarded([&] { Analytics::Track(eventName, properties); });
}
void AnalyticsWrapper::Flush() {
    Guarded([&] { Analytics::Flush(); });
}
void AnalyticsWrapper::SetSuperProperties(const analytics::Properties& superProperties) {
    Guarded([&] { Analytics::SetSuperProperties(superProperties); });
}
void AnalyticsWrapper::UnsetSuperProperty(const std::string& property) {
    Guarded([&] { Analytics::UnsetSuperProperty(property); });
}
void AnalyticsWrapper::ClearSuperProperties() {
    Guarded([&] { Analytics::ClearSuperProperties(); });
}
void AnalyticsWrapper::Login(const std::string& account) {
    Guarded([&] { Analytics::Login(account); });
}
void AnalyticsWrapper::Logout() {
    Guarded([&] { Analytics::Logout(); });
}
void AnalyticsWrapper::UserSet(const analytics::Properties& properties) {
    Guarded([&] { Analytics::UserSet(properties); });
}
void AnalyticsWrapper::CalibrateTime(int64_t timestamp) {
    Guarded([&] { Analytics::CalibrateTime(timestamp); });
}

std::optional<std::string> AnalyticsWrapper::GetDistinctId() {
    return Analytics::GetDistinctId();
}

}  // namespace ThirdParty::Wrapper
