#include "ui/scroll_view.h"

#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "ui/panel.h"
#include "ui/progress_bar.h"
#include "ui/widget.h"

namespace ui {

namespace {
std::string FormatVector2(float x, float y) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", x, y);
    return buf;
}
std::string FormatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

Panel* ScrollView::panel() const {
    if (auto* p = panel_.get()) return p;
    return gameObject().GetComponent<Panel>();
}

void ScrollView::Awake() {
    panel_ = gameObject().GetComponent<Panel>();
}

void ScrollView::OnEnable() {
    if (started_) SetUpBars();
}

void ScrollView::Start() {
    started_ = true;
    if (!panel_) panel_ = gameObject().GetComponent<Panel>();
    SetUpBars();
    UpdateScrollbars(true);
}

// ---- bounds and axes ----

Bounds ScrollView::bounds() {
    if (mCalculatedBounds) return bounds_;
    mCalculatedBounds = true;
    bounds_ = Bounds{};
    const GameObject& self = gameObject();
    for (auto* ch : self.children())
        for (auto* w : ch->GetComponentsInChildren<Widget>())
            if (w->enabled())
                for (auto& c : w->worldCorners()) bounds_.Encapsulate(InverseTransformPoint(self, c));
    return bounds_;
}

bool ScrollView::shouldMoveHorizontally() {
    Panel* p = panel();
    if (!p) return false;
    float content = 0;
    if (m_Use_WrapContent) {
        if (WrapList* list = WrapContent())
            content =
                static_cast<float>(list->WrapItemSize()) * static_cast<float>(list->WrapActiveChildCount());
    } else {
        content = bounds().size().x;
        if (p->hasSoftClipping()) content += p->clipSoftness.x * 2;
    }
    return RoundToInt(content - p->width()) > 0;
}

bool ScrollView::shouldMoveVertically() {
    Panel* p = panel();
    if (!p) return false;
    float content = 0;
    if (m_Use_WrapContent) {
        if (WrapList* list = WrapContent())
            content =
                static_cast<float>(list->WrapItemSize()) * static_cast<float>(list->WrapActiveChildCount());
    } else {
        content = bounds().size().y;
        if (p->hasSoftClipping()) content += p->clipSoftness.y * 2;
    }
    return RoundToInt(content - p->height()) > 0;
}

bool ScrollView::shouldMove() {
    switch (movement) {
        case Movement::Horizontal:
            return shouldMoveHorizontally();
        case Movement::Vertical:
            return shouldMoveVertically();
        default:
            return shouldMoveHorizontally() || shouldMoveVertically();
    }
}

bool ScrollView::canMoveHorizontally() const {
    return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.x != 0);
}

bool ScrollView::canMoveVertically() const {
    return movement == Movement::Vertical || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.y != 0);
}

// ---- moving ----

void ScrollView::MoveTarget(Vector3 relative) {
    Vector3 d = relative - gameObject().localPosition;
    bool alongX = movement == Movement::Horizontal || movement == Movement::Unrestricted ||
                  (movement == Movement::Custom && customMovement.x != 0);
    if (alongX)
        d.y = 0;
    else
        d.x = 0;
    MoveRelative(d);
}

void ScrollView::MoveRelative(Vector3 d) {
    GameObject& go = gameObject();
    go.localPosition = go.localPosition + d;
    if (Panel* p = panel()) {
        Vector2 co = p->clipOffset();
        p->set_clipOffset({co.x - d.x, co.y - d.y});
    }
    if (!suppressBarUpdate_) UpdateScrollbars(false);
}

void ScrollView::MoveAbsolute(Vector3 w) {
    GameObject& go = gameObject();
    Vector3 s = go.parent() ? LossyScale(*go.parent()) : Vector3{1, 1, 1};
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    MoveRelative({div(w.x, s.x), div(w.y, s.y), div(w.z, s.z)});
}

void ScrollView::DisableSpring() {
    if (auto* s = gameObject().GetComponent<PanelSpring>()) s->set_enabled(false);
}

Vector2 ScrollView::ViewMin() const {
    Panel* p = panel();
    if (!p) return {};
    Vector4 r = p->finalClipRegion();
    return {r.x - r.z * 0.5f, r.y - r.w * 0.5f};
}

