#pragma once
// ready: the component of the launcher scene "ready". It holds all launcher
// state of one pass and drives the pass from its creation to the hand-off to
// the game code:
//
//   1 creation         windows hidden, tip buttons bound
//   2 start-up step 1  confirmations cleared, toolkit hooks installed, language,
//                      UI string table, logo, resource versions, version label
//   3 start-up step 2  packaged-file reader initialised once per process; LoadConf
//   4 configuration    LoadConf -> OnLoadConfSuccess / OnLoadConfError -> LoadConfDone
//   5 gates            StartStepByCheckWindowsTip: maintenance, then login notice
//   6 app version      StartStepByUpdateRes: forced or optional big-version update
//   7 resource version OnLoadSuitableResVersion -> OnLoadResVersionByStepUpdate
//   8 download/unpack  OnNewVersionCheckUpdate -> RunDownloadUpdateRes -> RunCompressPackage
//   9 hand-off         OnUpdateResSuccess -> OnLoadGameAssembly -> GameManager.CreateNew
//
// Each stage starts the next from its callback or button. Every question and
// failure goes to the one tip window; a new tip replaces the one shown.
// Everything runs on the engine's main thread. Scene-wired fields are plain
// pointers to objects of the same scene; a field that is not wired is null.
// The static fields survive a reload of the scene within the process.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/engine.h"
#include "engine/text_asset.h"
#include "launcher/composite_format.h"
#include "launcher/date_time.h"

namespace engine {
class Shader;
}

namespace ui {
class Label;
class Button;
class Texture;
class ScrollView;
}  // namespace ui

namespace ThirdParty {
class CBaseTimer;
}

class ready : public engine::Component {
  public:
    using Bytes = std::vector<uint8_t>;
    using Action = std::function<void()>;  // empty = none
    using ShaderRef = std::shared_ptr<const engine::Shader>;
    // The component that runs a stage's routines (the launcher passes itself).
    using MonoHost = std::weak_ptr<engine::Component>;
    // Success of a GET: the body (may be none) and the server date in local time.
    using HttpSuccess =
        std::function<void(const std::optional<Bytes>& body, const launcher::DateTime& dateServer)>;
    using HttpFail = std::function<void()>;

    // ---- nested types ----
    enum class EN_LOAD_TYPE : int32_t {
        INIT = 0,
        LOADING = 1,
        LOADED = 2,
        LOADERROR = 3,
        LOADWAITCONTINUE = 4,
        TERMINATION = 5,
    };

    // One GET that the player retries through the tip window (RetryHttpGet).
    class RetryHttpGetUnit {
      public:
        std::string url;
        std::string retryTip;  // shown unchanged; empty: the text of "LoadResFail"
        EN_LOAD_TYPE loadType = EN_LOAD_TYPE::INIT;
        std::optional<Bytes> bys;  // the body once loadType is LOADED
    };

    class MinigamePlatform {
      public:
        static inline std::string ios = "ios";
        static inline std::string android = "android";
        static inline std::string windows = "windows";
        static inline std::string mac = "mac";
        static inline std::string devtools = "devtools";
    };

    // ---- constants ----
    static constexpr int32_t PLATFORM_CODE_GENERAL = 100;
    static constexpr int32_t PLATFORM_CODE_WEIXIN = 500;
    static constexpr int32_t PLATFORM_CODE_DOUYIN = 600;
    static constexpr int32_t PLATFORM_CODE_NIMBRA = 700;
    static constexpr int32_t PLATFORM_CODE_NIMBRA_IOS = 800;

