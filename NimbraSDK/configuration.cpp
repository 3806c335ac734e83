#include "configuration.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "settings/settings.h"

namespace Nimbra {
namespace {

std::unique_ptr<Configuration>& Cache() {
    static std::unique_ptr<Configuration> cache;
    return cache;
}

bool Empty(const std::optional<std::string>& s) {
    return !s || s->empty();
}

}  // namespace

std::string Configuration::EndpointChina() {
    return settings::Settings::Instance().GetString("nimbra.endpoint_china", "https://api.nimbra.quennet.cn");
}

std::string Endpoint::CHINA() {
    return Configuration::EndpointChina();
}

std::string Endpoint::GLOBAL() {
    return settings::Settings::Instance().GetString("nimbra.endpoint_global",
                                                    "https://api.nimbra.quennet.com");
}

std::unique_ptr<Configuration> Configuration::FromAssetText(const std::string& text) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return nullptr;
    auto c = std::make_unique<Configuration>();
    auto text_of = [&](const char* key, std::optional<std::string>& out) {
        if (auto it = j.find(key); it != j.end()) {
            if (it->is_string())
                out = it->get<std::string>();
            else if (it->is_null())
                out.reset();
        }
    };
    text_of("GameId", c->GameId);
    text_of("PublishableKey", c->PublishableKey);
    text_of("Endpoint", c->Endpoint);
    if (auto it = j.find("EnableIOSPostBuild"); it != j.end() && it->is_boolean())
        c->EnableIOSPostBuild = it->get<bool>();
    text_of("IOSNimbraSDKJson", c->IOSNimbraSDKJson);
    text_of("IOSXCFrameworks", c->IOSXCFrameworks);
    return c;
}

Configuration& Configuration::Instance() {
    auto& cache = Cache();
    if (cache) return *cache;
    if (engine::Engine::HasCurrent())
        if (auto text = engine::Engine::Current().LoadAsset(ConfigName)) cache = FromAssetText(*text);
    if (!cache)
        throw FileNotFoundException(
            "The NimbraSDKSettings asset was not found. Please Open Menu: NimbraSDK/Wizard");
    cache->CheckParameters();
    return *cache;
}

void Configuration::ResetCache() {
    Cache().reset();
}

void Configuration::CheckParameters() const {
    if (Empty(GameId)) throw ArgumentException("The Game Id of NimbraSDKSettings cannot be null or empty");
    if (Empty(PublishableKey))
        throw ArgumentException("The PublishableKey of NimbraSDKSettings cannot be null or empty");
    if (Empty(Endpoint)) throw ArgumentException("The Endpoint of NimbraSDKSettings cannot be null or empty");
}

}  // namespace Nimbra
