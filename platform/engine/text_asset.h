#pragma once
// A text asset wired into a scene: its name and its whole text.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine.h"

namespace engine {

struct TextAsset {
    std::string name;
    std::string text;

    // The asset of that name from the app's packed assets; nullptr when there is none.
    static std::shared_ptr<const TextAsset> Load(const Engine& engine, std::string_view asset_name) {
        auto text = engine.LoadAsset(asset_name);
        if (!text) return nullptr;
        return std::make_shared<const TextAsset>(TextAsset{std::string(asset_name), std::move(*text)});
    }
};

}  // namespace engine