    // UI text keys.
    static constexpr const char* KEY_APP = "App";
    static constexpr const char* KEY_YES = "Yes";
    static constexpr const char* KEY_NO = "No";
    static constexpr const char* KEY_QUIT = "Quit";
    static constexpr const char* KEY_NO_UPDATE = "NoUpdate";
    static constexpr const char* KEY_REFRESH = "Refresh";
    static constexpr const char* KEY_QUITGAME = "QuitGame";
    static constexpr const char* KEY_LOADCONFFAIL = "LoadConfFail";
    static constexpr const char* KEY_LOADRESFAIL = "LoadResFail";
    static constexpr const char* KEY_MAINTAIN_TIMEDAY = "MaintainTimeDay";
    static constexpr const char* KEY_MAINTAIN_TIMEHOUR = "MaintainTimeHour";
    static constexpr const char* KEY_MAINTAIN_TIMEMINUTE = "MaintainTimeMinute";
    static constexpr const char* KEY_MAINTAIN_TIMESECOND = "MaintainTimeSecond";
    static constexpr const char* KEY_BIGVERSIONUPDATE = "BigVersionUpdate";
    static constexpr const char* KEY_BIGVERSIONUPDATECOMMON = "BigVersionUpdateCommon";
    static constexpr const char* KEY_UPDATERESSIZETIP = "UpdateResSizeTip";
    static constexpr const char* KEY_UPDATERESDOWNSYNC = "UpdateResDownSync";
    static constexpr const char* KEY_UPDATERESCOMPRESS = "UpdateResCompress";
    static constexpr const char* KEY_UPDATERESCOMPRESSFAIL = "UpdateResCompressFail";
    static constexpr const char* KEY_UPDATERESFAIL = "UpdateResFail";
    static constexpr const char* KEY_UPDATERESENGINEGAMECHANGE = "UpdateResEngineGameChange";
    // Preference key of the language index (written by the game code only).
    static constexpr const char* Language_Index = "languageIndex";
    // Encrypted preference of the stored account id.
    static constexpr const char* DUNMOSSACCOUNTID = "dunmossaccountid";

    // ---- static fields (one per process) ----
    static int32_t assemblySize;     // length of the loaded game code module; 0 before the first load
    static std::string assemblyMD5;  // short digest of the loaded game code module

    ready();
    ~ready() override;

    // ---- fields wired in the scene ----
    std::shared_ptr<const engine::TextAsset> assetVersion;   // built-in version text
    std::shared_ptr<const engine::TextAsset> assetUIString;  // UI string table
    ShaderRef shaderUnlitText, shaderUnlitText1, shaderUnlitTransparentColored;
    engine::GameObject* goLoading = nullptr;          // root of the loading screen
    engine::GameObject* goLoadingprogress = nullptr;  // progress object; carries the percentage label
    ui::Label* lblLoadingTip = nullptr;               // loading tip line
    ui::Label* lblApp = nullptr;                      // version label
    ui::Texture* imgLogo = nullptr;                   // logo strips
    engine::GameObject* goTip = nullptr;              // root of the tip window
    ui::Label* lblTip = nullptr;                      // tip text
    ui::Button* btnTipConfirm = nullptr;              // one-button tip; child "txt" is its caption
    ui::Button* btnTipYES = nullptr;                  // two-button tip
    ui::Button* btnTipNO = nullptr;
    engine::GameObject* goMaintain = nullptr;  // maintenance window
    ui::ScrollView* scrollViewMaintain = nullptr;
    ui::Label* lblMaintainContent = nullptr;
    ui::Label* lblMaintainTime = nullptr;
    ui::Button* btnMaintainsYES = nullptr;     // children: 0 caption label, 1 background, 2 decoration
    engine::GameObject* goLoginBox = nullptr;  // login-notice window
    ui::ScrollView* scrollViewLoginBox = nullptr;
    ui::Label* lblLoginBoxContent = nullptr;
    ui::Button* btnLoginBoxYES = nullptr;

    // ---- driver ----
    // The start-up routine; the component starts it on itself when first started.
    engine::Routine StartUp();
    // What the back key does.
    void RequestQuitGame();
    static bool IsCreateReporter() { return false; }

