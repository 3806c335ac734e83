#pragma once
// Panels and the panel spring.
//
// A panel collects the widgets below it (up to the next panel) and draws them
// in draw calls: runs of widgets of one material, in depth order. A clipping
// panel shows only what lies inside its clip region; the region is the base
// rectangle moved by the clip offset, in the panel object's local space.
// Scrolling moves the panel object one way and the clip offset the other, so
// the region stays where it is and the content slides through it; every change
// of the clip offset calls the panel's one clip-move handler.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/material.h"
#include "ui/widget.h"

namespace ui {

// One draw call: a run of widgets that share a material and a shader.
struct DrawCall {
    std::shared_ptr<engine::Material> baseMaterial;     // the widgets' material, may be none
    std::shared_ptr<engine::Material> dynamicMaterial;  // made for this draw call
    std::string shaderName;                             // what the draw call asked for
    std::shared_ptr<const engine::Shader> shader;       // what the lookup found, may be none
    int clipCount = 0;
    int widgetCount = 0;
    int depthStart = 0, depthEnd = 0;
};

class Panel : public Anchorable {
  public:
    enum class Clipping { None = 0, TextureMask = 1, SoftClip = 3, ConstrainButDontClip = 4 };

    Clipping clipping = Clipping::None;
    Vector4 baseClipRegion{0, 0, 300, 200};  // centre x, y, width, height
    Vector2 clipSoftness{4, 4};

    const Vector2& clipOffset() const { return clipOffset_; }
    // Calls the clip-move handler when the offset changes.
    void set_clipOffset(Vector2 offset);
    // The one clip-move handler (replaced by each assignment).
    std::function<void(Panel&)> onClipMove;

    int depth() const { return depth_; }
    void set_depth(int d);

    float alpha() const override { return alpha_; }
    void set_alpha(float a) override;

    bool hasClipping() const { return clipping == Clipping::SoftClip || clipping == Clipping::TextureMask; }
    bool hasSoftClipping() const { return clipping == Clipping::SoftClip; }
    // Number of clipping panels from this one up.
    int clipCount() const;

    // Size of the view: the clip region's, or the screen's in UI units when not clipping.
    float width() const;
    float height() const;
    // The region in local space (centre with the clip offset, size).
    Vector4 finalClipRegion() const;
    std::array<Vector3, 4> localCorners() const override;

    // The panel on this object or the nearest one above it.
    static Panel* Find(const GameObject& go);

    // True when the world rectangle overlaps this panel's clip region (always when not clipping).
    bool IsVisible(const std::array<Vector3, 4>& worldRect) const;

    // Rebuilds the draw calls now.
    void RebuildAllDrawCalls();
    // Rebuild at the end of the frame.
    void SetDirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    const std::vector<DrawCall>& drawCalls() const { return drawCalls_; }
    // Widgets this panel draws (active, enabled, nearest panel is this), in depth order.
    std::vector<Widget*> CollectWidgets() const;

    const char* kind() const override { return "panel"; }

  protected:
    void OnEnable() override { SetDirty(); }
    void LateUpdate() override;
    void OnAnchor(float left, float bottom, float right, float top) override;
    std::shared_ptr<Component> Clone() const override;

  private:
    Vector2 clipOffset_;
    int depth_ = 0;
    float alpha_ = 1;
    bool dirty_ = true;
    std::vector<DrawCall> drawCalls_;
};

// Springs a panel object to a target position, moving the clip offset along, so
// a scroll view glides to a place. Runs on unscaled time.
class PanelSpring : public engine::Component {
  public:
    Vector3 target;
    float strength = 10;
    std::function<void()> onFinished;

    // Adds the spring to the object when missing, aims it and switches it on.
    static PanelSpring& Begin(GameObject& go, Vector3 pos, float strength);

  protected:
    void Update() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<PanelSpring>(*this); }
};

}  // namespace ui
