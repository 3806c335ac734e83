#pragma once
// Tweens: components that move a value from a start to an end over a
// duration, after a delay, along a curve, once, in a loop or back and forth.
// Each frame the base advances its factor (0 to 1) and samples; the derived
// tween turns the factor into its value (OnUpdate).
#include <memory>

#include "engine/animation_curve.h"
#include "ui/base.h"

namespace ui {

class Anchorable;

class Tween : public engine::Component {
  public:
    enum class Style { Once, Loop, PingPong };
    enum class Method { Linear, EaseIn, EaseOut, EaseInOut };

    float duration = 1;
    float delay = 0;
    Style style = Style::Once;
    Method method = Method::Linear;
    // Used when set (keys present): the factor is mapped through it.
    engine::AnimationCurve animationCurve;
    bool ignoreTimeScale = true;
    int tweenGroup = 0;
    // Run once when a Once tween has reached its end.
    HandlerList onFinished;
    static Tween* current;  // the tween whose finished handlers run

    float tweenFactor() const { return factor_; }
    void set_tweenFactor(float f) { factor_ = Clamp01(f); }
    // +1 forward, -1 backward.
    int direction() const { return amountPerDelta() < 0 ? -1 : 1; }
    float amountPerDelta() const;

    // Shows the value for a factor (mapped through the method and the curve).
    void Sample(float factor, bool isFinished);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Play(bool forward);
    void ResetToBeginning();
    void Toggle();

    virtual void SetStartToCurrentValue() {}
    virtual void SetEndToCurrentValue() {}

    // Adds a tween of that kind to the object when missing (or reuses it), resets it to
    // the start and switches it on.
    template <typename T>
    static T& Begin(GameObject& go, float duration, float delay = 0) {
        T* t = go.GetComponent<T>();
        if (!t) t = &go.AddComponent<T>();
        t->BeginSetup(duration, delay);
        return *t;
    }

  protected:
    // The per-step operation: the value for a factor.
    virtual void OnUpdate(float factor, bool isFinished) = 0;
    void Update() override;
    void BeginSetup(float duration, float delay);

  private:
    float factor_ = 0;
    float direction_ = 1;
    float startTime_ = 0;
    bool started_ = false;
};

// Moves an object from `from` to `to` (local or world position). An anchored
// widget or panel in local space moves by shifting its anchors.
class TweenPosition : public Tween {
  public:
    Vector3 from;
    Vector3 to;
    bool worldSpace = false;

    Vector3 value() const;
    void set_value(const Vector3& v);

    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

    static TweenPosition& Begin(GameObject& go, float duration, Vector3 pos);
    static TweenPosition& Begin(GameObject& go, float duration, Vector3 pos, bool worldSpace);

  protected:
    void Awake() override;
    void OnUpdate(float factor, bool isFinished) override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<TweenPosition>(*this); }
    Ref<Anchorable> mRect;
};

}  // namespace ui
