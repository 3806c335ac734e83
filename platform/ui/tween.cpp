/*
 * Advances a factor by the elapsed time over the duration, wraps or ends it according to the
 * style, and turns it into a value. Update moves the factor, Sample shapes it through the method
 * and the curve, and OnUpdate of the derived tween applies the result. The direction is a separate
 * sign, so playing backward runs the same steps with a falling factor.
 */
#include "ui/tween.h"

#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "ui/widget.h"

namespace ui {

Tween* Tween::current = nullptr;

float Tween::amountPerDelta() const {
    // A duration of 0.5 gives 2 per second. Zero or less would break the division, so a large rate
    // stands in, and a 0.016 s frame then adds 16, well past the end.
    float base = duration > 0 ? 1.0f / duration : 1000.0f;
    return base * direction_;
}

void Tween::Update() {
    const engine::Engine& e = gameObject().engine();
    float dt = static_cast<float>(ignoreTimeScale ? e.UnscaledDeltaTime() : e.DeltaTime());
    float time = static_cast<float>(ignoreTimeScale ? e.UnscaledTime() : e.Time());
    if (!started_) {
        started_ = true;
        // Start time and delay are on the same clock that ignoreTimeScale selects.
        startTime_ = time + delay;
        dt = 0;  // the first frame only starts the clock
    }
    if (time < startTime_) return;
    factor_ += amountPerDelta() * dt;
    if (style == Style::Loop) {
        // Keeps the overshoot, so 1.25 goes on at 0.25 and the rhythm holds.
        if (factor_ > 1) factor_ -= std::floor(factor_);
    } else if (style == Style::PingPong) {
        if (factor_ > 1) {
            // Reflects at the end: 1.25 becomes 0.75 and the direction turns. Below zero, -0.25
            // becomes 0.25 in the same way.
            factor_ = 1 - (factor_ - std::floor(factor_));
            direction_ = -direction_;
        } else if (factor_ < 0) {
            factor_ = -factor_;
            factor_ -= std::floor(factor_);
            direction_ = -direction_;
        }
    }
    if (style == Style::Once && (duration == 0 || factor_ > 1 || factor_ < 0)) {
        // An overshoot such as 1.03 ends exactly at 1.
        factor_ = Clamp01(factor_);
        Sample(factor_, true);
        // Switched off before the handlers run, so a handler that plays this tween again leaves it
        // running.
        set_enabled(false);
        Tween* previous = current;
        current = this;
        try {
            onFinished.Execute();
        } catch (...) {
            current = previous;
            throw;
        }
        current = previous;
    } else {
        Sample(factor_, false);
    }
}

void Tween::Sample(float factor, bool isFinished) {
    float v = Clamp01(factor);
    constexpr float half_pi = std::numbers::pi_v<float> * 0.5f;
    switch (method) {
        case Method::Linear:
            break;
        case Method::EaseIn:
            // Starts slowly: 0.5 gives about 0.29, while EaseOut gives about 0.71.
            v = 1 - std::sin(half_pi * (1 - v));
            break;
        case Method::EaseOut:
            v = std::sin(half_pi * v);
            break;
        case Method::EaseInOut:
            v = v * v * (3 - 2 * v);
            break;
    }
    // The curve receives the eased value, and its result is not clamped, so it can overshoot the
    // end.
    if (!animationCurve.keys().empty()) v = animationCurve.Evaluate(v);
    OnUpdate(v, isFinished);
}

void Tween::Play(bool forward) {
    // The factor is kept, so reversing halfway turns back from the current place.
    direction_ = forward ? 1.0f : -1.0f;
    set_enabled(true);
}

void Tween::ResetToBeginning() {
    started_ = false;
    // A backward tween begins at the end value. Clearing started_ makes the delay count again.
    factor_ = direction_ < 0 ? 1 : 0;
    Sample(factor_, false);
}

void Tween::Toggle() {
    Play(direction_ < 0);
}

void Tween::BeginSetup(float d, float dl) {
    duration = d;
    delay = dl;
    started_ = false;
    factor_ = 0;
    direction_ = 1;
    // A looping style has to be set after Begin. Method, curve and handlers of a reused tween stay
    // as they were.
    style = Style::Once;
    set_enabled(true);
}

// ---- TweenPosition ----

void TweenPosition::Awake() {
    mRect = gameObject().GetComponent<Anchorable>();
}

Vector3 TweenPosition::value() const {
    return worldSpace ? gameObject().Position() : gameObject().localPosition;
}

void TweenPosition::set_value(const Vector3& v) {
    GameObject& go = gameObject();
    Anchorable* rect = mRect.get();
    if (!rect || !rect->isAnchored() || worldSpace) {
        if (worldSpace)
            SetWorldPosition(go, v);
        else
            go.localPosition = v;
    } else {
        // Shifts the anchor offsets as well, or the next anchor update would pull the object back.
        // The z value is not used.
        rect->MoveRect(v.x, v.y);
    }
}

void TweenPosition::OnUpdate(float factor, bool) {
    set_value(from * (1 - factor) + to * factor);
}

TweenPosition& TweenPosition::Begin(GameObject& go, float duration, Vector3 pos) {
    auto& t = Tween::Begin<TweenPosition>(go, duration, 0);
    t.from = t.value();
    t.to = pos;
    if (duration <= 0) {
        // Jumps to the end at once, without running the finished handlers.
        t.Sample(1, true);
        t.set_enabled(false);
    }
    return t;
}

TweenPosition& TweenPosition::Begin(GameObject& go, float duration, Vector3 pos, bool worldSpace) {
    auto& t = Tween::Begin<TweenPosition>(go, duration, 0);
    // Must come before value(), which reads it to choose world or local position.
    t.worldSpace = worldSpace;
    t.from = t.value();
    t.to = pos;
    if (duration <= 0) {
        t.Sample(1, true);
        t.set_enabled(false);
    }
    return t;
}

}  // namespace ui