Vector2 ScrollView::ViewMax() const {
    Panel* p = panel();
    if (!p) return {};
    Vector4 r = p->finalClipRegion();
    return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
}

void ScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
    Panel* p = panel();
    if (!p) return;
    DisableSpring();
    Bounds b = bounds();
    if (b.empty) return;
    Vector2 vmin = ViewMin(), vmax = ViewMax();
    Vector3 size = b.size();
    // Shares of the overflow; a negative overflow (content smaller than the view) aligns by the share.
    float desiredMinX = b.min.x + x * (size.x - (vmax.x - vmin.x));
    float desiredMaxY = b.max.y - y * (size.y - (vmax.y - vmin.y));
    Vector3 d;
    if (canMoveHorizontally()) d.x = -(desiredMinX - vmin.x);
    if (canMoveVertically()) d.y = -(desiredMaxY - vmax.y);
    if (d.x == 0 && d.y == 0) return;
    bool old = suppressBarUpdate_;
    suppressBarUpdate_ = !updateScrollbars;
    MoveRelative(d);
    suppressBarUpdate_ = old;
}

void ScrollView::ResetPosition() {
    if (!panel()) return;
    mCalculatedBounds = false;
    Vector2 pv = PivotOffset(contentPivot);
    SetDragAmount(pv.x, 1 - pv.y, false);
    SetDragAmount(pv.x, 1 - pv.y, true);
}

bool ScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical) {
    Panel* p = panel();
    if (!p) return false;
    Bounds b = bounds();
    if (b.empty) return false;
    Vector2 vmin = ViewMin(), vmax = ViewMax();
    Vector2 pv = PivotOffset(contentPivot);
    auto shift = [](float bmin, float bmax, float viewMin, float viewMax, float pivot) {
        float bsize = bmax - bmin, vsize = viewMax - viewMin;
        float desiredMin;
        if (bsize <= vsize)
            desiredMin = bmin + pivot * (bsize - vsize);  // aligned by the content's pivot
        else if (viewMin < bmin)
            desiredMin = bmin;
        else if (viewMax > bmax)
            desiredMin = bmax - vsize;
        else
            return 0.0f;
        return desiredMin - viewMin;
    };
    Vector3 d;
    if (horizontal && canMoveHorizontally()) d.x = -shift(b.min.x, b.max.x, vmin.x, vmax.x, pv.x);
    if (vertical && canMoveVertically()) d.y = -shift(b.min.y, b.max.y, vmin.y, vmax.y, pv.y);
    if (SqrMagnitude(d) <= 0.1f) return false;
    if (instant || dragEffect == DragEffect::None) {
        MoveRelative(d);
        currentMomentum = {};
    } else {
        GameObject& go = gameObject();
        PanelSpring::Begin(go, go.localPosition + d, 13);
    }
    return true;
}

// ---- touches ----

void ScrollView::Press(bool pressed) {
    if (!isActiveAndEnabled()) return;
    if (pressed) {
        if (mDragID != -10) return;  // one touch drags at a time
        mDragID = EventSystem::currentTouchID;
        currentMomentum = {};
        DisableSpring();
        mShouldMove = shouldMove();
        return;
    }
    if (EventSystem::currentTouchID != mDragID) return;
    mDragID = -10;
    Panel* p = panel();
    if (CenterOnChild* c = centerOnChild.get()) {
        c->Recenter();
    } else if (restrictWithinPanel && p && p->clipping != Panel::Clipping::None) {
        RestrictWithinBounds(dragEffect == DragEffect::None, canMoveHorizontally(), canMoveVertically());
    }
}

