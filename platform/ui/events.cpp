/*
 * Simulates pointer input and delivers it to the PointerHandler components of scene objects. A
 * press is stored in a map under its touch id; Move and Release look it up there and do nothing
 * without one, so Press comes first. Hovered, current and selected objects are kept as static weak
 * references, so a destroyed object reads as null. Select, Hover and Release update this state
 * before they call handlers, which may call back in.
 */
#include "ui/events.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/physics.h"
#include "ui/panel.h"
#include "ui/widget.h"

namespace ui {

int EventSystem::currentTouchID = EventSystem::kLeftMouse;
EventSystem::ControlScheme EventSystem::currentScheme = EventSystem::ControlScheme::Mouse;

std::map<int, EventSystem::Touch>& EventSystem::Touches() {
    static std::map<int, Touch> touches;
    return touches;
}
ObjRef& EventSystem::Hovered() {
    static ObjRef r;
    return r;
}
ObjRef& EventSystem::Current() {
    static ObjRef r;
    return r;
}
ObjRef& EventSystem::Selected() {
    static ObjRef r;
    return r;
}

GameObject* EventSystem::hoveredObject() {
    return Hovered().get();
}
GameObject* EventSystem::currentTouchObject() {
    return Current().get();
}
GameObject* EventSystem::selectedObject() {
    return Selected().get();
}
GameObject* EventSystem::pressedObject(int touchId) {
    auto it = Touches().find(touchId);
    return it == Touches().end() ? nullptr : it->second.pressed.get();
}

void EventSystem::Notify(GameObject* go, const std::function<void(PointerHandler&)>& event) {
    if (!go || !go->activeInHierarchy()) return;
    // The copy keeps the components alive and the loop valid when a handler adds or removes some;
    // those destroyed meanwhile are skipped.
    auto components = go->components();
    for (auto& c : components) {
        if (c->IsDestroyed()) continue;
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
            engine::Engine::Guard([&] { event(*h); }, go->name() + " (UI event)");
    }
}

namespace {
// Sets the current touch for the length of one synthetic operation.
class TouchScope {
  public:
    explicit TouchScope(int id) : previous_(EventSystem::currentTouchID) {
        EventSystem::currentTouchID = id;
        if (id >= 0)
            EventSystem::currentScheme = EventSystem::ControlScheme::Touch;
        else if (EventSystem::currentScheme == EventSystem::ControlScheme::Touch)
            EventSystem::currentScheme = EventSystem::ControlScheme::Mouse;
    }
    // Only the id is restored: after a touch the scheme stays Touch until an operation with a
    // negative id sets Mouse.
    ~TouchScope() { EventSystem::currentTouchID = previous_; }

