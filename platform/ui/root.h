#pragma once
// The UI root: the top of a UI hierarchy, with the design size that the
// screens are laid out for. The toolkit's process-wide hooks live here too.
//
// Coordinates: one UI unit is one design pixel; the root's origin is the
// centre of the screen, x grows to the right and y upwards.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/material.h"
#include "ui/base.h"
#include "ui/font.h"

namespace ui {

class Root : public engine::Component {
  public:
    // Design size in whole units; the root fits the design height to the screen.
    int manualWidth = 1280;
    int manualHeight = 720;

    // Height of the screen in UI units, and the width that goes with the screen's aspect.
    int activeHeight() const { return manualHeight; }
    float activeWidth() const;
    // UI units per screen pixel.
    float pixelSizeAdjustment() const;

    // Enabled roots, oldest first.
    static const std::vector<Root*>& list();

    // Shader lookup hook: every search of a shader by name in the toolkit passes through
    // FindShader. Empty: the engine's own search.
    using GetShader = std::function<std::shared_ptr<const engine::Shader>(const std::string& name)>;
    static GetShader getShader;
    // Font substitution hook, asked when a label with a true-type font is enabled.
    using GetTrueTypeFont = std::function<FontPtr(const FontPtr& font)>;
    static GetTrueTypeFont getTrueTypeFont;

    // getShader(name) when the hook is set (its result as it is, also nothing), else the
    // engine's search.
    static std::shared_ptr<const engine::Shader> FindShader(const std::string& name);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Root>(*this); }
};

}  // namespace ui