void ScrollView::Drag(Vector2 delta) {
    if (!isActiveAndEnabled() || EventSystem::currentTouchID != mDragID || mDragID == -10) return;
    GameObject& go = gameObject();
    Vector3 s = go.parent() ? LossyScale(*go.parent()) : Vector3{1, 1, 1};
    Vector3 offset{s.x == 0 ? 0 : delta.x / s.x, s.y == 0 ? 0 : delta.y / s.y, 0};
    switch (movement) {
        case Movement::Horizontal:
            offset.y = 0;
            break;
        case Movement::Vertical:
            offset.x = 0;
            break;
        case Movement::Unrestricted:
            break;
        case Movement::Custom:
            offset.x *= customMovement.x;
            offset.y *= customMovement.y;
            break;
    }
    if (dragEffect != DragEffect::None) {
        Vector3 goal = currentMomentum + offset * (0.01f * momentumAmount);
        currentMomentum = currentMomentum + (goal - currentMomentum) * 0.67f;
    }
    MoveRelative(offset);
    Panel* p = panel();
    if (restrictWithinPanel && dragEffect == DragEffect::None && p && p->clipping != Panel::Clipping::None)
        RestrictWithinBounds(true, canMoveHorizontally(), canMoveVertically());
}

// ---- bars ----

void ScrollView::UpdateScrollbars(bool recalculateBounds) {
    Panel* p = panel();
    if (!p) return;
    ProgressBar* h = horizontalScrollBar.get();
    ProgressBar* v = verticalScrollBar.get();
    if (!h && !v) {
        if (recalculateBounds) mCalculatedBounds = false;
        return;
    }
    if (recalculateBounds) {
        mCalculatedBounds = false;
        mShouldMove = shouldMove();
    }
    Bounds b = bounds();
    engine::Debug::LogWarning("bmin: " + FormatVector2(b.min.x, b.min.y) +
                              ", bmax: " + FormatVector2(b.max.x, b.max.y));
    bool listKept = m_Use_WrapContent && m_WrapContent;
    if (h && b.max.x > b.min.x) {
        if (listKept && movement == Movement::Horizontal)
            UpdateScrollbars_WrapContent(h, WrapBarValue(true));
        else
            UpdateBar(h, true, b);
    }
    if (v && b.max.y > b.min.y) {
        if (listKept && movement == Movement::Vertical) {
            UpdateScrollbars_WrapContent(v, WrapBarValue(false));
        } else {
            Vector2 vmin = ViewMin(), vmax = ViewMax();
            float contentSize = b.size().y;
            float viewSize = vmax.y - vmin.y;
            engine::Debug::LogWarning(
                "contentSize: " + FormatFloat(contentSize) + ", viewSize: " + FormatFloat(viewSize) +
                ", contentMin: " + FormatFloat(vmin.y - b.min.y) +
                ", contentMax: " + FormatFloat(b.max.y - vmax.y) + ", viewMin: " + FormatFloat(vmin.y) +
                ", viewMax: " + FormatFloat(vmax.y));
            UpdateBar(v, false, b);
        }
    }
}

void ScrollView::UpdateBar(ProgressBar* bar, bool horizontal, const Bounds& b) {
    Vector2 vmin = ViewMin(), vmax = ViewMax();
    float bmin = horizontal ? b.min.x : b.min.y;
    float bmax = horizontal ? b.max.x : b.max.y;
    float viewMin = horizontal ? vmin.x : vmin.y;
    float viewMax = horizontal ? vmax.x : vmax.y;
    float contentSize = bmax - bmin, viewSize = viewMax - viewMin;
    float value = 0, size = 1;
    if (contentSize > viewSize + 0.001f) {
        float before = std::max(0.0f, viewMin - bmin);  // content beyond the view's lower or left edge
        float after = std::max(0.0f, bmax - viewMax);   // beyond its upper or right edge
        float pad = before + after;
        // Horizontal: 0 shows the left end; vertical: 0 shows the top.
        value = pad > 0.001f ? (horizontal ? before / pad : after / pad) : 0;
        size = viewSize / contentSize;
    }
    bool old = mIgnoreCallbacks;
    mIgnoreCallbacks = true;
    bar->Set(value, true);
    if (auto* sb = dynamic_cast<ScrollBar*>(bar)) sb->set_barSize(size);
    mIgnoreCallbacks = old;
}

float ScrollView::WrapBarValue(bool horizontal) const {
    const Vector3& pos = gameObject().localPosition;
    float cur = horizontal ? pos.x : pos.y;
    float start = horizontal ? m_WrapContent_InitPos.x : m_WrapContent_InitPos.y;
    float end = horizontal ? m_WrapContent_Diff.x : m_WrapContent_Diff.y;
    float span = start - end;
    if (span == 0) return 0;  // start and end coincide: nothing to map
    return 1 - (cur - end) / span;
}

