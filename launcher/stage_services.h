#pragma once
// What the launcher's network and update stages ask of the client services:
// the plugin wrapper's forwards to the SDK bridge and the launcher's analytics
// events. One seam, so each stage reads like its own flow.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "launcher/date_time.h"

namespace launcher::svc {

// The launcher's analytics events 2 to 12.
class Events {
  public:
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
};
Events Analytics();

// The SDK's distribution channel and app variant (none when the SDK gives none).
std::optional<std::string> ChannelName();
std::optional<std::string> Variant();
// Calibrates the analytics clock with the server's date.
void CalibrateTime(const DateTime& date);
bool IsUpdateGameAvailable();
// The SDK's own game update, with no callbacks.
void UpdateGame();
// The SDK's download address: the callback hears it, or "" / none when there is none.
void GetDownloadUrl(std::function<void(const std::optional<std::string>&)> action);

}  // namespace launcher::svc
