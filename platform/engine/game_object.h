#pragma once
// Scene objects and their components.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "routine.h"

namespace engine {

class Engine;
class GameObject;

struct Vector2 {
    float x = 0, y = 0;
    bool operator==(const Vector2&) const = default;
};
struct Vector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vector3&) const = default;
    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator*(float f) const { return {x * f, y * f, z * f}; }
};
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

using MessageHandler = std::function<void(const std::string&)>;

// Base of every component. Callbacks run on the main thread; whatever escapes
// one is caught by the engine, logged at error level, and the engine goes on.
class Component {
  public:
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    const std::string& name() const;
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Starts a routine on this component. Its first step has already run when
    // the routine object was created; a routine that is done is not kept.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();
    size_t RunningRoutineCount() const;

    // Registers a handler for messages of this name sent to the object.
    void RegisterMessage(std::string method, MessageHandler handler);
    bool HasMessage(const std::string& method) const { return messages_.count(method) > 0; }
    // True once the component was destroyed (on its own or with its object).
    bool IsDestroyed() const { return destroyed_; }

  protected:
    Component() = default;
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Copy for Engine::Instantiate; components that cannot be copied return nullptr.
    virtual std::shared_ptr<Component> Clone() const { return nullptr; }

  private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::map<std::string, MessageHandler> messages_;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Creates an object in the current engine's scene.
    static GameObject& Create(std::string name, GameObject* parent = nullptr);
    // Finds a live object by name (active or not); nullptr when there is none.
    static GameObject* Find(std::string_view name);
    static void Destroy(GameObject& obj);
    static void DontDestroyOnLoad(GameObject& obj);

    Engine& engine() const { return engine_; }
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    std::string tag;
    int layer = 0;

    // Transform (local values; the UI toolkit builds its layout on them).
    Vector3 localPosition;
    Vector3 localScale{1, 1, 1};
    Vector3 localEulerAngles;
    Vector3 Position() const;  // world position: parents' positions added, scales applied

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);

    bool persistent() const { return persistent_; }
    bool IsDestroyed() const { return destroyed_; }
    std::weak_ptr<GameObject> Weak() { return weak_from_this(); }
    // True while the object behind the handle exists and was not destroyed.
    static bool IsAlive(const std::weak_ptr<GameObject>& handle) {
        auto p = handle.lock();
        return p && !p->destroyed_;
    }

    GameObject* parent() const { return parent_; }
    void SetParent(GameObject* parent);
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* FindChild(std::string_view name) const;  // direct child, or a path "a/b/c"
    // Path from the root, "root/child/grandchild".
    std::string Path() const;

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(c);
        return ref;
    }
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::weak_ptr<T> GetComponentWeak() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
        return {};
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first; inactive ones included when asked.
    template <typename T>
    T* GetComponentInChildren(bool include_inactive = false) const {
        if (include_inactive || activeInHierarchy())
            if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(include_inactive)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, include_inactive);
        return out;
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    void DestroyComponent(Component& c);
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Calls the handler of this name on every component of this object, at once.
    // Returns false when none has one.
    bool SendMessage(const std::string& method, const std::string& arg = {});
    // The same on this object and everything below it.
    void BroadcastMessage(const std::string& method, const std::string& arg = {});

  private:
    friend class Engine;
    friend class Component;
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool include_inactive) const {
        if (!include_inactive && !activeInHierarchy()) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto* ch : children_) ch->CollectInChildren<T>(out, include_inactive);
    }
    void Attach(std::shared_ptr<Component> c);
    void PropagateActive(bool was_active);

    Engine& engine_;
    std::string name_;
    bool active_ = true;
    bool persistent_ = false;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace engine