void ScrollView::UpdateScrollbars_WrapContent(ProgressBar* slider, float amount) {
    if (!slider) return;
    bool old = mIgnoreCallbacks;
    mIgnoreCallbacks = true;
    slider->Set(amount, true);
    if (auto* sb = dynamic_cast<ScrollBar*>(slider)) {
        // The thumb covers the view's share of the whole travel plus the view.
        Panel* p = panel();
        bool horizontal = slider == horizontalScrollBar.get();
        float view = p ? (horizontal ? p->width() : p->height()) : 0;
        float travel = std::fabs(horizontal ? m_WrapContent_InitPos.x - m_WrapContent_Diff.x
                                            : m_WrapContent_InitPos.y - m_WrapContent_Diff.y);
        sb->set_barSize(view + travel > 0 ? view / (view + travel) : 1);
    }
    mIgnoreCallbacks = old;
}

void ScrollView::OnScrollBar_Horizontal() {
    if (!shouldMoveHorizontally()) return;
    bool moved = (m_Use_WrapContent && m_WrapContent && movement == Movement::Horizontal)
                     ? OnScrollBar_WrapContent()
                     : OnScrollBar_Inner();
    if (moved) m_ChangeHorizontalBar = true;
}

void ScrollView::OnScrollBar_Vertical() {
    if (!shouldMoveVertically()) return;
    bool moved = (m_Use_WrapContent && m_WrapContent && movement == Movement::Vertical)
                     ? OnScrollBar_WrapContent()
                     : OnScrollBar_Inner();
    if (moved) m_ChangeVerticalBar = true;
}

bool ScrollView::OnScrollBar_WrapContent() {
    if (!shouldMove() || mIgnoreCallbacks) return false;
    mIgnoreCallbacks = true;
    GameObject& go = gameObject();
    Vector3 target = go.localPosition;
    bool horizontal = movement == Movement::Horizontal;
    ProgressBar* bar = horizontal ? horizontalScrollBar.get() : verticalScrollBar.get();
    float v = bar ? Clamp01(bar->value()) : 0;
    if (horizontal)
        target.x = m_WrapContent_InitPos.x + (m_WrapContent_Diff.x - m_WrapContent_InitPos.x) * v;
    else
        target.y = m_WrapContent_InitPos.y + (m_WrapContent_Diff.y - m_WrapContent_InitPos.y) * v;
    PanelSpring& spring = PanelSpring::Begin(go, target, 8);
    Ref<ScrollView> self(this);
    spring.onFinished = [self] {
        if (ScrollView* s = self.get()) s->OnSpringPanelFinished();
    };
    mIgnoreCallbacks = false;
    return true;
}

bool ScrollView::OnScrollBar_Inner() {
    if (!shouldMove() || mIgnoreCallbacks) return false;
    mIgnoreCallbacks = true;
    ProgressBar* h = horizontalScrollBar.get();
    ProgressBar* v = verticalScrollBar.get();
    SetDragAmount(h ? h->value() : 0, v ? v->value() : 0, false);
    mIgnoreCallbacks = false;
    return true;
}

void ScrollView::OnSpringPanelFinished() {
    RestrictWithinBounds(false, true, true);
}

void ScrollView::Press_ScrollBar_Horizantal(GameObject&, bool isPressed) {
    m_Press_ScrollBar_Horizantal = shouldMoveHorizontally() && isPressed;
}

void ScrollView::Press_ScrollBar_Vertical(GameObject&, bool isPressed) {
    m_Press_ScrollBar_Vertical = shouldMoveVertically() && isPressed;
}

