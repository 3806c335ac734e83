// The launcher driver: creation, the start-up routine, the per-frame step and
// the back key's quit question.
#include "launcher/ready.h"

#include "client_services/base_timer.h"
#include "client_services/wrapper/third_party_wrapper.h"
#include "launcher/ci.h"
#include "launcher/frame_wait.h"
#include "packaged/app_file_reader.h"
#include "ui/button.h"
#include "ui/root.h"

int32_t ready::assemblySize = 0;
std::string ready::assemblyMD5;
std::string ready::osDir = "android";
bool ready::IsInitedAppFileReader = false;

ready::ready()
    : btCurve({{0.0f, 1.0f, 0, 0}, {0.08f, 1.1f, 0, 0}, {0.16f, 0.96f, 0, 0}, {0.24f, 1.0f, 0, 0}}),
      activeEffect{95 / 255.0f, 164 / 255.0f, 160 / 255.0f, 1},
      disableEffect{152 / 255.0f, 152 / 255.0f, 152 / 255.0f, 1},
      activeEffectBg{117 / 255.0f, 140 / 255.0f, 65 / 255.0f, 1} {
    launcher::DateTime now = launcher::DateTime::Now();
    dateTimeServerRecv = dateTimeServerLocal = now;
    MaintainStart = MaintainEnd = LoginBoxStart = LoginBoxEnd = now;
}

ready::~ready() = default;

ready::MonoHost ready::SelfHost() {
    for (auto& c : gameObject().components())
        if (c.get() == this) return c;
    return {};
}

void ready::Awake() {
    if (goTip) goTip->SetActive(false);
    if (goMaintain) goMaintain->SetActive(false);
    if (goLoginBox) goLoginBox->SetActive(false);
    // The scene's own handlers on the three tip buttons are dropped.
    std::weak_ptr<engine::Component> self = SelfHost();
    auto bind = [&self](ui::Button* button, void (ready::*handler)()) {
        button->onClick.Clear();
        button->onClick.Add([self, handler] {
            if (auto c = self.lock(); c && !c->IsDestroyed()) (static_cast<ready*>(c.get())->*handler)();
        });
    };
    bind(btnTipConfirm, &ready::OnBtnClickConfirm);
    bind(btnTipYES, &ready::OnBtnClickYES);
    bind(btnTipNO, &ready::OnBtnClickNO);
}

void ready::Start() {
    if (started_) return;
    started_ = true;
    StartCoroutine(StartUp());
}

engine::Routine ready::StartUp() {
    IsConfirmLoginBox = false;
    IsConfirmMaintain = false;
    InitReporter();
    // Process-wide hooks of the toolkit; they reach this component only while it exists.
    std::weak_ptr<engine::Component> self = SelfHost();
    ui::Root::getShader = [self](const std::string& name) -> ShaderRef {
        if (auto c = self.lock(); c && !c->IsDestroyed())
            return static_cast<ready*>(c.get())->GetShader(name);
        return engine::Shader::Find(name);
    };
    ui::Button::scaleTweenButtonFunction = [self](engine::GameObject& trans) {
        if (auto c = self.lock(); c && !c->IsDestroyed())
            static_cast<ready*>(c.get())->ScaleTweenButton(&trans);
    };
    InitLanguage();
    InitUIString();
    UpdateLogo();
    ClearUpdateLeftovers();
    InitAndCheckResVersion();
    co_await launcher::NextFrame();

    if (!IsInitedAppFileReader) {
        try {
            packaged::AppFileReader::Init();
        } catch (const std::exception& e) {
            CI::LogException(e);
        }
        IsInitedAppFileReader = true;
    }
    LoadConf();
}

void ready::Update() {
    CheckMaintainWindowsTime();
    if (engine::Engine::Current().GetKeyDown(engine::KeyCode::Escape)) RequestQuitGame();
}

void ready::CheckMaintainWindowsTime() {
    if (!timerMaintain || !timerMaintain->ToNextTime()) return;
    if (!UpdateMaintainWindowsTime()) {
        // Dropped before the new request, so the poll stays quiet until a gate starts a new timer.
        timerMaintain->Clear();
        timerMaintain.reset();
        LoadConf();
    }
}

void ready::RequestQuitGame() {
    if (CI::IsChannelHasExitDialog()) {
        ThirdParty::Wrapper::ThirdPartyWrapper::Instance().QuitGame();
        return;
    }
    if (bShowQuitGameUI) {
        bShowQuitGameUI = false;
        HideTip();
        return;
    }
    std::string yes = GetStringByKey(KEY_YES);
    std::string no = GetStringByKey(KEY_NO);
    std::string quit = GetStringByKey(KEY_QUITGAME);
    bShowQuitGameUI = true;
    ShowDoubleTipWindows(
        quit, yes, no, [this] { OnConfirmQuitGame(); }, [this] { OnCancelQuitGame(); });
}

void ready::OnConfirmQuitGame() {
    bShowQuitGameUI = false;
    HideTip();
    CI::ApplicationQuit();
}

void ready::OnCancelQuitGame() {
    bShowQuitGameUI = false;
    HideTip();
}

void ready::OnConfirmExitApp() {
    HideTip();
    CI::ApplicationQuit();
}