  private:
    int previous_;
};
}  // namespace

void EventSystem::Select(GameObject* go) {
    GameObject* old = Selected().get();
    if (old == go) return;
    Selected() = go;
    if (old) Notify(old, [](PointerHandler& h) { h.OnSelect(false); });
    if (go) Notify(go, [](PointerHandler& h) { h.OnSelect(true); });
}

void EventSystem::Press(GameObject& go, int touchId) {
    // A second press with the same id first ends the pending one, so its object still gets
    // OnPress(false).
    if (pressedObject(touchId)) Release(touchId);
    TouchScope scope(touchId);
    if (touchId < 0) Hover(&go);
    Touch& t = Touches()[touchId];
    t.pressed = &go;
    t.current = &go;
    t.totalDelta = {};
    t.dragStarted = false;
    Current() = &go;
    Notify(&go, [](PointerHandler& h) { h.OnPress(true); });
    Select(&go);
}

void EventSystem::Move(Vector2 delta, int touchId) {
    auto it = Touches().find(touchId);
    if (it == Touches().end() || !it->second.pressed) return;
    TouchScope scope(touchId);
    GameObject* pressed = it->second.pressed.get();
    if (!it->second.dragStarted) {
        it->second.dragStarted = true;
        Notify(pressed, [](PointerHandler& h) { h.OnDragStart(); });
    }
    // OnDragStart may have released the touch and erased its entry, so the iterator is looked up
    // again.
    it = Touches().find(touchId);
    if (it == Touches().end()) return;
    // Sums the moves with their signs: 30 and then -30 give 0, so Release judges the distance from
    // start to end, not the path.
    it->second.totalDelta.x += delta.x;
    it->second.totalDelta.y += delta.y;
    Notify(pressed, [&](PointerHandler& h) { h.OnDrag(delta); });
}

void EventSystem::Release(int touchId) {
    auto it = Touches().find(touchId);
    if (it == Touches().end()) return;
    Release(it->second.current.get(), touchId);
}

void EventSystem::Release(GameObject* over, int touchId) {
    auto it = Touches().find(touchId);
    if (it == Touches().end()) return;
    // Takes a copy and erases the entry before handlers run, so that one may press the same id
    // again without losing the new touch.
    Touch t = it->second;
    Touches().erase(it);
    GameObject* pressed = t.pressed.get();
    if (!pressed) return;
    TouchScope scope(touchId);
    Current() = over;
    if (t.dragStarted) Notify(pressed, [](PointerHandler& h) { h.OnDragEnd(); });
    Notify(pressed, [](PointerHandler& h) { h.OnPress(false); });
    float moved = std::sqrt(t.totalDelta.x * t.totalDelta.x + t.totalDelta.y * t.totalDelta.y);
    // A drag does not rule out a click: a short one that ends on the pressed object sends
    // OnDragEnd, OnPress(false) and then OnClick.
    if (over == pressed && moved < kClickThreshold) Notify(pressed, [](PointerHandler& h) { h.OnClick(); });
}

void EventSystem::Click(GameObject& go, int touchId) {
    Press(go, touchId);
    Release(&go, touchId);
}

void EventSystem::Drag(GameObject& go, Vector2 delta, int touchId, int steps) {
    // A step count below 1 would divide by zero or send no move. The delta is split evenly: {30,
    // 0} in 3 steps gives three moves of {10, 0}.
    if (steps < 1) steps = 1;
    Press(go, touchId);
    for (int i = 0; i < steps; ++i)
        Move({delta.x / static_cast<float>(steps), delta.y / static_cast<float>(steps)}, touchId);
    Release(&go, touchId);
}

void EventSystem::Hover(GameObject* go) {
    GameObject* old = Hovered().get();
    if (old == go) return;
    Hovered() = go;
    if (old) Notify(old, [](PointerHandler& h) { h.OnHover(false); });
    if (go) Notify(go, [](PointerHandler& h) { h.OnHover(true); });
}

void EventSystem::Scroll(GameObject& go, float delta) {
    Notify(&go, [&](PointerHandler& h) { h.OnScroll(delta); });
}

namespace {
bool Inside(const Vector3& center, Vector3 half, Vector2 p) {
    // Without fabs a negative scale would give a box that nothing hits. Edges count as inside.
    half = {std::fabs(half.x), std::fabs(half.y), 0};
    return p.x >= center.x - half.x && p.x <= center.x + half.x && p.y >= center.y - half.y &&
           p.y <= center.y + half.y;
}

bool HitsCollider(const GameObject& go, Vector2 p) {
    Vector3 s = LossyScale(go);
    if (auto* box = go.GetComponent<engine::BoxCollider>(); box && box->enabled())
        if (Inside(TransformPoint(go, box->center), {box->size.x * s.x * 0.5f, box->size.y * s.y * 0.5f, 0},
                   p))
            return true;
    if (auto* box = go.GetComponent<engine::BoxCollider2D>(); box && box->enabled())
        if (Inside(TransformPoint(go, {box->offset.x, box->offset.y, 0}),
                   {box->size.x * s.x * 0.5f, box->size.y * s.y * 0.5f, 0}, p))
            return true;
    return false;
}

bool InsideClipping(const GameObject& go, Vector2 p) {
    for (const GameObject* o = &go; o; o = o->parent())
        for (auto* panel : o->GetComponents<Panel>()) {
            if (!panel->hasClipping() || !panel->isActiveAndEnabled()) continue;
            auto c = panel->worldCorners();
            // Corner 0 serves as the minimum and corner 2 as the maximum; one clipping panel that
            // misses the point is enough to refuse it.
            if (p.x < c[0].x || p.x > c[2].x || p.y < c[0].y || p.y > c[2].y) return false;
        }
    return true;
}
}  // namespace

GameObject* EventSystem::Raycast(Vector2 p) {
    if (!engine::Engine::HasCurrent()) return nullptr;
    GameObject* best = nullptr;
    std::pair<int, int> bestKey{0, 0};
    for (GameObject* go : engine::Engine::Current().Objects()) {
        if (!go->activeInHierarchy() || !HitsCollider(*go, p) || !InsideClipping(*go, p)) continue;
        Panel* panel = Panel::Find(*go);
        Widget* w = go->GetComponent<Widget>();
        std::pair<int, int> key{panel ? panel->depth() : 0, w ? w->depth() : 0};
        // Keys compare panel depth first: (1, 0) beats (0, 99). On a tie the later object wins.
        // The test on best lets a first hit with a negative depth, such as (-1, 0), get past the
        // initial (0, 0).
        if (!best || key >= bestKey) {
            best = go;
            bestKey = key;
        }
    }
    return best;
}

// A press that hits nothing clears the selection; ClickAt leaves it alone in that case.
void EventSystem::PressAt(Vector2 p, int touchId) {
    if (GameObject* go = Raycast(p))
        Press(*go, touchId);
    else
        Select(nullptr);
}

void EventSystem::ClickAt(Vector2 p, int touchId) {
    if (GameObject* go = Raycast(p)) Click(*go, touchId);
}

// Drops the state without sending OnSelect, OnHover or OnPress to the objects involved.
void EventSystem::Reset() {
    Touches().clear();
    Hovered().reset();
    Current().reset();
    Selected().reset();
    currentTouchID = kLeftMouse;
    currentScheme = ControlScheme::Mouse;
}

// Adds a listener only when the object has none, so repeated calls share one.
EventListener& EventListener::Get(GameObject& go) {
    if (auto* l = go.GetComponent<EventListener>()) return *l;
    return go.AddComponent<EventListener>();
}

}  // namespace ui
