#pragma once
// Texture widgets: a whole image shown through a UV rectangle.
#include <memory>
#include <string>

#include "engine/material.h"
#include "ui/widget.h"

namespace ui {

class Texture : public Widget {
  public:
    std::string mainTexture;  // image name

    // Part of the image shown, in UV units (x, y from the lower left, width, height).
    const Rect& uvRect() const { return uvRect_; }
    // Redraws when the rectangle changes.
    void set_uvRect(const Rect& r);

    // Set: draws with it. Empty with no material: looks up the default shader once and keeps it.
    std::shared_ptr<const engine::Shader> shaderField;
    std::shared_ptr<const engine::Shader> shader() override;

    // The engine's id of the float property "_EffectAmount", taken once.
    static inline int shader_effectAmount = engine::Shader::PropertyToID("_EffectAmount");

    // Grey state: sets "_EffectAmount" of the own material itself (shared with its other
    // users) to 1 or 0; without an own material the state stays off.
    void GrayScale(bool gray);
    bool IsGrayScale() const { return isGray; }

    void MakePixelPerfect() override {}
    const char* kind() const override { return "texture"; }

  protected:
    std::shared_ptr<Component> Clone() const override;

  private:
    Rect uvRect_{0, 0, 1, 1};
    bool isGray = false;
};

}  // namespace ui