    // ---- language and UI string table ----
    std::string GetStringByKey(const std::string& key) const;
    std::string FormatStringByKey(const std::string& key, const launcher::FormatArgs& args) const;
    void UpdateLogo();

    // ---- loading screen, progress and tip window ----
    void ScaleTweenButton(engine::GameObject* _trans);
    void TipStepByKey(const std::string& key);
    void HideTipStep();
    void ShowDoubleTipWindows(const std::string& content, const std::string& strBtnOK,
                              const std::string& strBtnCancel, Action callbackOk, Action callbackCancel);
    void OnBtnClickConfirm();
    void OnBtnClickYES();
    void OnBtnClickNO();
    // The arguments take the text form of a number; a non-number raises
    // launcher::FormatError, none raises std::invalid_argument, before anything changes.
    void SetReadyProgressValue(const launcher::FormatArg& value);
    void SetReadyProgressMax(const launcher::FormatArg& value);
    void SetReadyProgressSpeed(const launcher::FormatArg& value);
    void DelayHideLoading(const launcher::FormatArg& value);
    void ForceHideLoading();
    void ShowProgressToLogin();

    // ---- GET helper (ready_http) ----
    void HttpGet(const MonoHost& monoHost, const std::string& strUrl, HttpSuccess actionSuccess,
                 HttpFail actionFail);

    // ---- client configuration (ready_conf) ----
    int32_t GetPlatform();
    int32_t GetFullPlatform();
    bool IsNormalPlatform();
    bool IsPassVersionCheck();
    void LoadConf();
    const std::string& strConfURL() const { return strConfURL_; }
    const std::string& strUpdateURL() const { return strUpdateURL_; }

    // ---- gates (ready_gates) ----
    launcher::DateTime GetSDKServerTime() const;
    bool IsReviewStoreVersion() const;
    bool IsWhiteList() const;
    bool IsNeedSDKLoginBox();
    bool IsNeedSDKMaintain();
    void ShowMaintainWindows();
    void ShowLoginBoxWindows();
    void OnBtnClickMaintainYES();
    void OnBtnClickLoginBoxYES();

    // ---- app-version gate (ready_appversion) ----
    // 1 when the target is newer than the base, -1 when older, 0 when equal (or a text is none).
    static int32_t CompareVersion(const std::optional<std::string>& strVersionBase,
                                  const std::optional<std::string>& strVersionTarget);

    // ---- resource versions (ready_resversion) ----
    void InitAndCheckResVersion();
    void DeleteResDir();
    std::string GetAppVersion() const;
    int32_t GetResVersion() const { return ResVersion; }

    // ---- download and unpack (ready_download) ----
    void RunDownloadUpdateRes(const MonoHost& monoHost);
    void RunCompressPackage(const MonoHost& monoHost);

    // ---- hand-off (ready_handoff) ----
    std::string GetGameDataPath(const std::string& strFilePath) const;
    std::optional<Bytes> LoadDataFile(const std::string& strPath);
    std::optional<Bytes> ReadFileAllBytes(const std::string& strResPath, bool bRootPath);

    // This component as a routine host for the stages.
    MonoHost SelfHost();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    friend class readyTestAccess;

    // Extra state that a stage keeps beyond the fields below (requests in flight...);
    // each stage file may define it. Shared so that the header needs no definition.
    struct StageState;
    std::shared_ptr<StageState> stageState;

    // ---- private constants ----
    static constexpr int32_t WEB_GET_TIMEOUT = 30;
    static constexpr const char* STR_RES_FILE_NAME = "MaxResVersion.txt";
    static constexpr const char* STR_VERSION_FILE = "/Version/Update.ver";
    static constexpr const char* STR_VERSION_DIR = "/Version";
    static constexpr const char* STR_UPDATE_DIR = "/Update";
    // Settings of the implementation (docs/settings.md).
    static std::string STR_CONF_URL();
    static std::string STR_CONFCHANNEL_URL();
    static std::string STR_UPDATE_URL();
    static std::string STR_WEBGLCDN_URL();

