#pragma once
// The client services' road to the event-analytics SDK (its default instance).
// It starts analytics tracking when the game team's plugin reports that its SDK
// has started, reports the launcher's progress as "client_start" events told
// apart by a numeric id and a Chinese label, and offers the game code guarded
// forms of the SDK's calls. Main thread only.
//
// Event catalogue ("client_event_id", "client_event_name"; events 1, 2, 3 and 11
// are flushed at once):
//   1 Init "启动APP"                    7 UpdateResDownload "资源热更，下载开始"
//   2 LoadConfStart "下载资源文件开始"    8 UpdateResDownloadDone "资源热更，下载完成"
//   3 LoadConfDone "下载资源文件完成"     9 UpdateResCompressFail "资源热更，解压失败" + code
//   4 LoadConfFail "下载资源文件失败"    10 UpdateResSuccess "资源热更，完成"
//     + code 0, message "LoadConfFail"  11 LoadingStart "资源加载开始"
//   5 UpdateResStart "资源热更，开始"    12 LoadingCodeStart "加载程序资源开始"
//   6 UpdateResFail "资源热更，失败"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analytics/analytics.h"

namespace ThirdParty::Wrapper {

class AnalyticsWrapper {
  public:
    static AnalyticsWrapper& Instance();

    // The tracking start: all automatic events on, the SDK's own log off,
    // super properties cleared, then "os", "distro", "variant" set and
    // "server_id", "server_name" removed, then event 1. The first three steps
    // are not guarded.
    void Init();
    void SetCommonSuperProperties(bool inited);
    // One "client_start" event; code -1 and an empty log mean none.
    void TrackEvent(int32_t eventId, const std::string& eventName, int32_t code, const std::string& log);

    void LoadConfStart();
    void LoadConfDone();
    void LoadConfFail();
    void UpdateResStart();
    void UpdateResFail();
    void UpdateResDownload();
    void UpdateResDownloadDone();
    void UpdateResCompressFail(int32_t nErrorCode);
    void UpdateResSuccess();
    void LoadingStart();
    void LoadingCodeStart();

    // Guarded forwards: an error is logged at error level and the call returns.
    void Track(const std::string& eventName, const analytics::Properties& properties);
    void Flush();
    void SetSuperProperties(const analytics::Properties& superProperties);
    void UnsetSuperProperty(const std::string& property);
    void ClearSuperProperties();
    void Login(const std::string& account);
    void Logout();
    void UserSet(const analytics::Properties& properties);
    void CalibrateTime(int64_t timestamp);
    // Not guarded.
    std::optional<std::string> GetDistinctId();
    void EnableThirdPartySharing(int32_t) {}

  private:
    AnalyticsWrapper() = default;
    void SetupTrack();
};

}  // namespace ThirdParty::Wrapper
