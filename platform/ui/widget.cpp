/*
 * Works out the rectangle, anchoring and final alpha of UI objects, and reports changes to their
 * panel. On each update an anchored object finds its edges in its parent's space and hands them to
 * OnAnchor, where a widget turns them into position and size. Corners are ordered lower left,
 * upper left, upper right, lower right, and the code here relies on indexes 0 and 2 being
 * opposite. The setters return early when nothing changes, so repeated anchor updates do not keep
 * marking the panel dirty.
 */
#include "ui/widget.h"

#include <cmath>
#include <limits>

#include "engine/physics.h"
#include "ui/panel.h"

namespace ui {

// ---- Anchorable ----

bool Anchorable::isAnchored() const {
    return isAnchoredHorizontally() || isAnchoredVertically();
}

void Anchorable::SetAnchor(GameObject* target, float left, float bottom, float right, float top) {
    // The second argument picks the target's edge, 0 for left or bottom and 1 for right or top,
    // and the third is an offset from it. Left 10 and right -10 thus inset the object by 10 on
    // both sides.
    leftAnchor.Set(target, 0, left);
    rightAnchor.Set(target, 1, right);
    bottomAnchor.Set(target, 0, bottom);
    topAnchor.Set(target, 1, top);
}

float Anchorable::CalculateFinalAlpha() const {
    // Only the nearest anchorable ancestor is asked, as it multiplies in those above it. An alpha
    // of 0.5 under a parent with 0.5 ends at 0.25.
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (auto* a = o->GetComponent<Anchorable>()) return alpha() * a->CalculateFinalAlpha();
    return alpha();
}

std::array<Vector3, 4> Anchorable::worldCorners() const {
    auto c = localCorners();
    for (auto& v : c) v = TransformPoint(gameObject(), v);
    return c;
}

void Anchorable::MoveRect(float x, float y) {
    GameObject& go = gameObject();
    float dx = x - go.localPosition.x;
    float dy = y - go.localPosition.y;
    go.localPosition.x = x;
    go.localPosition.y = y;
    // Offsets move with the object, so the next UpdateAnchors arrives at the same place. Moving x
    // from 10 to 25 turns a left offset of 5 into 20.
    if (leftAnchor.target) leftAnchor.absolute += dx;
    if (rightAnchor.target) rightAnchor.absolute += dx;
    if (bottomAnchor.target) bottomAnchor.absolute += dy;
    if (topAnchor.target) topAnchor.absolute += dy;
}

void Anchorable::UpdateAnchors() {
    if (!isAnchored()) return;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GameObject* parent = gameObject().parent();
    auto edge = [&](const AnchorPoint& a, bool horizontal) -> float {
        GameObject* t = a.target.get();
        // NaN marks an edge without a target, since every ordinary number, 0 included, is a valid
        // edge position.
        if (!t) return nan;
        std::array<Vector3, 4> wc;
        if (auto* r = t->GetComponent<Anchorable>()) {
            wc = r->worldCorners();
        } else {
            Vector3 p = t->Position();
            // A target without a rectangle counts as a point, so the relative part has no effect
            // and only the offset counts.
            wc = {p, p, p, p};
        }
        // OnAnchor writes localPosition, so the corners must be in the parent's space.
        Vector3 bl = parent ? InverseTransformPoint(*parent, wc[0]) : wc[0];
        Vector3 tr = parent ? InverseTransformPoint(*parent, wc[2]) : wc[2];
        // A target from 0 to 200 with relative 0.5 and offset 10 puts the edge at 110.
        return horizontal ? Lerp(bl.x, tr.x, a.relative) + a.absolute
                          : Lerp(bl.y, tr.y, a.relative) + a.absolute;
    };
    OnAnchor(edge(leftAnchor, true), edge(bottomAnchor, false), edge(rightAnchor, true),
             edge(topAnchor, false));
}

void Anchorable::Update() {
    if (isAnchored()) UpdateAnchors();
}

// ---- Widget ----

void Widget::set_alpha(float a) {
    a = Clamp01(a);
    if (color.a == a) return;
    color.a = a;
    MarkAsChanged();
}

void Widget::set_width(int w) {
    SetDimensions(w, height_);
}

void Widget::set_height(int h) {
    SetDimensions(width_, h);
}

void Widget::SetDimensions(int w, int h) {
    // Negative sizes become 0 before the comparison, so they cannot count as a change on an empty
    // widget.
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    MarkAsChanged();
    OnDimensionsChanged();
    if (autoResizeBoxCollider) ResizeCollider();
}

void Widget::set_pivot(Pivot p) {
    if (p == pivot_) return;
    Vector2 before = PivotOffset(pivot_);
    Vector2 after = PivotOffset(p);
    GameObject& go = gameObject();
    // Moves the object so that the rectangle stays in place. At width 100 and scale 1, going from
    // pivot offset 0 to 0.5 adds 50 to x.
    go.localPosition.x += (after.x - before.x) * static_cast<float>(width_) * go.localScale.x;
    go.localPosition.y += (after.y - before.y) * static_cast<float>(height_) * go.localScale.y;
    pivot_ = p;
    MarkAsChanged();
}

void Widget::set_rawPivot(Pivot p) {
    if (p == pivot_) return;
    // The position is left alone, so here the rectangle itself shifts around the object.
    pivot_ = p;
    MarkAsChanged();
}

void Widget::set_depth(int d) {
    if (d == depth_) return;
    depth_ = d;
    MarkAsChanged();
}

void Widget::set_material(std::shared_ptr<engine::Material> m) {
    if (m == material_) return;
    material_ = std::move(m);
    MarkAsChanged();
}

std::string Widget::drawShaderName() {
    // The material's shader comes first, then the widget's own, then the default name.
    auto m = material();
    if (m && m->shader()) return m->shader()->name();
    if (auto s = shader()) return s->name();
    return defaultShaderName();
}

Panel* Widget::panel() const {
    return Panel::Find(gameObject());
}

void Widget::MarkAsChanged() {
    // A widget outside any panel has nobody to tell.
    if (auto* p = panel()) p->SetDirty();
}

void Widget::ResizeCollider() {
    auto c = localCorners();
    // The middle of two opposite corners, which differs from the object's origin unless the pivot
    // is central.
    Vector3 center{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f, 0};
    if (auto* box = gameObject().GetComponent<engine::BoxCollider>()) {
        box->center = center;
        box->size = {static_cast<float>(width_), static_cast<float>(height_), 0};
    } else if (auto* box2 = gameObject().GetComponent<engine::BoxCollider2D>()) {
        box2->offset = {center.x, center.y};
        box2->size = {static_cast<float>(width_), static_cast<float>(height_)};
    }
}

std::array<Vector3, 4> Widget::localCorners() const {
    Vector2 po = PivotOffset(pivot_);
    // The origin is the pivot: width 100 with offset 0.5 spans -50 to 50.
    float x0 = -po.x * static_cast<float>(width_);
    float y0 = -po.y * static_cast<float>(height_);
    float x1 = x0 + static_cast<float>(width_);
    float y1 = y0 + static_cast<float>(height_);
    return {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}};
}