    // ---- private static fields ----
    static std::string osDir;
    static bool IsInitedAppFileReader;
    static uint8_t GAMEDLL_ENCRYPT_KEY_HEAD;
    static uint8_t GAMEDLL_ENCRYPT_KEY;

    // ---- driver ----
    void OnConfirmQuitGame();
    void OnCancelQuitGame();
    void OnConfirmExitApp();
    static void InitReporter() {}
    void CheckMaintainWindowsTime();

    // ---- language and UI string table ----
    void InitLanguage();
    void InitUIString();

    // ---- loading screen, progress and tip window ----
    void ShowUILoading(int32_t step);
    void HideUILoading();
    void ShowProgress(int32_t step);
    void HideProgress();
    void ShowSingleTipWindows(const std::string& content, const std::string& strBtnOK, Action callbackOk);
    void HideTip();
    void ResetSingleTipWindows();
    ShaderRef GetShader(const std::string& shaderName);
    engine::Routine StartLoadingPrecent();
    engine::Routine StartDelayHideLoading();
    engine::Routine ScaleTweenButtonLoop(std::weak_ptr<engine::GameObject> _trans);
    engine::Routine DoAlphaAnimation();
    // Sets a label's text through the toolkit's text setter (marquee aware).
    static void SetLabelText(ui::Label* label, const std::string& text);
    // The caption label under a button's child "txt".
    static ui::Label* ButtonCaption(ui::Button* button);
    static float ParseProgressArg(const launcher::FormatArg& value);

    // ---- GET helper ----
    engine::Routine RetryHttpGet(std::shared_ptr<RetryHttpGetUnit> unit);
    std::string GetRandomParam() const;

    // ---- client configuration ----
    void LoadConfDone();
    void LoadConfFail();
    void SetFullPlatformCode(const std::string& channel, const nlohmann::json& jsonCfg);
    void OnLoadConfSuccess(const std::optional<Bytes>& byData, const launcher::DateTime& dateServer);
    void OnLoadConfError();

    // ---- gates ----
    void StartStepByCheckWindowsTip();
    bool UpdateMaintainWindowsTime();

    // ---- app-version gate ----
    void StartStepByUpdateRes();
    void OnNewVersionBigVersionUpdate();
    void OnOptimizeVersionBigVersionUpdate();
    void OnCancelNewVersionBigVersionUpdate();
    void OnConfirmNewVersionBigVersionUpdate();
    void OnConfirmNewVersionBigVersionUpdateWithInside();
    void OnDownloadUrlResult(const std::optional<std::string>& url);
    void OnAppStoreInfoSuccess(const std::optional<Bytes>& byData, const launcher::DateTime& dateServer);
    void OnAppStoreInfoFail();
    void CheckNewVersionNone();

    // ---- resource versions and step update ----
    void OnLoadSuitableResVersion(const MonoHost& monoHost);
    void OnLoadSuitableResVersionSuccess(const MonoHost& monoHost, const std::optional<Bytes>& byData);
    void OnLoadResVersionByStepUpdate(const MonoHost& monoHost, int32_t nCurResVersion,
                                      int32_t nServerResVersion);
    void OnLoadResVersionByStepUpdateSuccess(const MonoHost& monoHost, int32_t nCurResVersion,
                                             int32_t nServerResVersion, const std::string& strMaxResURL,
                                             const std::optional<Bytes>& byMaxRes);
    void OnLoadResVersionByStepUpdateFail(const MonoHost& monoHost, int32_t nCurResVersion,
                                          int32_t nServerResVersion, const std::string& strMaxResURL);
    void CheckUpdateResFail();
    void OnCancelUpdateRes();
    void StartStepByUpdateSuitableRes();

