// The client configuration: platform and channel codes, the two addresses, the
// request and the reading of the answer.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "launcher/json_first_key.h"
#include "launcher/ready.h"
#include "launcher/stage_services.h"
#include "launcher/stage_util.h"
#include "launcher/text_util.h"
#include "net/http.h"
#include "settings/settings.h"

namespace {

using json = nlohmann::json;

// A string value of an object; "" when missing or not a string.
std::string Text(const json& obj, const char* key) {
    if (!obj.is_object()) return "";
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return "";
    return it->get<std::string>();
}

// "code": a number counts (its whole part); anything else is 0.
int32_t CodeValue(const json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto u = value.get<uint64_t>();
            return u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? 1
                                                                                  : static_cast<int32_t>(u);
        }
        auto i = value.get<int64_t>();
        // Out of range stays non-zero, so it is not mistaken for 0.
        if (i > std::numeric_limits<int32_t>::max() || i < std::numeric_limits<int32_t>::min()) return 1;
        return static_cast<int32_t>(i);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (!std::isfinite(d)) return 1;
        double t = std::trunc(d);
        if (t > std::numeric_limits<int32_t>::max() || t < std::numeric_limits<int32_t>::min()) return 1;
        return static_cast<int32_t>(t);
    }
    return 0;
}

std::string WithLineMarks(std::string text) {
    if (text.empty()) return text;
    text = launcher::ReplaceAll(std::move(text), "\\n", "\n");
    return launcher::ReplaceAll(std::move(text), "<br>", "\n");
}

std::vector<std::string> SemicolonList(const std::string& text) {
    if (text.empty()) return {};
    return launcher::Split(text, ';');
}

std::string Fill(const std::string& format, const std::vector<launcher::FormatArg>& args) {
    return launcher::TryFormat(format, args).value_or("");
}

}  // namespace

std::string ready::STR_CONF_URL() {
    return settings::Settings::Instance().GetString("STR_CONF_URL",
                                                    "https://config.dunmoss.example/clientCfg/{0}");
}

std::string ready::STR_CONFCHANNEL_URL() {
    return settings::Settings::Instance().GetString("STR_CONFCHANNEL_URL",
                                                    "https://config.dunmoss.example/clientCfg/{0}{1}");
}

std::string ready::STR_UPDATE_URL() {
    return settings::Settings::Instance().GetString("STR_UPDATE_URL", "https://cdn.dunmoss.example/Res");
}

int32_t ready::GetPlatform() {
    if (nPlatformCode > 0) return nPlatformCode;
    nPlatformCode = CI::CallJavaWithReturn<int32_t>("GetPlatform");
    return nPlatformCode;
}

int32_t ready::GetFullPlatform() {
    return GetPlatform() == PLATFORM_CODE_NIMBRA ? nFullPlatformCode : GetPlatform();
}

bool ready::IsNormalPlatform() {
    return GetPlatform() == PLATFORM_CODE_GENERAL;
}

bool ready::IsPassVersionCheck() {
    return GetPlatform() == PLATFORM_CODE_GENERAL;
}

void ready::LoadConf() {
    if (IsLoadingLoadConf) return;
    IsLoadingLoadConf = true;
    HideTip();
    ShowUILoading(1);
    launcher::svc::Analytics().LoadConfStart();

    int32_t p = GetPlatform();
    nConfRequestPlatform = p;
    if (p == PLATFORM_CODE_NIMBRA) {
        // The channel goes into the path as one escaped segment, so no channel
        // name can change which document is asked for.
        std::string channel = net::EscapePathSegment(launcher::svc::ChannelName().value_or(""));
        strConfURL_ = Fill(STR_CONFCHANNEL_URL(), {launcher::FormatArg(p), launcher::FormatArg(channel)});
    } else {
        strConfURL_ = Fill(STR_CONF_URL(), {launcher::FormatArg(p)});
    }
    strUpdateURL_ = Fill("{0}/{1}/{2}", {launcher::FormatArg(STR_UPDATE_URL()), launcher::FormatArg(osDir),
                                         launcher::FormatArg(GetAppVersion())});

    if (GetPlatform() == PLATFORM_CODE_GENERAL) {
        LoadConfDone();
        return;
    }
    auto self = SelfHost();
    HttpGet(
        self, strConfURL_,
        launcher::WhileAlive(
            self, [this](const std::optional<Bytes>& byData,
                         const launcher::DateTime& dateServer) { OnLoadConfSuccess(byData, dateServer); }),
        launcher::WhileAlive(self, [this] { OnLoadConfError(); }));
}

