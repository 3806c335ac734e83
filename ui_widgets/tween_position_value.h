#pragma once
// A position tween whose value setter adds instead of assigning: every step
// moves the object by the vector interpolated between `from` and `to`, so the
// distance covered depends on how many steps the tween takes. An anchored
// widget or panel in local space moves by shifting its anchors (z untouched).
// Its static Begin operations start the toolkit's plain position tween.
#include <memory>

#include "ui/base.h"
#include "ui/tween.h"
#include "ui/widget.h"

class TweenPositionValue : public ui::Tween {
  public:
    engine::Vector3 from;
    engine::Vector3 to;
    bool worldSpace = false;  // hidden from the scene editor's inspector

    // The object's transform (here: the object itself), cached while it lives.
    engine::GameObject& cachedTransform();

    // World position with worldSpace, else local position. Writing adds the value.
    engine::Vector3 value();
    void set_value(const engine::Vector3& v);
    engine::Vector3 position() { return value(); }
    void set_position(const engine::Vector3& v) { set_value(v); }

    void SetStartToCurrentValue() override;
    void SetEndToCurrentValue() override;

    // The toolkit's plain (assigning) position tween, not a TweenPositionValue.
    static ui::TweenPosition& Begin(engine::GameObject& go, float duration, engine::Vector3 pos);
    static ui::TweenPosition& Begin(engine::GameObject& go, float duration, engine::Vector3 pos,
                                    bool worldSpace);

  protected:
    void Awake() override;
    void OnUpdate(float factor, bool isFinished) override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<TweenPositionValue>(*this); }

  private:
    static ui::TweenPosition& BeginPlain(engine::GameObject& go, float duration, engine::Vector3 pos,
                                         const bool* worldSpace);
    // Scene-editor context menu: both move the object by `from` or `to`.
    void SetCurrentValueToStart() { set_value(from); }
    void SetCurrentValueToEnd() { set_value(to); }

    ui::ObjRef mTrans;
    ui::Ref<ui::Anchorable> mRect;
};