void ScrollView::SetUpBars() {
    Ref<ScrollView> self(this);
    if (ProgressBar* h = horizontalScrollBar.get()) {
        h->onChange.Add(
            [self] {
                if (ScrollView* s = self.get()) s->OnScrollBar_Horizontal();
            },
            this, 1);
        EventListener::Get(h->gameObject())
            .onPress.Add(
                [self](GameObject& g, bool on) {
                    if (ScrollView* s = self.get()) s->Press_ScrollBar_Horizantal(g, on);
                },
                this, 1);
        h->gameObject().BroadcastMessage("CacheDefaultColor");
        h->set_alpha(showScrollBars == ShowCondition::Always ? 1 : 0);
    }
    if (ProgressBar* v = verticalScrollBar.get()) {
        v->onChange.Add(
            [self] {
                if (ScrollView* s = self.get()) s->OnScrollBar_Vertical();
            },
            this, 2);
        EventListener::Get(v->gameObject())
            .onPress.Add(
                [self](GameObject& g, bool on) {
                    if (ScrollView* s = self.get()) s->Press_ScrollBar_Vertical(g, on);
                },
                this, 2);
        v->gameObject().BroadcastMessage("CacheDefaultColor");
        v->set_alpha(showScrollBars == ShowCondition::Always ? 1 : 0);
    }
}

// ---- wrap mode ----

WrapList* ScrollView::WrapContent() {
    if (!m_Use_WrapContent) return nullptr;
    if (!m_WrapContent) {
        const auto& kids = gameObject().children();
        if (kids.empty()) return nullptr;
        for (auto& c : kids.front()->components())
            if (!c->IsDestroyed() && dynamic_cast<WrapList*>(c.get())) {
                m_WrapContent = c.get();
                break;
            }
    }
    return dynamic_cast<WrapList*>(m_WrapContent.get());
}

void ScrollView::Init_WrapContentSetting() {
    set_Use_WrapContent(true);
    WrapContent_InitPos();
}

Vector3 ScrollView::WrapContent_InitPos() {
    if (!WrapContent()) return {};
    if (SqrMagnitude(m_WrapContent_InitPos) < 1e-10f) Set_WrapContent_InitPos({}, m_WrapContent_Diff);
    return m_WrapContent_InitPos;
}

void ScrollView::Set_WrapContent_InitPos(Vector3 forcePos, Vector2 diff) {
    m_WrapContent_InitPos = SqrMagnitude(forcePos) < 1e-10f ? gameObject().localPosition : forcePos;
    m_WrapContent_Diff = diff;
}

void ScrollView::Set_ScrollBarAlphaRate(float fg, float bg, float thumb) {
    if (ProgressBar* h = horizontalScrollBar.get()) h->Set_AlphaRate(fg, bg, thumb);
    if (ProgressBar* v = verticalScrollBar.get()) v->Set_AlphaRate(fg, bg, thumb);
}

void ScrollView::ViewScrollBarAlpha() {
    ProgressBar* h = horizontalScrollBar.get();
    ProgressBar* v = verticalScrollBar.get();
    if (h && shouldMoveHorizontally()) h->Default_Root_Alpha = 1;
    if (v && shouldMoveVertically()) v->Default_Root_Alpha = 1;
}

// ---- late frame: momentum and fading ----

void ScrollView::LateUpdate() {
    const float dt = static_cast<float>(gameObject().engine().UnscaledDeltaTime());
    if (mDragID == -10 && mShouldMove && SqrMagnitude(currentMomentum) > 1e-8f) {
        float frames = dt * 60;
        Vector3 offset = currentMomentum * frames;
        currentMomentum = currentMomentum * std::pow(0.86f, frames);
        if (SqrMagnitude(currentMomentum) < 1e-8f) currentMomentum = {};
        MoveRelative(offset);
        Panel* p = panel();
        if (restrictWithinPanel && p && p->clipping != Panel::Clipping::None && !centerOnChild &&
            dragEffect == DragEffect::MomentumAndSpring) {
            if (RestrictWithinBounds(false, canMoveHorizontally(), canMoveVertically())) currentMomentum = {};
        }
    }
    FadeScrollBars();
}

