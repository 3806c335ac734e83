// CI's instance side: starts the plugin wrapper and the plugin's SDK, plays the
// two-logo splash, then loads the launcher scene "ready".
#include "client_services/wrapper/third_party_wrapper.h"
#include "engine/sprite_renderer.h"
#include "launcher/ci.h"
#include "launcher/frame_wait.h"

using ThirdParty::Wrapper::ThirdPartyWrapper;

void CI::Awake() {
    // Both handlers are registered before InitSDK, so an answer that comes at once already finds
    // its receiver.
    RegisterMessage("InitSDKSuccess", [this](const std::string& msg) { InitSDKSuccess(msg); });
    RegisterMessage("InitSDKFail", [this](const std::string&) { InitSDKFail(); });
    InitSDK();
    StartCoroutine(ShowCI());
}

void CI::InitSDK() {
    // The plugin is started once per component; a repeated call only reports success again.
    if (bInitSDK) {
        InitSDKSuccess("");
        return;
    }
    bInitSDK = true;
    ThirdPartyWrapper::CreateNew();
    CallJava("InitSDK", std::string(""), IsLogSDK());
}

void CI::InitSDKSuccess(const std::string& /*strMsg*/) {
    ThirdPartyWrapper::Instance().InitSDKSuccess();
}

void CI::InitSDKFail() {
    LogError("InitSDKFail");
    ThirdPartyWrapper::Instance().InitSDKFail();
}

// Runs on time alone: the launcher scene loads even if the SDK failed or has not answered yet.
engine::Routine CI::ShowCI() {
    if (spr2) spr2->gameObject().SetActive(false);
    co_await engine::WaitForSeconds{1.0};
    if (spr) spr->gameObject().SetActive(false);
    if (spr2) spr2->gameObject().SetActive(true);
    // Used directly as alpha, so the second logo stays at 1 or above for the first half second and
    // fades over the following one.
    float t = 1.5f;
    engine::Color color{1, 1, 1, 1};
    for (;;) {
        t -= static_cast<float>(engine::Engine::Current().DeltaTime());
        color.a = t;
        if (spr2) spr2->color = color;
        co_await launcher::NextFrame();
        // Tested after the wait, so the last colour gets its frame before the scene changes.
        if (!(t > 0)) break;
    }
    engine::Engine::Current().LoadScene("ready");
}
