/*
 * Turns pointer events into widget colours and handler calls. State changes go through the virtual
 * SetState, which stores the state and writes the matching colour to the target's widget. OnInit
 * runs before the first tint, because it takes the widget's current colour as the normal one.
 * Button also looks at its collider to decide whether it is enabled, and sets the static current
 * while its handlers run, so ClickGuard refuses a click or press nested in another.
 */
#include "ui/button.h"

#include "engine/engine.h"
#include "engine/physics.h"
#include "ui/widget.h"

namespace ui {

namespace {
// Keeps a component and its object in memory while its handlers run (a handler may destroy them).
struct KeepAlive {
    explicit KeepAlive(engine::Component& c) : object(c.gameObject().shared_from_this()) {
        for (auto& sp : c.gameObject().components())
            if (sp.get() == &c) component = sp;
    }
    std::shared_ptr<GameObject> object;
    std::shared_ptr<engine::Component> component;
};
}  // namespace

// ---- ButtonTint ----

void ButtonTint::Awake() {
    // A copy of the object carries this handler until its own Awake: reach the tint through a reference.
    Ref<ButtonTint> self(this);
    RegisterMessage("CacheDefaultColor", [self](const std::string&) {
        if (ButtonTint* t = self.get()) t->CacheDefaultColor();
    });
}

// Reads the normal colour from the widget, so it must run before a state colour is written there.
void ButtonTint::OnInit() {
    initDone_ = true;
    if (!tweenTarget) tweenTarget = &gameObject();
    if (Widget* w = targetWidget()) defaultColor_ = w->color;
}

Widget* ButtonTint::targetWidget() const {
    GameObject* t = tweenTarget.get();
    return t ? t->GetComponent<Widget>() : nullptr;
}

void ButtonTint::set_defaultColor(const Color& c) {
    // Initialises first; a later OnInit would replace c with the widget's own colour.
    if (!initDone_) OnInit();
    defaultColor_ = c;
    if (state_ == State::Normal) SetState(State::Normal, true);
}

void ButtonTint::CacheDefaultColor() {
    if (!initDone_) {
        OnInit();
        return;
    }
    if (Widget* w = targetWidget()) defaultColor_ = w->color;
}

bool ButtonTint::isEnabled() const {
    return enabled() && !IsDestroyed();
}

void ButtonTint::set_isEnabled(bool on) {
    set_enabled(on);
}

void ButtonTint::SetState(State s, bool /*instant*/) {
    if (!initDone_) OnInit();
    state_ = s;
    Widget* w = targetWidget();
    if (!w) return;
    switch (s) {
        case State::Normal:
            w->color = defaultColor_;
            break;
        case State::Hover:
            w->color = hover;
            break;
        case State::Pressed:
            w->color = pressed;
            break;
        case State::Disabled:
            w->color = disabledColor;
            break;
    }
    w->MarkAsChanged();
}

void ButtonTint::OnEnable() {
    if (!initDone_) OnInit();
    // The pointer may already rest on the object, and EventSystem::Hover sends nothing when the
    // hovered object stays the same.
    bool over = EventSystem::hoveredObject() == &gameObject();
    SetState(over ? State::Hover : State::Normal, true);
}

void ButtonTint::OnDisable() {
    if (initDone_ && tweenTarget) SetState(State::Normal, true);
}

void ButtonTint::OnHover(bool isOver) {
    if (!isEnabled()) return;
    if (!initDone_) OnInit();
    if (tweenTarget) SetState(isOver ? State::Hover : State::Normal, false);
}

void ButtonTint::OnPress(bool isPressed) {
    if (!isEnabled()) return;
    if (!initDone_) OnInit();
    if (!tweenTarget) return;
    if (isPressed) {
        SetState(State::Pressed, false);
        OnPressAction();
        return;
    }
    GameObject* self = &gameObject();
    // EventSystem::Release sets the current touch object to what the pointer was released over, so
    // this tells a release on the object from one elsewhere. A mouse must also still hover it to
    // get the hover tint; a touch goes back to normal.
    if (EventSystem::currentTouchObject() == self) {
        auto scheme = EventSystem::currentScheme;
        if (scheme == EventSystem::ControlScheme::Controller ||
            (scheme == EventSystem::ControlScheme::Mouse && EventSystem::hoveredObject() == self))
            SetState(State::Hover, false);
        else
            SetState(State::Normal, false);
    } else {
        SetState(State::Normal, false);
    }
}

void ButtonTint::OnDragOver(GameObject*) {
    if (isEnabled() && tweenTarget) SetState(State::Pressed, false);
}

void ButtonTint::OnDragOut(GameObject*) {
    if (isEnabled() && tweenTarget) SetState(State::Normal, false);
}

std::shared_ptr<engine::Component> ButtonTint::Clone() const {
    auto c = std::make_shared<ButtonTint>(*this);
    // The copy runs OnInit again and takes its normal colour from its target then.
    c->initDone_ = false;
    c->state_ = State::Normal;
    if (tweenTarget == &gameObject()) c->tweenTarget.reset();  // the copy tints itself
    return c;
}

// ---- Button ----

Button* Button::current = nullptr;
Button::ScaleTweenButtonFunction Button::scaleTweenButtonFunction;

// A 3D collider decides before a 2D one, and a disabled component counts as disabled whatever its
// collider says.
bool Button::isEnabled() const {
    if (!enabled() || IsDestroyed()) return false;
    const GameObject& go = gameObject();
    if (auto* c = go.GetComponent<engine::Collider>()) return c->enabled();
    if (auto* c = go.GetComponent<engine::Collider2D>()) return c->enabled();
    return true;  // no collider: the component's state alone
}

void Button::set_isEnabled(bool on) {
    // Switches what isEnabled reads: the collider if there is one, otherwise the component itself.
    if (isEnabled() == on) return;
    GameObject& go = gameObject();
    if (auto* c = go.GetComponent<engine::Collider>())
        c->set_enabled(on);
    else if (auto* c2 = go.GetComponent<engine::Collider2D>())
        c2->set_enabled(on);
    else
        set_enabled(on);
    SetState(on ? State::Normal : State::Disabled, false);
}

void Button::SetState(State s, bool instant) {
    ButtonTint::SetState(s, instant);
}

void Button::OnInit() {
    ButtonTint::OnInit();
}

void Button::OnEnable() {
    if (isEnabled()) {
        ButtonTint::OnEnable();
    } else {
        if (!initDone_) OnInit();
        SetState(State::Disabled, true);
    }
}

bool Button::ClickGuard() const {
    return current == nullptr && isEnabled() && EventSystem::currentTouchID != EventSystem::kRightMouse &&
           EventSystem::currentTouchID != EventSystem::kMiddleMouse;
}

void Button::OnClick() {
    if (!ClickGuard()) return;
    KeepAlive keep(*this);
    float now = static_cast<float>(gameObject().engine().UnscaledTime());
    // The flag only informs the handlers, which run either way. With the last accepted click at
    // 10.0, one at 10.2 sets it and leaves clickTime at 10.0; one at 10.35 clears it and moves
    // clickTime to 10.35, so rapid clicks do not extend the delay.
    delayClick_ = (now - clickTime) < CLICK_DELAY_TIME;
    current = this;
    try {
        onClick.Execute();
    } catch (...) {
        // The exception ends here, so current is cleared below; handlers after the failing one do
        // not run.
        engine::Engine::LogException(std::current_exception(), "Button.OnClick");
    }
    current = nullptr;
    if (!delayClick_) clickTime = now;
}

void Button::OnPress(bool isPressed) {
    if (!isPressed) return;
    KeepAlive keep(*this);
    if (ClickGuard()) {
        current = this;
        try {
            onPress.Execute();
        } catch (...) {
            current = nullptr;  // a failed handler must not block every later click
            throw;
        }
        current = nullptr;
    }
    // The hook depends on clickAnimation, not on the click guard. Running a copy lets the hook
    // replace the static function while it runs, and keep.object stays valid if a handler
    // destroyed the button.
    if (clickAnimation && scaleTweenButtonFunction) {
        auto hook = scaleTweenButtonFunction;
        hook(*keep.object);
    }
}

void Button::OnPressAction() {
    if (!ClickGuard()) return;
    KeepAlive keep(*this);
    current = this;
    try {
        onPress.Execute();
    } catch (...) {
        current = nullptr;
        throw;
    }
    current = nullptr;
}

void Button::OnDragOver(GameObject* dragged) {
    if (isEnabled()) ButtonTint::OnDragOver(dragged);
}

void Button::OnDragOut(GameObject* dragged) {
    if (isEnabled()) ButtonTint::OnDragOut(dragged);
}

std::shared_ptr<engine::Component> Button::Clone() const {
    auto c = std::make_shared<Button>(*this);
    c->initDone_ = false;
    c->state_ = State::Normal;
    // Handlers are copied with the button, but click timing starts afresh, so the original's last
    // click does not make the copy's click look rapid.
    c->clickTime = 0;
    c->delayClick_ = false;
    if (tweenTarget == &gameObject()) c->tweenTarget.reset();
    return c;
}

}  // namespace ui
