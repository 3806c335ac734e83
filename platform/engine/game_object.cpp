/*
 * Implements the component and object side of the scene: enabling, activation, hierarchy, routines
 * and messages. An object is effectively active when it and its ancestors have active_ set and it
 * is not destroyed, and OnEnable and OnDisable follow changes of that state combined with the
 * component's own enabled_ flag. Attach hands a component to its object and awakes it through the
 * engine, now or on first activation. Lists are copied before callbacks run over them, since a
 * callback may add components or children.
 */
#include "game_object.h"

#include <algorithm>

#include "engine.h"

namespace engine {

// ---- Component ----

const std::string& Component::name() const {
    return owner_->name();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

void Component::set_enabled(bool on) {
    if (enabled_ == on || destroyed_) return;
    enabled_ = on;
    // Only the flag changes here. AwakeComponent or PropagateActive reads it later and calls
    // OnEnable when the object becomes active.
    if (!awoken_ || !owner_->activeInHierarchy()) return;
    if (on)
        Engine::Guard([&] { OnEnable(); }, "OnEnable");
    else
        Engine::Guard([&] { OnDisable(); }, "OnDisable");
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    // An error from the step that already ran is held in the routine, so it has to be fetched and
    // logged here.
    if (auto err = routine.TakeError()) Engine::LogException(err, "routine");
    // A routine that finished in its first step is not stored, and the caller gets an empty
    // handle, which StopCoroutine accepts.
    if (routine.Done() || destroyed_) return {};
    auto state = std::make_shared<RoutineState>(std::move(routine));
    // Its first step ran in this frame; the next one belongs to a later frame.
    if (owner_) state->last_frame = owner_->engine().FrameCount();
    routines_.push_back(state);
    return state;
}

void Component::StopCoroutine(const RoutineHandle& handle) {
    auto state = handle.lock();
    if (!state) return;
    state->stopped = true;
    // TickRoutines removes the entry after the step, since stopped is set.
    if (state->running) return;  // stopping itself: dropped after its step
    routines_.erase(std::remove(routines_.begin(), routines_.end(), state), routines_.end());
}

void Component::StopAllCoroutines() {
    for (auto& r : routines_) r->stopped = true;
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->running; }),
                    routines_.end());
}

size_t Component::RunningRoutineCount() const {
    size_t n = 0;
    for (auto& r : routines_)
        if (!r->stopped && !r->routine.Done()) ++n;
    return n;
}

void Component::RegisterMessage(std::string method, MessageHandler handler) {
    // One handler per name: registering a name again replaces the earlier handler.
    messages_[std::move(method)] = std::move(handler);
}

// ---- GameObject ----

GameObject::GameObject(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name, GameObject* parent) {
    return Engine::Current().CreateObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view name) {
    return Engine::Current().Find(name);
}

void GameObject::Destroy(GameObject& obj) {
    obj.engine_.Destroy(obj);
}

void GameObject::DontDestroyOnLoad(GameObject& obj) {
    obj.engine_.DontDestroyOnLoad(obj);
}

Vector3 GameObject::Position() const {
    Vector3 p = localPosition;
    for (const GameObject* o = parent_; o; o = o->parent_) {
        // Each ancestor scales the point and then adds its own position. A local x of 1 under a
        // parent with scale 2 at x 10 gives 12. Rotation does not enter.
        p = Vector3{p.x * o->localScale.x, p.y * o->localScale.y, p.z * o->localScale.z} + o->localPosition;
    }
    return p;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return !destroyed_;
}

void GameObject::PropagateActive(bool now_active) {
    // Called on a subtree whose effective state changed.
    for (auto& c : std::vector(components_)) {
        if (c->destroyed_) continue;
        if (now_active) {
            // AwakeComponent calls OnEnable itself, so the other branch is only for components
            // that were awake before.
            if (!c->awoken_) {
                engine_.AwakeComponent(*c);
            } else if (c->enabled_) {
                Engine::Guard([&] { c->OnEnable(); }, "OnEnable");
            }
        } else if (c->awoken_ && c->enabled_) {
            Engine::Guard([&] { c->OnDisable(); }, "OnDisable");
        }
    }
    for (auto* ch : std::vector(children_))
        if (ch->active_) ch->PropagateActive(now_active);
}

void GameObject::SetActive(bool on) {
    if (active_ == on) return;
    bool was = activeInHierarchy();
    active_ = on;
    bool now = activeInHierarchy();
    // Under an inactive parent the effective state stays false, so only the flag is stored and no
    // callbacks run.
    if (was != now) PropagateActive(now);
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == parent_) return;
    // Walks up from the new parent. Meeting this object means it would become its own ancestor,
    // and the loops that follow parent_ would never end.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // no cycles
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
}

// Follows a path such as "panel/button" one level at a time, taking the first live child of each
// name without going back to try others. An empty path returns the object itself.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto* ch : cur->children_)
            if (!ch->destroyed_ && ch->name_ == part) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const {
    std::string p = name_;
    for (const GameObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

void GameObject::Attach(std::shared_ptr<Component> c) {
    // Owner and list entry are set before Awake, which may already use the owner or look through
    // its components.
    c->owner_ = this;
    components_.push_back(c);
    // Awake runs at once for an object active in the hierarchy, else when it is activated.
    if (activeInHierarchy()) engine_.AwakeComponent(*c);
}

void GameObject::DestroyComponent(Component& c) {
    if (c.destroyed_) return;
    if (c.awoken_ && c.enabled_ && activeInHierarchy()) Engine::Guard([&] { c.OnDisable(); }, "OnDisable");
    // The component stays in components_ with this flag set, which is why loops over that list
    // test destroyed_.
    c.destroyed_ = true;
    c.routines_.clear();
    if (c.awoken_) Engine::Guard([&] { c.OnDestroy(); }, "OnDestroy");
}

bool GameObject::SendMessage(const std::string& method, const std::string& arg) {
    bool any = false;
    for (auto& c : std::vector(components_)) {
        if (c->destroyed_) continue;
        auto it = c->messages_.find(method);
        if (it == c->messages_.end()) continue;
        any = true;
        // Copied because the handler may register a new one under the same name and so replace the
        // function that is running.
        auto handler = it->second;
        Engine::Guard([&] { handler(arg); }, name_ + "." + method);
    }
    return any;
}

void GameObject::BroadcastMessage(const std::string& method, const std::string& arg) {
    // The object comes before its children, depth first. Inactive objects receive the message as
    // well.
    SendMessage(method, arg);
    for (auto* ch : std::vector(children_)) ch->BroadcastMessage(method, arg);
}

}  // namespace engine
