#pragma once
// A running engine with the app's assets, the launcher's scenes, a temporary
// data folder and a scripted Android side (the game team's plugin and the
// platform SDK's Java class).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/engine.h"
#include "engine/preferences.h"
#include "java/java.h"
#include "launcher/ci.h"
#include "launcher/ready.h"
#include "scene_builder.h"
#include "ui/ui.h"

// Reaches the launcher component's private members.
class readyTestAccess {
  public:
    explicit readyTestAccess(ready& r) : r_(r) {}
    int32_t& languageIndex() { return r_.languageIndex; }
    std::map<std::string, std::string>& dictUIString() { return r_.dictUIString; }
    int32_t& ResVersion() { return r_.ResVersion; }
    bool& bShowQuitGameUI() { return r_.bShowQuitGameUI; }
    bool& isStartProgress() { return r_.isStartProgress; }
    float& flaseProgressValue() { return r_.flaseProgressValue; }
    float& loadingPrecentMax() { return r_.loadingPrecentMax; }
    float& loadingSpeed() { return r_.loadingSpeed; }
    bool& bSlowSpeedMode() { return r_.bSlowSpeedMode; }
    bool& IsConfirmMaintain() { return r_.IsConfirmMaintain; }
    bool& IsConfirmLoginBox() { return r_.IsConfirmLoginBox; }
    ready::Action& okAction() { return r_.m_actionTipWindowsOk; }
    ready::Action& cancelAction() { return r_.m_actionTipWindowsCancel; }
    std::vector<std::weak_ptr<engine::GameObject>>& lstScaleTweenButton() { return r_.lstScaleTweenButton; }
    engine::AnimationCurve& btCurve() { return r_.btCurve; }
    static bool& IsInitedAppFileReader() { return ready::IsInitedAppFileReader; }

    void InitLanguage() { r_.InitLanguage(); }
    void InitUIString() { r_.InitUIString(); }
    void ShowUILoading(int step) { r_.ShowUILoading(step); }
    void HideUILoading() { r_.HideUILoading(); }
    void ShowProgress(int step) { r_.ShowProgress(step); }
    void HideProgress() { r_.HideProgress(); }
    void ShowSingleTipWindows(const std::string& c, const std::string& ok, ready::Action a) {
        r_.ShowSingleTipWindows(c, ok, std::move(a));
    }
    void HideTip() { r_.HideTip(); }
    void ResetSingleTipWindows() { r_.ResetSingleTipWindows(); }
    ready::ShaderRef GetShader(const std::string& n) { return r_.GetShader(n); }
    void StartAlphaAnimation() {
        r_.StopCoroutine(r_.alphaAnimationRoutine);
        r_.alphaAnimationRoutine = r_.StartCoroutine(r_.DoAlphaAnimation());
    }
    void OnConfirmExitApp() { r_.OnConfirmExitApp(); }

  private:
    ready& r_;
};

class LauncherFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the launcher scene and returns its component (start-up not yet run).
    ready& LoadReady();
    // Loads the launcher scene and runs both start-up steps (two frames).
    ready& StartReady();
    // The scene object at a path of the launcher scene.
    engine::GameObject& Obj(const std::string& path);
    ui::Label& LabelAt(const std::string& path);
    std::string TextAt(const std::string& path) { return LabelAt(path).text(); }
    bool Shown(const std::string& path) { return Obj(path).activeInHierarchy(); }
    void ClickButton(const std::string& path) { ui::EventSystem::Click(Obj(path)); }

    std::filesystem::path data_;
    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<java::ScriptedObject> plugin_;
    // Scripted platform SDK: its QUIT feature and the calls it saw.
    static inline bool sdk_quit_feature = false;
    static std::shared_ptr<java::ScriptedObject> SdkStatics();
};

// Paths of the launcher scene.
namespace paths {
inline const std::string kTip = "UI Root/Tip";
inline const std::string kTipText = "UI Root/Tip/lblTip";
inline const std::string kConfirm = "UI Root/Tip/btnTipConfirm";
inline const std::string kYes = "UI Root/Tip/btnTipYES";
inline const std::string kNo = "UI Root/Tip/btnTipNO";
inline const std::string kLoading = "UI Root/Loading";
inline const std::string kProgress = "UI Root/Loading/Progress";
inline const std::string kLoadingTip = "UI Root/LoadingTip";
inline const std::string kApp = "UI Root/App";
inline const std::string kMaintain = "UI Root/Maintain";
inline const std::string kLoginBox = "UI Root/LoginBox";
inline const std::string kLogo = "UI Root/Loading/Logo";
}  // namespace paths
