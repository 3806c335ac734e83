// The app-version gate: forced or optional big-version update through the
// SDK's game update, a download address, or the app-store document.
#include <string>
#include <vector>

#include "launcher/json_first_key.h"
#include "launcher/ready.h"
#include "launcher/stage_services.h"
#include "launcher/stage_util.h"
#include "launcher/text_util.h"

namespace {

using json = nlohmann::json;

std::string Text(const json& obj, const char* key) {
    if (!obj.is_object()) return "";
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return "";
    return it->get<std::string>();
}

}  // namespace

int32_t ready::CompareVersion(const std::optional<std::string>& strVersionBase,
                              const std::optional<std::string>& strVersionTarget) {
    if (!strVersionBase || !strVersionTarget) {
        CI::LogError("CompareVersion: a version text is null");
        return 0;
    }
    auto base = launcher::Split(*strVersionBase, '.');
    auto target = launcher::Split(*strVersionTarget, '.');
    for (size_t i = 0;; ++i) {
        if (i >= base.size() && i >= target.size()) return 0;
        int32_t b = i < base.size() ? launcher::ParseInt32(base[i]).value_or(0) : 0;
        int32_t t = i < target.size() ? launcher::ParseInt32(target[i]).value_or(0) : 0;
        if (b > t) return -1;
        if (b < t) return 1;
    }
}

void ready::StartStepByUpdateRes() {
    ShowUILoading(2);
    HideTip();
    if (GetPlatform() == PLATFORM_CODE_GENERAL) {
        OnUpdateResSuccess();
        return;
    }
    std::string installed = GetAppVersion();
    bool forced = !m_strLimitAppVersion.empty() && CompareVersion(installed, m_strLimitAppVersion) > 0;
    bool optional =
        !m_strOptimizeAppVersion.empty() && CompareVersion(installed, m_strOptimizeAppVersion) > 0;
    if (forced)
        OnNewVersionBigVersionUpdate();
    else if (optional)
        OnOptimizeVersionBigVersionUpdate();
    else
        OnLoadSuitableResVersion(SelfHost());
}

void ready::OnNewVersionBigVersionUpdate() {
    HideUILoading();
    ShowSingleTipWindows(GetStringByKey(KEY_BIGVERSIONUPDATE), GetStringByKey(KEY_YES),
                         [this] { OnConfirmNewVersionBigVersionUpdate(); });
}

void ready::OnOptimizeVersionBigVersionUpdate() {
    HideUILoading();
    ShowDoubleTipWindows(
        GetStringByKey(KEY_BIGVERSIONUPDATE), GetStringByKey(KEY_YES), GetStringByKey(KEY_NO_UPDATE),
        [this] { OnConfirmNewVersionBigVersionUpdate(); }, [this] { OnCancelNewVersionBigVersionUpdate(); });
}

void ready::OnCancelNewVersionBigVersionUpdate() {
    HideTip();
    OnLoadSuitableResVersion(SelfHost());
}

void ready::OnConfirmNewVersionBigVersionUpdate() {
    if (launcher::svc::IsUpdateGameAvailable()) {
        // The SDK runs its own update; the dialog stays for a player who comes back.
        launcher::svc::UpdateGame();
        return;
    }
    auto self = SelfHost();
    launcher::svc::GetDownloadUrl(launcher::WhileAlive(
        self, [this](const std::optional<std::string>& url) { OnDownloadUrlResult(url); }));
}

void ready::OnDownloadUrlResult(const std::optional<std::string>& url) {
    if (!url || url->empty()) {
        OnConfirmNewVersionBigVersionUpdateWithInside();
        return;
    }
    engine::Engine::Current().OpenURL(*url);
}

void ready::OnConfirmNewVersionBigVersionUpdateWithInside() {
    auto self = SelfHost();
    HttpGet(self, m_strAppStoreURL,
            launcher::WhileAlive(
                self,
                [this](const std::optional<Bytes>& byData, const launcher::DateTime& dateServer) {
                    OnAppStoreInfoSuccess(byData, dateServer);
                }),
            launcher::WhileAlive(self, [this] { OnAppStoreInfoFail(); }));
}

void ready::OnAppStoreInfoFail() {
    CI::LogError("OnConfirmNewVersionBigVersionUpdate HttpError");
    ShowSingleTipWindows(GetStringByKey(KEY_LOADRESFAIL), GetStringByKey(KEY_YES),
                         [this] { OnConfirmNewVersionBigVersionUpdate(); });
}

void ready::OnAppStoreInfoSuccess(const std::optional<Bytes>& byData, const launcher::DateTime&) {
    if (!byData) {
        ShowSingleTipWindows(GetStringByKey(KEY_LOADRESFAIL), GetStringByKey(KEY_YES),
                             [this] { OnConfirmNewVersionBigVersionUpdate(); });
        return;
    }
    auto doc = launcher::ParseJsonFirstKeyWins(CI::GetUTF8StringWithoutBom(byData).value_or(""));
    if (!doc || !doc->is_object() || !doc->contains("PlatformInfo_update")) return;

    std::string variant = launcher::svc::Variant().value_or("");
    std::string defaultType, defaultData, matchedType, matchedData;
    const json& list = (*doc)["PlatformInfo_update"];
    if (list.is_array()) {
        for (const auto& entry : list) {
            std::string cps = Text(entry, "Cps");
            if (cps.empty()) {
                defaultType = Text(entry, "UpdateType");
                defaultData = Text(entry, "UpdateData");
            } else if (cps == variant) {
                matchedType = Text(entry, "UpdateType");
                matchedData = Text(entry, "UpdateData");
            }
        }
    }
    const bool useMatched = !matchedType.empty();
    const std::string& type = useMatched ? matchedType : defaultType;
    const std::string& data = useMatched ? matchedData : defaultData;

    if (type == "1" && !data.empty()) {
        if (data.find(',') != std::string::npos) {
            auto parts = launcher::Split(data, ',');
            CI::JumpToAppStore(parts[0], parts[1]);
        } else {
            CI::JumpToAppStore(data, "");
        }
    } else if (type == "2" && !data.empty()) {
        engine::Engine::Current().OpenURL(data);
    } else {
        std::string text = data.empty() ? GetStringByKey(KEY_BIGVERSIONUPDATECOMMON) : data;
        ShowSingleTipWindows(text, GetStringByKey(KEY_YES), [this] { OnConfirmExitApp(); });
    }
}

void ready::CheckNewVersionNone() {
    OnUpdateResSuccess();
}
