#include "ui/root.h"

#include <algorithm>

#include "engine/engine.h"

namespace ui {

Root::GetShader Root::getShader;
Root::GetTrueTypeFont Root::getTrueTypeFont;

namespace {
std::vector<Root*>& Roots() {
    static std::vector<Root*> roots;
    return roots;
}
}  // namespace

const std::vector<Root*>& Root::list() {
    return Roots();
}

void Root::OnEnable() {
    auto& r = Roots();
    if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Root::OnDisable() {
    auto& r = Roots();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

float Root::activeWidth() const {
    const auto& d = gameObject().engine().Device();
    if (d.screen_height <= 0) return static_cast<float>(manualWidth);
    return static_cast<float>(manualHeight) * static_cast<float>(d.screen_width) /
           static_cast<float>(d.screen_height);
}

float Root::pixelSizeAdjustment() const {
    const auto& d = gameObject().engine().Device();
    if (d.screen_height <= 0) return 1;
    return static_cast<float>(manualHeight) / static_cast<float>(d.screen_height);
}

std::shared_ptr<const engine::Shader> Root::FindShader(const std::string& name) {
    if (getShader) return getShader(name);
    return engine::Shader::Find(name);
}

}  // namespace ui