    // ---- download and unpack ----
    void OnNewVersionCheckUpdate(int32_t nNewVersion, int32_t nSize);
    void OnConfirmNewVersionCheckUpdate();
    void OnCancelNewVersionCheckUpdate();
    engine::Routine OnDownloadUpdateRes(MonoHost monoHost, std::string strURL, std::string strSaveFile);
    void OnNewVersionPointDownSync(int64_t nDownSize, int64_t nAllSize);
    engine::Routine OnCompressPackage();
    void OnNewVersionCompressFail(int32_t nErrorCode);
    void CheckUpdateResSuccess();
    std::string CreateNewVersionUpdateDir();
    void RemoveNewVersionUpdateDir();
    // A failed download: its partial file goes, then the update-failure step.
    void OnDownloadUpdateResFail(const std::string& strSaveFile);
    // At start: the download folder's leftovers, and plain files standing
    // where "/Update" or "/Version" must be a folder.
    void ClearUpdateLeftovers();

    // ---- hand-off ----
    void OnUpdateResSuccess();
    engine::Routine OnLoadGameAssembly();
    static void EncryptGameDllBytes(std::optional<Bytes>& bytes);

    // ---- state shared by several stages ----
    int32_t languageIndex = 0;
    std::map<std::string, std::string> dictUIString;
    int32_t ResVersion = 1000;
    bool IsLoadingLoadConf = false;
    bool IsConfirmMaintain = false;
    bool IsConfirmLoginBox = false;
    std::unique_ptr<ThirdParty::CBaseTimer> timerMaintain;
    Action m_actionTipWindowsOk;
    Action m_actionTipWindowsCancel;
    bool bShowQuitGameUI = false;

    // Progress.
    bool isStartProgress = false;
    float flaseProgressValue = 0;
    float loadingPrecentMax = 1;
    float loadingSpeed = 0.2f;
    bool bSlowSpeedMode = false;
    engine::RoutineHandle loadingPrecentRoutine;
    engine::RoutineHandle delayHideLoadingRoutine;

    // Button press tween and grey-button colours.
    std::vector<std::weak_ptr<engine::GameObject>> lstScaleTweenButton;
    engine::AnimationCurve btCurve;
    engine::Color activeEffect;
    engine::Color disableEffect;
    engine::Color activeEffectBg;
    engine::RoutineHandle alphaAnimationRoutine;

    // Configuration (written by the configuration stage, read by the later ones).
    int32_t nPlatformCode = 0;
    int32_t nFullPlatformCode = 0;
    std::string m_strLimitAppVersion;
    std::string m_strOptimizeAppVersion;
    std::string m_strReviewAppVersion;
    std::string m_strAppStoreURL;
    std::string m_strNewsURL;
    std::string m_strChannelSwitchURL;
    std::string m_strServerInfo;
    std::string m_ip;
    std::string strUpdateURL_;
    std::string strConfURL_;
    std::map<std::string, int32_t> m_mapLimitResVersion;
    std::vector<std::string> m_lstWhiteListIP;
    std::vector<std::string> m_lstWhiteListAccount;

    // Server time and the two windows of time (the local time at construction).
    launcher::DateTime dateTimeServerRecv;
    launcher::DateTime dateTimeServerLocal;
    launcher::DateTime MaintainStart;
    launcher::DateTime MaintainEnd;
    launcher::DateTime LoginBoxStart;
    launcher::DateTime LoginBoxEnd;
    bool IsMaintain = false;
    bool IsLoginBox = false;
    std::string MaintainContent;
    std::string LoginBoxContent;

    // The chosen package.
    std::string m_strResPackageDataURL;
    std::string m_strResPackageName;
    std::string m_strResPackagePath;
    int32_t m_nResPackageSize = 0;

    // Hand-off.
    std::map<std::string, std::string> dictManifest;

    // The platform code that the configuration request in flight was made with.
    int32_t nConfRequestPlatform = 0;
    // SHA-256 of the chosen package as the version list gives it ("" when it gives none).
    std::string m_strResPackageSha256;

    bool started_ = false;
};
