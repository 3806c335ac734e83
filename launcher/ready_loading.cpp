// The loading screen with its progress, the tip window, the two toolkit hooks
// and the maintenance button's grey look.
#include <cmath>
#include <stdexcept>

#include "client_services/base_util.h"
#include "launcher/ci.h"
#include "launcher/frame_wait.h"
#include "launcher/ready.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/sprite.h"

namespace {

template <typename T>
T* Require(T* wired, const char* name) {
    if (!wired) throw std::logic_error(std::string("ready.") + name + " is not wired");
    return wired;
}

float DeltaTime() {
    return static_cast<float>(engine::Engine::Current().DeltaTime());
}

}  // namespace

// ---- helpers ----

void ready::SetLabelText(ui::Label* label, const std::string& text) {
    if (label) label->set_text(text);
}

ui::Label* ready::ButtonCaption(ui::Button* button) {
    engine::GameObject* txt = Require(button, "button")->gameObject().FindChild("txt");
    if (!txt)
        throw std::logic_error("button " + button->gameObject().name() + " has no caption child \"txt\"");
    return Require(txt->GetComponent<ui::Label>(), "button caption label");
}

float ready::ParseProgressArg(const launcher::FormatArg& value) {
    if (value.IsNull()) throw std::invalid_argument("Value cannot be null. (Parameter 'value')");
    auto v = launcher::ParseFloatText(value.ToString());
    if (!v)
        throw launcher::FormatError("The input string '" + value.ToString() +
                                    "' was not in a correct format.");
    return static_cast<float>(*v);
}

// ---- loading screen ----

void ready::ShowUILoading(int32_t step) {
    if (goLoading) goLoading->SetActive(true);
    ShowProgress(step);
}

void ready::HideUILoading() {
    if (goLoading) goLoading->SetActive(false);
    HideProgress();
}

void ready::ShowProgress(int32_t step) {
    if (!goLoadingprogress) return;
    goLoadingprogress->SetActive(true);
    isStartProgress = true;
    if (step == 1) {
        flaseProgressValue = 0;
        loadingPrecentMax = 0.5f;
        bSlowSpeedMode = ThirdParty::BaseUtil::LoadDecryptString(DUNMOSSACCOUNTID, "").empty();
    }
    StopCoroutine(loadingPrecentRoutine);
    loadingPrecentRoutine = StartCoroutine(StartLoadingPrecent());
}

void ready::HideProgress() {
    if (!goLoadingprogress) return;
    isStartProgress = false;
    goLoadingprogress->SetActive(false);
    StopCoroutine(loadingPrecentRoutine);
    loadingPrecentRoutine = {};
}

engine::Routine ready::StartLoadingPrecent() {
    for (bool first = true;; first = false) {
        if (!first && flaseProgressValue >= loadingPrecentMax - 0.01f) co_return;
        if (!isStartProgress) co_return;
        float speed = loadingSpeed;
        if (bSlowSpeedMode) speed *= 0.7f;
        // An infinite quotient counts as near the target; 0 / 0 (not a number) keeps the full speed.
        if (flaseProgressValue / loadingPrecentMax >= 0.9f) speed /= 10;
        float maxStep = DeltaTime() * speed;
        float diff = loadingPrecentMax - flaseProgressValue;
        float value = std::fabs(diff) <= maxStep ? loadingPrecentMax
                                                 : flaseProgressValue + (diff > 0 ? maxStep : -maxStep);
        SetReadyProgressValue(value);
        co_await launcher::NextFrame();
    }
}

void ready::SetReadyProgressValue(const launcher::FormatArg& value) {
    float v = ParseProgressArg(value);
    ui::Label* label = Require(Require(goLoadingprogress, "goLoadingprogress")->GetComponent<ui::Label>(),
                               "goLoadingprogress label");
    flaseProgressValue = v;
    std::string percent = launcher::TryFormatValue(launcher::FormatArg(v * 100), "#.#").value_or("");
    SetLabelText(label, percent + "%");
}

void ready::SetReadyProgressMax(const launcher::FormatArg& value) {
    loadingPrecentMax = ParseProgressArg(value);
}

void ready::SetReadyProgressSpeed(const launcher::FormatArg& value) {
    loadingSpeed = ParseProgressArg(value);
}

void ready::DelayHideLoading(const launcher::FormatArg& value) {
    SetReadyProgressValue(value);
    StopCoroutine(delayHideLoadingRoutine);
    delayHideLoadingRoutine = StartCoroutine(StartDelayHideLoading());
}

engine::Routine ready::StartDelayHideLoading() {
    co_await engine::WaitForSeconds{0.2};
    delayHideLoadingRoutine = {};
    HideUILoading();
}

void ready::ForceHideLoading() {
    HideProgress();
}

void ready::ShowProgressToLogin() {
    loadingPrecentMax = 0.75f;
    loadingSpeed = 0.3f;
    ShowUILoading(2);
}

