#pragma once
// Layers by name: a scene object's layer is a number from 0 to 31; the names
// are project settings. The stand-in knows the usual built-in names and lets
// the player or a test name more.
#include <array>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class Layers {
  public:
    static constexpr int kCount = 32;

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name) {
        std::lock_guard lock(State().mutex);
        for (int i = 0; i < kCount; ++i)
            if (!State().names[i].empty() && State().names[i] == name) return i;
        return -1;
    }
    // "" for an unnamed layer or a number outside 0..31.
    static std::string LayerToName(int layer) {
        if (layer < 0 || layer >= kCount) return {};
        std::lock_guard lock(State().mutex);
        return State().names[layer];
    }
    // Names a layer (the project's settings); an empty name clears it.
    static void SetLayerName(int layer, std::string name) {
        if (layer < 0 || layer >= kCount) return;
        std::lock_guard lock(State().mutex);
        State().names[layer] = std::move(name);
    }

  private:
    struct Table {
        std::mutex mutex;
        std::array<std::string, kCount> names{"Default", "TransparentFX", "Ignore Raycast",
                                              "",        "Water",         "UI"};
    };
    static Table& State() {
        static Table table;
        return table;
    }
};

}  // namespace engine
