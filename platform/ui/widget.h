#pragma once
// Anchorable rectangles and widgets.
//
// A widget is a component that draws something: a rectangle of a width and a
// height around its object's position (placed by its pivot), with a colour and
// an alpha, a depth that orders it within its panel, and the material it draws
// with. Widgets belong to the nearest panel above them (or on their own
// object); the panel groups them into draw calls. Widgets and panels can be
// anchored: each edge follows an edge of a target rectangle, given as a share
// of the target (relative) plus an offset in units (absolute).
#include <array>
#include <memory>
#include <string>

#include "engine/material.h"
#include "ui/base.h"

namespace ui {

class Panel;

struct AnchorPoint {
    ObjRef target;  // empty: the edge is free
    float relative = 0;
    float absolute = 0;
    void Set(GameObject* t, float rel, float abs) {
        target = t;
        relative = rel;
        absolute = abs;
    }
};

// A widget or a panel: something with a rectangle, an alpha and anchors.
class Anchorable : public engine::Component {
  public:
    AnchorPoint leftAnchor{{}, 0, 0};
    AnchorPoint rightAnchor{{}, 1, 0};
    AnchorPoint bottomAnchor{{}, 0, 0};
    AnchorPoint topAnchor{{}, 1, 0};

    bool isAnchored() const;
    bool isAnchoredHorizontally() const { return leftAnchor.target || rightAnchor.target; }
    bool isAnchoredVertically() const { return bottomAnchor.target || topAnchor.target; }
    // Anchors all four edges to the target's edges with the given offsets.
    void SetAnchor(GameObject* target, float left = 0, float bottom = 0, float right = 0, float top = 0);

    virtual float alpha() const = 0;
    virtual void set_alpha(float a) = 0;
    // Own alpha times that of the widget or panel above.
    virtual float CalculateFinalAlpha() const;

    // Corners in the object's local space: lower left, upper left, upper right, lower right.
    virtual std::array<Vector3, 4> localCorners() const = 0;
    std::array<Vector3, 4> worldCorners() const;

    // Places the rectangle at a local x and y; an anchored rectangle moves by
    // shifting its anchors' offsets, so it stays where it was put.
    void MoveRect(float x, float y);
    // Places the edges from the anchors' targets now.
    void UpdateAnchors();

    virtual const char* kind() const = 0;

  protected:
    void Update() override;
    // Sets the rectangle from edges in the parent's space; a NaN edge is free.
    virtual void OnAnchor(float left, float bottom, float right, float top) = 0;
};

class Widget : public Anchorable {
  public:
    Color color;  // white, opaque

    float alpha() const override { return color.a; }
    void set_alpha(float a) override;

    int width() const { return width_; }
    int height() const { return height_; }
    void set_width(int w);
    void set_height(int h);
    void SetDimensions(int w, int h);

    Pivot pivot() const { return pivot_; }
    // Changes the pivot and moves the object so that the rectangle stays in place.
    void set_pivot(Pivot p);
    // Changes the pivot alone: the rectangle moves around the object's position.
    void set_rawPivot(Pivot p);

    int depth() const { return depth_; }
    void set_depth(int d);

    // The widget's own material (may be none); the material it draws with is material().
    const std::shared_ptr<engine::Material>& ownMaterial() const { return material_; }
    void set_material(std::shared_ptr<engine::Material> m);
    virtual std::shared_ptr<engine::Material> material() const { return material_; }
    // The shader the widget draws with when its material names none (may look it up).
    virtual std::shared_ptr<const engine::Shader> shader() { return nullptr; }
    // Name of the shader that a draw call of this widget asks for: its material's shader,
    // else its own shader, else the default shader of its kind.
    std::string drawShaderName();
    virtual std::string defaultShaderName() const { return "Unlit/Transparent Colored"; }

    // The panel that holds this widget: the nearest one on this object or above it.
    Panel* panel() const;
    // Tells the panel that the widget must be drawn again.
    void MarkAsChanged();

    // Sizes the widget to its content (labels: their printed text).
    virtual void MakePixelPerfect() {}

    // When set, the box collider on the object follows the widget's rectangle.
    bool autoResizeBoxCollider = false;
    void ResizeCollider();

    float CalculateFinalAlpha() const override;
    std::array<Vector3, 4> localCorners() const override;
    const char* kind() const override { return "widget"; }
    // Visible: active and enabled, alpha above 0.001, inside every clipping panel above it.
    bool isVisible() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnAnchor(float left, float bottom, float right, float top) override;
    virtual void OnDimensionsChanged() {}
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Widget>(*this); }

    int width_ = 100;
    int height_ = 100;
    Pivot pivot_ = Pivot::Center;
    int depth_ = 0;
    std::shared_ptr<engine::Material> material_;
};

}  // namespace ui