void ready::OnLoadConfSuccess(const std::optional<Bytes>& byData, const launcher::DateTime& dateServer) {
    if (!byData) {
        LoadConfFail();
        return;
    }
    dateTimeServerRecv = dateServer;
    dateTimeServerLocal = launcher::DateTime::Now();

    auto text = CI::GetUTF8StringWithoutBom(byData);
    std::optional<json> doc = launcher::ParseJsonFirstKeyWins(text.value_or(""));
    if (doc && doc->is_object() && doc->contains("code")) {
        int32_t code = CodeValue((*doc)["code"]);
        m_ip = Text(*doc, "ip");
        if (code == 0 && doc->contains("cfg")) {
            const json& cfg = (*doc)["cfg"];
            const int32_t p = nConfRequestPlatform;
            m_strLimitAppVersion =
                Text(cfg, p == PLATFORM_CODE_NIMBRA_IOS ? "LimitAppVersionV2" : "LimitAppVersion");
            m_strOptimizeAppVersion = Text(cfg, "OptimizeAppVersion");

            m_mapLimitResVersion.clear();
            for (const auto& entry : launcher::Split(Text(cfg, "LimitResVersion"), ';')) {
                auto parts = launcher::Split(entry, ',');
                if (parts.size() < 2) continue;
                m_mapLimitResVersion[parts[0]] = CI::GetInt(parts[1]);
            }

            m_strReviewAppVersion = Text(cfg, "ReviewAppVersion");
            m_strAppStoreURL = Text(cfg, "AppStoreURL");
            m_strNewsURL = Text(cfg, "NewsUrl");
            m_strChannelSwitchURL = Text(cfg, "channelSwitch");

            if (p == PLATFORM_CODE_NIMBRA) {
                std::string channel = launcher::svc::ChannelName().value_or("");
                if (!channel.empty()) SetFullPlatformCode(channel, cfg);
            }

            std::string serverId = Text(cfg, "ServerID");
            std::string serverUrl = Text(cfg, "ServerURL");
            std::string serverName = Text(cfg, "ServerName");
            std::string serverPayUrl = Text(cfg, "ServerPayURL");
            std::string reviewServerId = Text(cfg, "ReviewServerID");
            std::string reviewServerUrl = Text(cfg, "ReviewServerURL");
            std::string reviewServerName = Text(cfg, "ReviewServerName");
            std::string reviewServerPayUrl = Text(cfg, "ReviewServerPayURL");
            m_strServerInfo = serverId + ";" + serverName + ";" + serverUrl + ";" + serverPayUrl + ";" +
                              reviewServerId + ";" + reviewServerName + ";" + reviewServerUrl + ";" +
                              reviewServerPayUrl;

            IsMaintain = CI::GetBool(Text(cfg, "IsMaintain"));
            MaintainContent = WithLineMarks(Text(cfg, "MaintainContent"));
            MaintainStart = CI::GetDateTime(Text(cfg, "MaintainStart"));
            MaintainEnd = CI::GetDateTime(Text(cfg, "MaintainEnd"));
            IsLoginBox = CI::GetBool(Text(cfg, "IsLoginBox"));
            LoginBoxContent = WithLineMarks(Text(cfg, "LoginBoxContent"));
            LoginBoxStart = CI::GetDateTime(Text(cfg, "LoginBoxStart"));
            LoginBoxEnd = CI::GetDateTime(Text(cfg, "LoginBoxEnd"));

            m_lstWhiteListIP = SemicolonList(Text(cfg, "WhiteListIP"));
            m_lstWhiteListAccount = SemicolonList(Text(cfg, "WhiteListAccount"));
        }
    }
    launcher::svc::CalibrateTime(dateServer);
    LoadConfDone();
}

void ready::SetFullPlatformCode(const std::string& channel, const nlohmann::json& jsonCfg) {
    static const std::pair<const char*, int32_t> kChannels[] = {
        {"android", 701},        {"huawei", 702}, {"oppo", 703},          {"xiaomi", 704},
        {"vivo", 705},           {"taptap", 706}, {"bilibili", 707},      {"honor", 708},
        {"yingyongbao", 709},    {"m4399", 710},  {"promo_tencent", 711}, {"promo_douyin", 712},
        {"promo_kuaishou", 713},
    };
    for (const auto& [name, code] : kChannels) {
        if (channel == name) {
            nFullPlatformCode = code;
            return;
        }
    }
    int32_t id = CI::GetInt(Text(jsonCfg, "channelID"));
    nFullPlatformCode = id != 0 ? id : GetPlatform();
}

void ready::LoadConfDone() {
    IsLoadingLoadConf = false;
    HideUILoading();
    launcher::svc::Analytics().LoadConfDone();
    StartStepByCheckWindowsTip();
}

void ready::OnLoadConfError() {
    CI::LogErrorFormat("LoadConf Error URL {0} ", strConfURL_);
    LoadConfFail();
}

void ready::LoadConfFail() {
    IsLoadingLoadConf = false;
    HideUILoading();
    launcher::svc::Analytics().LoadConfFail();
    ShowSingleTipWindows(GetStringByKey(KEY_LOADCONFFAIL), GetStringByKey(KEY_YES), [this] { LoadConf(); });
}
