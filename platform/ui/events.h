#pragma once
// Input: the event system and the event listener.
//
// Pointer events go to the components of one scene object that take them
// (PointerHandler), enabled or not, as long as the object is active. Input is
// synthetic here: the player and the tests press, move and release touches on
// objects, or at points, where the object is found by its collider. A touch has
// an id: -1 is the left mouse button, -2 the right, -3 the middle; 0 and up are
// fingers. A release over the pressed object that did not move far is a click.
#include <functional>
#include <map>
#include <memory>

#include "ui/base.h"

namespace ui {

// Implemented by components that take pointer events.
class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void OnHover(bool /*isOver*/) {}
    virtual void OnPress(bool /*isPressed*/) {}
    virtual void OnClick() {}
    virtual void OnDoubleClick() {}
    virtual void OnSelect(bool /*selected*/) {}
    virtual void OnDragStart() {}
    virtual void OnDrag(Vector2 /*delta*/) {}
    virtual void OnDragOver(GameObject* /*dragged*/) {}
    virtual void OnDragOut(GameObject* /*dragged*/) {}
    virtual void OnDragEnd() {}
    virtual void OnScroll(float /*delta*/) {}
};

class EventSystem {
  public:
    enum class ControlScheme { Mouse = 0, Touch = 1, Controller = 2 };

    static constexpr int kLeftMouse = -1;
    static constexpr int kRightMouse = -2;
    static constexpr int kMiddleMouse = -3;
    // Movement (in UI units) after which a press no longer counts as a click.
    static constexpr float kClickThreshold = 10;

    // Id of the touch whose events are being delivered (the last one outside delivery).
    static int currentTouchID;
    static ControlScheme currentScheme;
    // The object the mouse is over (set by Hover and by presses of the mouse).
    static GameObject* hoveredObject();
    // The object under the current touch (the pressed object, or where it was released).
    static GameObject* currentTouchObject();
    // The object a touch pressed; nullptr when the touch is not down.
    static GameObject* pressedObject(int touchId = kLeftMouse);
    // The selected object (the last one pressed and released on).
    static GameObject* selectedObject();

    // Synthetic input.
    static void Press(GameObject& go, int touchId = kLeftMouse);
    // Moves a pressed touch by delta (drag events to the pressed object).
    static void Move(Vector2 delta, int touchId = kLeftMouse);
    // Releases over `over` (default: the object pressed); a release over the pressed
    // object that moved less than the click threshold clicks it.
    static void Release(int touchId = kLeftMouse);
    static void Release(GameObject* over, int touchId);
    static void Click(GameObject& go, int touchId = kLeftMouse);
    // Press, `steps` moves adding up to delta, release.
    static void Drag(GameObject& go, Vector2 delta, int touchId = kLeftMouse, int steps = 1);
    static void Hover(GameObject* go);
    static void Scroll(GameObject& go, float delta);

    // The frontmost object whose enabled collider holds the world point (and that lies
    // inside its panels' clip regions); nullptr when none.
    static GameObject* Raycast(Vector2 worldPoint);
    static void PressAt(Vector2 worldPoint, int touchId = kLeftMouse);
    static void ClickAt(Vector2 worldPoint, int touchId = kLeftMouse);

    // Delivers one event to the handlers on an object.
    static void Notify(GameObject* go, const std::function<void(PointerHandler&)>& event);

    // Forgets all touches, the hover and the selection; scheme mouse, touch id -1.
    static void Reset();

  private:
    struct Touch {
        ObjRef pressed;
        ObjRef current;
        Vector2 totalDelta;
        bool dragStarted = false;
    };
    static std::map<int, Touch>& Touches();
    static ObjRef& Hovered();
    static ObjRef& Current();
    static ObjRef& Selected();
    static void Select(GameObject* go);
};

// Delegates on one object, for code that has no component of its own there.
class EventListener : public engine::Component, public PointerHandler {
  public:
    Handlers<GameObject&> onClick;
    Handlers<GameObject&> onDoubleClick;
    Handlers<GameObject&, bool> onHover;
    Handlers<GameObject&, bool> onPress;
    Handlers<GameObject&, bool> onSelect;
    Handlers<GameObject&> onDragStart;
    Handlers<GameObject&, Vector2> onDrag;
    Handlers<GameObject&, GameObject*> onDragOver;
    Handlers<GameObject&, GameObject*> onDragOut;
    Handlers<GameObject&> onDragEnd;
    Handlers<GameObject&, float> onScroll;

    // The listener on the object, added when there is none.
    static EventListener& Get(GameObject& go);

    void OnClick() override { onClick.Execute(gameObject()); }
    void OnDoubleClick() override { onDoubleClick.Execute(gameObject()); }
    void OnHover(bool on) override { onHover.Execute(gameObject(), on); }
    void OnPress(bool on) override { onPress.Execute(gameObject(), on); }
    void OnSelect(bool on) override { onSelect.Execute(gameObject(), on); }
    void OnDragStart() override { onDragStart.Execute(gameObject()); }
    void OnDrag(Vector2 d) override { onDrag.Execute(gameObject(), d); }
    void OnDragOver(GameObject* g) override { onDragOver.Execute(gameObject(), g); }
    void OnDragOut(GameObject* g) override { onDragOut.Execute(gameObject(), g); }
    void OnDragEnd() override { onDragEnd.Execute(gameObject()); }
    void OnScroll(float d) override { onScroll.Execute(gameObject(), d); }

  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<EventListener>(*this); }
};

}  // namespace ui