void ready::TipStepByKey(const std::string& key) {
    if (lblLoadingTip) SetLabelText(lblLoadingTip, GetStringByKey(key));
}

void ready::HideTipStep() {
    if (lblLoadingTip) SetLabelText(lblLoadingTip, "");
}

// ---- tip window ----

void ready::ShowSingleTipWindows(const std::string& content, const std::string& strBtnOK, Action callbackOk) {
    Require(goTip, "goTip")->SetActive(true);
    SetLabelText(Require(lblTip, "lblTip"), content);
    Require(btnTipConfirm, "btnTipConfirm")->gameObject().SetActive(true);
    Require(btnTipYES, "btnTipYES")->gameObject().SetActive(false);
    Require(btnTipNO, "btnTipNO")->gameObject().SetActive(false);
    SetLabelText(ButtonCaption(btnTipConfirm), strBtnOK);
    m_actionTipWindowsOk = std::move(callbackOk);
    m_actionTipWindowsCancel = nullptr;
}

void ready::ShowDoubleTipWindows(const std::string& content, const std::string& strBtnOK,
                                 const std::string& strBtnCancel, Action callbackOk, Action callbackCancel) {
    Require(goTip, "goTip")->SetActive(true);
    SetLabelText(Require(lblTip, "lblTip"), content);
    Require(btnTipConfirm, "btnTipConfirm")->gameObject().SetActive(false);
    Require(btnTipYES, "btnTipYES")->gameObject().SetActive(true);
    Require(btnTipNO, "btnTipNO")->gameObject().SetActive(true);
    SetLabelText(ButtonCaption(btnTipYES), strBtnOK);
    SetLabelText(ButtonCaption(btnTipNO), strBtnCancel);
    m_actionTipWindowsOk = std::move(callbackOk);
    m_actionTipWindowsCancel = std::move(callbackCancel);
}

void ready::HideTip() {
    if (goTip) goTip->SetActive(false);
}

void ready::ResetSingleTipWindows() {
    SetLabelText(ButtonCaption(btnTipConfirm), GetStringByKey(KEY_YES));
}

// The actions are copied first: an action may show a new tip, which replaces them.
void ready::OnBtnClickConfirm() {
    if (Action a = m_actionTipWindowsOk) a();
}

void ready::OnBtnClickYES() {
    if (Action a = m_actionTipWindowsOk) a();
}

void ready::OnBtnClickNO() {
    if (Action a = m_actionTipWindowsCancel) a();
}

// ---- toolkit hooks ----

ready::ShaderRef ready::GetShader(const std::string& shaderName) {
    if (shaderName == "Unlit/Text") return shaderUnlitText;
    if (shaderName == "Hidden/Unlit/Text 1") return shaderUnlitText1;
    if (shaderName == "Unlit/Transparent Colored") return shaderUnlitTransparentColored;
    return engine::Shader::Find(shaderName);
}

void ready::ScaleTweenButton(engine::GameObject* _trans) {
    if (!_trans) return;
    for (auto& w : lstScaleTweenButton)
        if (w.lock().get() == _trans) return;
    lstScaleTweenButton.push_back(_trans->Weak());
    StartCoroutine(ScaleTweenButtonLoop(_trans->Weak()));
}

engine::Routine ready::ScaleTweenButtonLoop(std::weak_ptr<engine::GameObject> _trans) {
    auto forget = [this, &_trans] {
        std::erase_if(lstScaleTweenButton, [&](const std::weak_ptr<engine::GameObject>& w) {
            return w.expired() || (!w.owner_before(_trans) && !_trans.owner_before(w));
        });
    };
    float t = 0;
    for (bool first = true;; first = false) {
        {
            auto go = _trans.lock();
            if (!go || go->IsDestroyed()) {
                forget();
                co_return;
            }
            if (!first && t >= 0.2f) {
                go->localScale = engine::Vector3{1, 1, 1};
                forget();
                co_return;
            }
            t += DeltaTime();
            float s = btCurve.Evaluate(t);
            go->localScale = engine::Vector3{s, s, s};
        }
        co_await launcher::NextFrame();
    }
}

engine::Routine ready::DoAlphaAnimation() {
    if (!btnMaintainsYES) co_return;
    const auto& children = btnMaintainsYES->gameObject().children();
    if (children.size() < 3)
        throw std::logic_error("btnMaintainsYES needs a caption, a background and a decoration");
    ui::Ref<ui::Label> label = children[0]->GetComponent<ui::Label>();
    ui::Ref<ui::Sprite> background = children[1]->GetComponent<ui::Sprite>();
    ui::Ref<ui::Sprite> decoration = children[2]->GetComponent<ui::Sprite>();
    if (background) background->set_spriteName("button_gray");
    if (label) label->effectColor = disableEffect;
    if (decoration) decoration->color = disableEffect;
    co_await engine::WaitForSeconds{3};
    if (background) background->set_spriteName("button_blue");
    if (label) label->effectColor = activeEffect;
    if (decoration) decoration->color = activeEffectBg;
}
