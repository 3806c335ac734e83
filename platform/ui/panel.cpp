/*
 * Batches the widgets below a panel into draw calls and works out the rectangle that clips them.
 * Changes to depth or alpha only mark the panel dirty, and LateUpdate then rebuilds once, however
 * many changes came before. A rebuild takes the widgets in depth order and joins neighbours of one
 * material and shader. PanelSpring eases the object towards its target each frame, through the
 * ScrollView when there is one and otherwise by moving position and clip offset itself.
 */
#include "ui/panel.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "ui/root.h"
#include "ui/scroll_view.h"

namespace ui {

namespace {
// "Hidden/Unlit/Text 1" -> "Unlit/Text".
std::string PlainShaderName(std::string name) {
    const std::string hidden = "Hidden/";
    if (name.rfind(hidden, 0) == 0) {
        name = name.substr(hidden.size());
        // Only an all-digit suffix is dropped, so a name with any other last word stays whole.
        auto sp = name.find_last_of(' ');
        if (sp != std::string::npos && sp + 1 < name.size() &&
            std::all_of(name.begin() + static_cast<long>(sp) + 1, name.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            name = name.substr(0, sp);
    }
    return name;
}

const Root* RootAbove(const GameObject& go) {
    for (const GameObject* o = &go; o; o = o->parent())
        if (auto* r = o->GetComponent<Root>()) return r;
    // With no root above, the first listed one decides the size; null sends width and height to
    // the device's screen size.
    return Root::list().empty() ? nullptr : Root::list().front();
}
}  // namespace

void Panel::set_clipOffset(Vector2 offset) {
    if (offset == clipOffset_) return;
    clipOffset_ = offset;
    if (onClipMove) {
        auto handler = onClipMove;  // the handler may replace itself
        handler(*this);
    }
}

void Panel::set_depth(int d) {
    if (d == depth_) return;
    depth_ = d;
    SetDirty();
}

void Panel::set_alpha(float a) {
    a = Clamp01(a);
    if (a == alpha_) return;
    alpha_ = a;
    SetDirty();
}

int Panel::clipCount() const {
    int n = 0;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        for (auto* p : o->GetComponents<Panel>())
            if (p->hasClipping()) ++n;
    return n;
}

float Panel::width() const {
    if (clipping != Clipping::None) return baseClipRegion.z;
    if (auto* r = RootAbove(gameObject())) return r->activeWidth();
    return static_cast<float>(gameObject().engine().Device().screen_width);
}

float Panel::height() const {
    if (clipping != Clipping::None) return baseClipRegion.w;
    if (auto* r = RootAbove(gameObject())) return static_cast<float>(r->activeHeight());
    return static_cast<float>(gameObject().engine().Device().screen_height);
}

Vector4 Panel::finalClipRegion() const {
    if (clipping != Clipping::None)
        return {baseClipRegion.x + clipOffset_.x, baseClipRegion.y + clipOffset_.y, baseClipRegion.z,
                baseClipRegion.w};
    return {clipOffset_.x, clipOffset_.y, width(), height()};
}

std::array<Vector3, 4> Panel::localCorners() const {
    Vector4 r = finalClipRegion();
    float x0 = r.x - r.z * 0.5f, x1 = r.x + r.z * 0.5f;
    float y0 = r.y - r.w * 0.5f, y1 = r.y + r.w * 0.5f;
    // Order is bottom left, top left, top right, bottom right, so 0 and 2 are opposite corners.
    // Base 0, 0, 300, 200 with offset 0, -50 gives x from -150 to 150 and y from -150 to 50.
    return {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}};
}

Panel* Panel::Find(const GameObject& go) {
    for (const GameObject* o = &go; o; o = o->parent())
        if (auto* p = o->GetComponent<Panel>()) return p;
    return nullptr;
}

bool Panel::IsVisible(const std::array<Vector3, 4>& w) const {
    if (!hasClipping()) return true;
    auto c = worldCorners();
    // Min and max allow for corners swapped by a negative scale. Only corners 0 and 2 count, so
    // both rectangles are taken as axis-aligned; touching edges are no overlap.
    float rx0 = std::min(w[0].x, w[2].x), rx1 = std::max(w[0].x, w[2].x);
    float ry0 = std::min(w[0].y, w[2].y), ry1 = std::max(w[0].y, w[2].y);
    float cx0 = std::min(c[0].x, c[2].x), cx1 = std::max(c[0].x, c[2].x);
    float cy0 = std::min(c[0].y, c[2].y), cy1 = std::max(c[0].y, c[2].y);
    return rx1 > cx0 && rx0 < cx1 && ry1 > cy0 && ry0 < cy1;
}

std::vector<Widget*> Panel::CollectWidgets() const {
    std::vector<Widget*> out;
    std::function<void(const GameObject&, bool)> walk = [&](const GameObject& go, bool top) {
        if (!go.activeInHierarchy()) return;
        if (!top && go.GetComponent<Panel>()) return;  // drawn by its own panel
        for (auto* w : go.GetComponents<Widget>())
            if (w->enabled()) out.push_back(w);
        for (auto* ch : go.children()) walk(*ch, false);
    };
    walk(gameObject(), true);
    // Stable, so widgets of equal depth keep hierarchy order, parent before child.
    std::stable_sort(out.begin(), out.end(), [](Widget* a, Widget* b) { return a->depth() < b->depth(); });
    return out;
}

void Panel::RebuildAllDrawCalls() {
    // Cleared first, so a SetDirty during the rebuild leads to another one later.
    dirty_ = false;
    drawCalls_.clear();
    const int cc = clipCount();
    for (Widget* w : CollectWidgets()) {
        auto mat = w->material();
        std::string name = w->drawShaderName();
        if (!drawCalls_.empty()) {
            DrawCall& last = drawCalls_.back();
            // Only the last call can take the widget, or depth order would break: materials A, B,
            // A give three calls. Plain names are compared because a clipped call stores the
            // variant's name.
            if (last.baseMaterial == mat && PlainShaderName(last.shaderName) == name) {
                ++last.widgetCount;
                last.depthEnd = w->depth();
                continue;
            }
        }
        DrawCall dc;
        dc.baseMaterial = mat;
        dc.clipCount = cc;
        dc.widgetCount = 1;
        dc.depthStart = dc.depthEnd = w->depth();
        if (cc > 0) {
            // The clipped variant of the shader; the plain one when the variant is missing.
            dc.shaderName = "Hidden/" + PlainShaderName(name) + " " + std::to_string(cc);
            dc.shader = Root::FindShader(dc.shaderName);
            if (!dc.shader) dc.shader = Root::FindShader(name);
        } else {
            dc.shaderName = name;
            dc.shader = Root::FindShader(name);
        }
        // A copy, so setting the shader leaves the widgets' shared material as it was.
        dc.dynamicMaterial =
            mat ? std::make_shared<engine::Material>(*mat) : std::make_shared<engine::Material>();
        dc.dynamicMaterial->set_shader(dc.shader);
        drawCalls_.push_back(std::move(dc));
    }
}

void Panel::LateUpdate() {
    if (dirty_) RebuildAllDrawCalls();
}

void Panel::OnAnchor(float l, float b, float r, float t) {
    GameObject& go = gameObject();
    auto place = [&](float lo, float hi, float& center, float& size, float pos, float off, bool clipped) {
        if (std::isnan(lo) || std::isnan(hi)) return;
        if (clipped) size = hi - lo;
        // Position and offset are taken off because placing the region adds them again. Edges -100
        // and 300 with position 50 and offset 10 give centre 40, and 40 + 50 + 10 is the middle,
        // 100. A NaN edge leaves the axis unchanged.
        center = (lo + hi) * 0.5f - pos - off;
    };
    bool clipped = clipping != Clipping::None;
    place(l, r, baseClipRegion.x, baseClipRegion.z, go.localPosition.x, clipOffset_.x, clipped);
    place(b, t, baseClipRegion.y, baseClipRegion.w, go.localPosition.y, clipOffset_.y, clipped);
}

std::shared_ptr<engine::Component> Panel::Clone() const {
    auto p = std::make_shared<Panel>(*this);
    p->onClipMove = nullptr;  // bound to the original's content
    p->drawCalls_.clear();
    p->dirty_ = true;
    return p;
}

// ---- PanelSpring ----

PanelSpring& PanelSpring::Begin(GameObject& go, Vector3 pos, float strength) {
    auto* s = go.GetComponent<PanelSpring>();
    if (!s) s = &go.AddComponent<PanelSpring>();
    s->target = pos;
    s->strength = strength;
    // A reused spring drops its old callback, so callers set onFinished after Begin.
    s->onFinished = nullptr;
    s->set_enabled(true);
    return *s;
}

void PanelSpring::Update() {
    GameObject& go = gameObject();
    float dt = static_cast<float>(go.engine().UnscaledDeltaTime());
    Vector3 before = go.localPosition;
    // The share covered depends on elapsed time, not on the number of frames: strength 10 over 0.1
    // s covers about 63 percent, in one step or two.
    float f = 1.0f - std::exp(-strength * dt);
    Vector3 after = before + (target - before) * f;
    // Snaps to the target within 0.01 units (0.0001 squared), as easing alone would only keep
    // coming closer.
    bool done = SqrMagnitude(target - after) < 0.0001f;
    if (done) after = target;
    Vector3 d = after - before;
    if (auto* sv = go.GetComponent<ScrollView>()) {
        sv->MoveRelative(d);
    } else {
        go.localPosition = after;
        if (auto* p = go.GetComponent<Panel>())
            p->set_clipOffset({p->clipOffset().x - d.x, p->clipOffset().y - d.y});
    }
    if (done) {
        // Switched off before the callback, and the callback is copied, because it may call Begin,
        // which enables the spring and clears onFinished.
        set_enabled(false);
        if (onFinished) {
            auto fin = onFinished;
            fin();
        }
    }
}

}  // namespace ui
