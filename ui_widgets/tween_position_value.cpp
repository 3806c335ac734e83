#include "ui_widgets/tween_position_value.h"

engine::GameObject& TweenPositionValue::cachedTransform() {
    if (!mTrans) mTrans = &gameObject();
    return *mTrans;
}

void TweenPositionValue::Awake() {
    mRect = gameObject().GetComponent<ui::Anchorable>();
}

engine::Vector3 TweenPositionValue::value() {
    engine::GameObject& t = cachedTransform();
    return worldSpace ? t.Position() : t.localPosition;
}

void TweenPositionValue::set_value(const engine::Vector3& v) {
    engine::GameObject& t = cachedTransform();
    if (!mRect || !mRect->isAnchored() || worldSpace) {
        if (worldSpace)
            ui::SetWorldPosition(t, t.Position() + v);
        else
            t.localPosition = t.localPosition + v;
    } else {
        mRect->MoveRect(t.localPosition.x + v.x, t.localPosition.y + v.y);
    }
}

void TweenPositionValue::OnUpdate(float factor, bool /*isFinished*/) {
    const float k = 1.0f - factor;
    set_value({from.x * k + to.x * factor, from.y * k + to.y * factor, from.z * k + to.z * factor});
}

void TweenPositionValue::SetStartToCurrentValue() {
    from = value();
}

void TweenPositionValue::SetEndToCurrentValue() {
    to = value();
}

ui::TweenPosition& TweenPositionValue::BeginPlain(engine::GameObject& go, float duration, engine::Vector3 pos,
                                                  const bool* worldSpace) {
    ui::TweenPosition& comp = ui::Tween::Begin<ui::TweenPosition>(go, duration, 0);
    if (worldSpace) comp.worldSpace = *worldSpace;
    comp.from = comp.value();
    comp.to = pos;
    if (duration <= 0) {
        comp.Sample(1, true);
        comp.set_enabled(false);
    }
    return comp;
}

ui::TweenPosition& TweenPositionValue::Begin(engine::GameObject& go, float duration, engine::Vector3 pos) {
    return BeginPlain(go, duration, pos, nullptr);
}

ui::TweenPosition& TweenPositionValue::Begin(engine::GameObject& go, float duration, engine::Vector3 pos,
                                             bool worldSpace) {
    return BeginPlain(go, duration, pos, &worldSpace);
}