void ScrollView::FadeScrollBars() {
    ProgressBar* h = horizontalScrollBar.get();
    ProgressBar* v = verticalScrollBar.get();
    if (showScrollBars == ShowCondition::Always || (!h && !v)) return;
    const float dt = static_cast<float>(gameObject().engine().UnscaledDeltaTime());
    bool moving = mDragID != -10 || Magnitude(currentMomentum) > 0.01f;
    bool vShould = shouldMoveVertically();
    bool hShould = shouldMoveHorizontally();
    bool vVisible, hVisible;
    if (moving) {
        vVisible = vShould || m_Press_ScrollBar_Vertical;
        hVisible = hShould || m_Press_ScrollBar_Horizantal;
    } else {
        vVisible = (vShould && m_ChangeVerticalBar) || m_Press_ScrollBar_Vertical;
        hVisible = (hShould && m_ChangeHorizontalBar) || m_Press_ScrollBar_Horizantal;
        m_ChangeHorizontalBar = m_ChangeVerticalBar = false;
    }
    auto fade = [dt](ProgressBar* bar, bool visible) {
        if (!bar) return;
        float now = bar->alpha();
        float a = Clamp01(now + (visible ? dt * FadeInSpeed : -dt * FadeOutSpeed));
        if (a != now) bar->set_alpha(a);
    };
    fade(v, vVisible);
    fade(h, hVisible);
}

std::shared_ptr<engine::Component> ScrollView::Clone() const {
    auto c = std::make_shared<ScrollView>(*this);
    c->started_ = false;
    c->panel_.reset();
    c->m_WrapContent.reset();
    c->mCalculatedBounds = false;
    c->mDragID = -10;
    c->centerOnChild.reset();
    return c;
}

// ---- DragScrollView ----

void DragScrollView::Start() {
    if (!scrollView) {
        for (GameObject* o = &gameObject(); o; o = o->parent())
            if (auto* sv = o->GetComponent<ScrollView>()) {
                scrollView = sv;
                break;
            }
    }
}

void DragScrollView::OnPress(bool pressed) {
    if (ScrollView* sv = scrollView.get()) sv->Press(pressed);
}

void DragScrollView::OnDrag(Vector2 delta) {
    if (ScrollView* sv = scrollView.get()) sv->Drag(delta);
}

// ---- CenterOnChild ----

void CenterOnChild::OnEnable() {
    for (GameObject* o = gameObject().parent(); o; o = o->parent())
        if (auto* sv = o->GetComponent<ScrollView>()) {
            scrollView_ = sv;
            sv->centerOnChild = this;
            return;
        }
}

void CenterOnChild::OnDisable() {
    if (ScrollView* sv = scrollView_.get())
        if (sv->centerOnChild == this) sv->centerOnChild.reset();
}

void CenterOnChild::Recenter() {
    ScrollView* sv = scrollView_.get();
    Panel* p = sv ? sv->panel() : nullptr;
    if (!p) return;
    auto c = p->worldCorners();
    Vector3 mid{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f, 0};
    GameObject* best = nullptr;
    float bestDist = 0;
    for (GameObject* ch : gameObject().children()) {
        if (!ch->activeInHierarchy()) continue;
        Vector3 d = ch->Position() - mid;
        d.z = 0;
        float dist = SqrMagnitude(d);
        if (!best || dist < bestDist) {
            best = ch;
            bestDist = dist;
        }
    }
    CenterOn(best);
}

void CenterOnChild::CenterOn(GameObject* target) {
    ScrollView* sv = scrollView_.get();
    Panel* p = sv ? sv->panel() : nullptr;
    if (!p || !target) return;
    centered_ = target;
    auto c = p->worldCorners();
    Vector3 mid{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f, 0};
    Vector3 offset = target->Position() - mid;
    GameObject& panelGo = p->gameObject();
    Vector3 s = panelGo.parent() ? LossyScale(*panelGo.parent()) : Vector3{1, 1, 1};
    Vector3 local{s.x == 0 ? 0 : offset.x / s.x, s.y == 0 ? 0 : offset.y / s.y, 0};
    if (!sv->canMoveHorizontally()) local.x = 0;
    if (!sv->canMoveVertically()) local.y = 0;
    PanelSpring& spring = PanelSpring::Begin(panelGo, panelGo.localPosition - local, springStrength);
    Ref<CenterOnChild> self(this);
    spring.onFinished = [self] {
        if (CenterOnChild* c = self.get()) c->onFinished.Execute();
    };
}

}  // namespace ui