// The base search begins at the parent and would pass over a panel on this same object.
float Widget::CalculateFinalAlpha() const {
    // A panel on the widget's own object holds it.
    if (auto* p = gameObject().GetComponent<Panel>()) return alpha() * p->CalculateFinalAlpha();
    return Anchorable::CalculateFinalAlpha();
}

bool Widget::isVisible() const {
    if (!isActiveAndEnabled()) return false;
    if (CalculateFinalAlpha() <= 0.001f) return false;
    auto wc = worldCorners();
    // Starts at the widget's own object and goes to the top, so a single enabled panel that does
    // not show the corners hides the widget.
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        for (auto* p : o->GetComponents<Panel>())
            if (p->isActiveAndEnabled() && !p->IsVisible(wc)) return false;
    return true;
}

void Widget::OnEnable() {
    MarkAsChanged();
}

void Widget::OnDisable() {
    MarkAsChanged();
}

void Widget::OnAnchor(float l, float b, float r, float t) {
    GameObject& go = gameObject();
    Vector2 po = PivotOffset(pivot_);
    // A zero scale counts as 1, which keeps the size divisions below valid.
    float sx = go.localScale.x == 0 ? 1 : go.localScale.x;
    float sy = go.localScale.y == 0 ? 1 : go.localScale.y;
    int w = width_, h = height_;
    if (!std::isnan(l) && !std::isnan(r)) {
        // Two edges fix the size. Edges 10 and 110 at scale 2 give width 50, and pivot offset 0.5
        // puts x at 60.
        w = RoundToInt((r - l) / sx);
        go.localPosition.x = l + po.x * (r - l);
    } else if (!std::isnan(l)) {
        go.localPosition.x = l + po.x * static_cast<float>(width_) * sx;
    } else if (!std::isnan(r)) {
        // One edge alone keeps the width and only moves the widget: right edge 110, width 40,
        // scale 1 and offset 0.5 give x 90.
        go.localPosition.x = r - (1 - po.x) * static_cast<float>(width_) * sx;
    }
    if (!std::isnan(b) && !std::isnan(t)) {
        h = RoundToInt((t - b) / sy);
        go.localPosition.y = b + po.y * (t - b);
    } else if (!std::isnan(b)) {
        go.localPosition.y = b + po.y * static_cast<float>(height_) * sy;
    } else if (!std::isnan(t)) {
        go.localPosition.y = t - (1 - po.y) * static_cast<float>(height_) * sy;
    }
    // Applies both sizes in one call, so a change in both is reported once.
    SetDimensions(w, h);
}

}  // namespace ui
