#pragma once
// Buttons.
//
// The tint base colours a target widget by state (normal, hover, pressed,
// disabled) as the pointer moves over it and presses it. The button adds click
// and press handlers, a click-delay flag for handlers that ignore rapid
// repeats, and a process-wide press hook (the press animation). A button's own
// press handling replaces the tint's, so a button shows no pressed tint.
#include <functional>
#include <memory>

#include "ui/base.h"
#include "ui/events.h"

namespace ui {

class Widget;

class ButtonTint : public engine::Component, public PointerHandler {
  public:
    enum class State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    ObjRef tweenTarget;  // whose widget is tinted; the own object when left empty at init
    Color hover{225 / 255.0f, 200 / 255.0f, 150 / 255.0f, 1};
    Color pressed{183 / 255.0f, 163 / 255.0f, 123 / 255.0f, 1};
    Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    float duration = 0.2f;
    // A press of a button with this flag runs the button press hook.
    bool clickAnimation = true;

    State state() const { return state_; }
    const Color& defaultColor() const { return defaultColor_; }
    void set_defaultColor(const Color& c);
    // Takes the target widget's current colour as its normal colour.
    void CacheDefaultColor();

    virtual bool isEnabled() const;
    virtual void set_isEnabled(bool on);
    // Sets the state and tints the target (instantly or over `duration`; the headless
    // toolkit tints at once either way).
    virtual void SetState(State s, bool instant);

    void OnHover(bool isOver) override;
    void OnPress(bool isPressed) override;
    void OnDragOver(GameObject* dragged) override;
    void OnDragOut(GameObject* dragged) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    virtual void OnInit();
    // Extra action of a press, after the pressed state is set; nothing here.
    virtual void OnPressAction() {}
    Widget* targetWidget() const;
    std::shared_ptr<Component> Clone() const override;

    bool initDone_ = false;
    State state_ = State::Normal;
    Color defaultColor_;
};

class Button : public ButtonTint {
  public:
    HandlerList onClick;
    HandlerList onPress;

    // The button whose click or press handlers are running; nullptr otherwise.
    static Button* current;
    // Press hook: called with the pressed button's object when the button has clickAnimation.
    using ScaleTweenButtonFunction = std::function<void(GameObject& trans)>;
    static ScaleTweenButtonFunction scaleTweenButtonFunction;

    // The click being handled came less than 0.3 s of unscaled time after the last accepted click.
    bool DelayClick() const { return delayClick_; }

    bool isEnabled() const override;
    void set_isEnabled(bool on) override;
    void SetState(State s, bool instant) override;

    void OnClick() override;
    void OnPress(bool isPressed) override;
    void OnDragOver(GameObject* dragged) override;
    void OnDragOut(GameObject* dragged) override;

  protected:
    void OnInit() override;
    void OnEnable() override;
    // Runs the press handlers under the click guard (used by the tint base's press handling).
    void OnPressAction() override;
    std::shared_ptr<Component> Clone() const override;

  private:
    // current empty, enabled, and neither the right nor the middle mouse button.
    bool ClickGuard() const;
    static constexpr float CLICK_DELAY_TIME = 0.3f;
    float clickTime = 0;
    bool delayClick_ = false;
};

}  // namespace ui
