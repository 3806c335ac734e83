/*
 * Turns a value from 0 to 1 into the size and place of a bar's parts, and turns drags back into a
 * value. Start puts a forwarder on each separate part, so a drag there reaches OnDrag on the bar
 * and from there Set. Set clamps and steps the value, updates the parts through the virtual
 * ForceUpdate and then runs the handlers. ScrollBar replaces the layout and the drag length and
 * shares the rest of the path.
 */
#include "ui/progress_bar.h"

#include <cmath>

#include "engine/physics.h"
#include "ui/sprite.h"
#include "ui/widget.h"

namespace ui {

ProgressBar* ProgressBar::current = nullptr;

namespace {
void SwitchCollider(GameObject& go, bool on) {
    if (auto* c = go.GetComponent<engine::Collider>())
        c->set_enabled(on);
    else if (auto* c2 = go.GetComponent<engine::Collider2D>())
        c2->set_enabled(on);
}
}  // namespace

void ProgressBar::Start() {
    GameObject* own = &gameObject();
    for (GameObject* part : {backgroundWidget ? &backgroundWidget->gameObject() : nullptr,
                             foregroundWidget ? &foregroundWidget->gameObject() : nullptr, thumb.get()}) {
        // The bar's own object needs no forwarder, and a part that already has one keeps it.
        if (!part || part == own || part->GetComponent<BarPart>()) continue;
        part->AddComponent<BarPart>().bar = own;
    }
    // Set skips unchanged values, so the starting value has to be shown here.
    ForceUpdate();
}

void ProgressBar::Set(float v, bool notify) {
    v = Clamp01(v);
    if (numberOfSteps > 1) {
        float n = static_cast<float>(numberOfSteps - 1);
        // Steps include both ends: with 5 steps n is 4, and 0.6 becomes round(2.4) / 4 = 0.5.
        v = std::round(v * n) / n;
    }
    if (v == value_) return;
    value_ = v;
    ForceUpdate();
    if (!notify) return;
    ProgressBar* previous = current;
    current = this;
    try {
        onChange.Execute();
    } catch (...) {
        current = previous;
        throw;
    }
    current = previous;
}

float ProgressBar::alpha() const {
    // A negative root alpha, such as the initial -1, means the parts are asked instead.
    if (Default_Root_Alpha >= 0) return Default_Root_Alpha;
    if (auto* fg = foregroundWidget.get()) return fg->alpha();
    if (auto* bg = backgroundWidget.get()) return bg->alpha();
    if (GameObject* t = thumb.get())
        if (auto* w = t->GetComponent<Widget>()) return w->alpha();
    return 1;
}

void ProgressBar::SetPartAlpha(Widget* w, float cap, float a) {
    if (!w) return;
    w->set_alpha(a * cap);
    SwitchCollider(w->gameObject(), w->alpha() > 0.001f);
}

void ProgressBar::set_alpha(float v) {
    Default_Root_Alpha = v;
    float a = v < 0 ? 0 : (v > 1 ? 1 : v);
    SetPartAlpha(foregroundWidget.get(), mFG_MaxAlpha, a);
    SetPartAlpha(backgroundWidget.get(), mBG_MaxAlpha, a);
    if (GameObject* t = thumb.get()) SetPartAlpha(t->GetComponent<Widget>(), mThumb_MaxAlpha, a);
}

void ProgressBar::ForceUpdate() {
    Widget* fg = foregroundWidget.get();
    Widget* bg = backgroundWidget.get();
    // Only the thumb uses the inverted value; the fill is an amount and is the same in either
    // direction. Value 0.25 on a 200 wide background gives a 50 wide foreground, and with
    // RightToLeft puts the thumb 0.75 of the way from the left.
    float v = isInverted() ? 1 - value_ : value_;
    if (fg) {
        auto* sprite = dynamic_cast<Sprite*>(fg);
        if (sprite && sprite->type == Sprite::Type::Filled) {
            sprite->fillAmount = value_;
            sprite->MarkAsChanged();
        } else if (bg && fg != bg) {
            if (isHorizontal())
                fg->set_width(RoundToInt(static_cast<float>(bg->width()) * value_));
            else
                fg->set_height(RoundToInt(static_cast<float>(bg->height()) * value_));
        }
    }
    // The thumb sits at the value's place along the background.
    GameObject* t = thumb.get();
    if (t && bg && t->parent()) {
        auto c = bg->worldCorners();
        Vector3 at = isHorizontal() ? Vector3{Lerp(c[0].x, c[2].x, v), (c[0].y + c[2].y) * 0.5f, c[0].z}
                                    : Vector3{(c[0].x + c[2].x) * 0.5f, Lerp(c[0].y, c[2].y, v), c[0].z};
        SetWorldPosition(*t, at);
    }
}

float ProgressBar::DragLength() const {
    const Widget* w = backgroundWidget.get();
    if (!w) w = foregroundWidget.get();
    if (!w) return 0;
    Vector3 s = LossyScale(w->gameObject());
    return isHorizontal() ? static_cast<float>(w->width()) * s.x : static_cast<float>(w->height()) * s.y;
}

void ProgressBar::OnPress(bool) {}

void ProgressBar::OnDrag(Vector2 delta) {
    float len = DragLength();
    // With no widget to measure the length is 0, so the drag is ignored rather than divided by
    // zero.
    if (len <= 0) return;
    float dv = (isHorizontal() ? delta.x : delta.y) / len;
    if (isInverted()) dv = -dv;
    Set(value_ + dv, true);
}

// ---- ScrollBar ----

void ScrollBar::set_barSize(float s) {
    s = Clamp01(s);
    if (s == barSize_) return;
    barSize_ = s;
    ForceUpdate();
}

void ScrollBar::ForceUpdate() {
    Widget* fg = foregroundWidget.get();
    Widget* bg = backgroundWidget.get();
    if (!fg || !bg || fg == bg) return;
    auto c = bg->worldCorners();
    bool horizontal = isHorizontal();
    float track = horizontal ? c[2].x - c[0].x : c[2].y - c[0].y;
    float thumbLen = track * barSize_;
    float v = isInverted() ? 1 - value() : value();
    // The thumb travels only the free part of the track: track 200, size 0.25 and value 0.5 give
    // length 50, start 75 and middle 100, counted from the track's beginning.
    float start = (horizontal ? c[0].x : c[0].y) + (track - thumbLen) * v;
    float middle = start + thumbLen * 0.5f;
    // Corners are in world units and widths in local ones, hence the division by scale.
    Vector3 s = LossyScale(fg->gameObject());
    if (horizontal)
        fg->set_width(RoundToInt(s.x == 0 ? 0 : thumbLen / s.x));
    else
        fg->set_height(RoundToInt(s.y == 0 ? 0 : thumbLen / s.y));
    // Centre the thumb's rectangle on its place.
    auto fc = fg->worldCorners();
    // The centre is measured after the resize and moved by the difference, so the pivot need not
    // be in the middle.
    Vector3 pos = fg->gameObject().Position();
    float centerNow = horizontal ? (fc[0].x + fc[2].x) * 0.5f : (fc[0].y + fc[2].y) * 0.5f;
    if (horizontal)
        pos.x += middle - centerNow;
    else
        pos.y += middle - centerNow;
    if (fg->gameObject().parent()) SetWorldPosition(fg->gameObject(), pos);
}

float ScrollBar::DragLength() const {
    float len = ProgressBar::DragLength();
    // Matches the free travel in ForceUpdate. A size of 1 leaves none, and the full length then
    // keeps OnDrag from getting 0.
    float free = len * (1 - barSize_);
    return free > 0 ? free : len;
}

// ---- BarPart ----

void BarPart::OnPress(bool on) {
    EventSystem::Notify(bar.get(), [on](PointerHandler& h) { h.OnPress(on); });
}

// The bar measures the drag against its own length, so it makes no difference which part was
// dragged.
void BarPart::OnDrag(Vector2 d) {
    EventSystem::Notify(bar.get(), [d](PointerHandler& h) { h.OnDrag(d); });
}

void BarPart::OnClick() {
    EventSystem::Notify(bar.get(), [](PointerHandler& h) { h.OnClick(); });
}

}  // namespace ui
