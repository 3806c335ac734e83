#pragma once
// Small pieces every part of the toolkit uses: references to scene objects and
// components that go empty when their target is destroyed, handler lists,
// rectangles and the object-to-world transform helpers (no rotation: the
// toolkit lays out with positions and scales only).
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/game_object.h"

namespace ui {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

// A reference to a scene object that reads as empty once the object is destroyed.
class ObjRef {
  public:
    ObjRef() = default;
    ObjRef(GameObject* go) { reset(go); }  // NOLINT: assignable from a pointer, like a scene field
    ObjRef(GameObject& go) { reset(&go); }
    ObjRef& operator=(GameObject* go) {
        reset(go);
        return *this;
    }
    void reset(GameObject* go = nullptr) { weak_ = go ? go->Weak() : std::weak_ptr<GameObject>{}; }
    GameObject* get() const {
        auto p = weak_.lock();
        return p && !p->IsDestroyed() ? p.get() : nullptr;
    }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const GameObject* go) const { return get() == go; }

  private:
    std::weak_ptr<GameObject> weak_;
};

// A reference to a component that reads as empty once the component (or its
// object) is destroyed.
template <typename T>
class Ref {
  public:
    Ref() = default;
    Ref(T* c) { reset(c); }  // NOLINT: assignable from a pointer, like a scene field
    Ref(T& c) { reset(&c); }
    Ref& operator=(T* c) {
        reset(c);
        return *this;
    }
    void reset(T* c = nullptr) {
        weak_.reset();
        raw_ = nullptr;
        if (!c) return;
        const engine::Component* base = c;
        for (auto& sp : base->gameObject().components())
            if (sp.get() == base) {
                weak_ = sp;
                raw_ = c;
                return;
            }
    }
    T* get() const {
        auto p = weak_.lock();
        if (!p || p->IsDestroyed() || p->gameObject().IsDestroyed()) return nullptr;
        return raw_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const T* c) const { return get() == c; }

  private:
    std::weak_ptr<engine::Component> weak_;
    T* raw_ = nullptr;
};

// An ordered list of handlers. A handler added with a key is added once: a
// second Add with the same key keeps the first. Execute runs a copy of the
// list, so handlers may change it; an exception leaves the loop and reaches
// the caller.
template <typename... Args>
class Handlers {
  public:
    using Fn = std::function<void(Args...)>;
    void Add(Fn fn, const void* key = nullptr, int tag = 0) {
        if (key)
            for (auto& e : list_)
                if (e.key == key && e.tag == tag) return;
        list_.push_back({std::move(fn), key, tag});
    }
    Handlers& operator+=(Fn fn) {
        Add(std::move(fn));
        return *this;
    }
    bool Remove(const void* key, int tag = 0) {
        auto n = list_.size();
        list_.erase(std::remove_if(list_.begin(), list_.end(),
                                   [&](const Entry& e) { return e.key == key && e.tag == tag; }),
                    list_.end());
        return list_.size() != n;
    }
    bool Contains(const void* key, int tag = 0) const {
        for (auto& e : list_)
            if (e.key == key && e.tag == tag) return true;
        return false;
    }
    void Clear() { list_.clear(); }
    size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    void Execute(Args... args) const {
        auto copy = list_;
        for (auto& e : copy)
            if (e.fn) e.fn(args...);
    }

  private:
    struct Entry {
        Fn fn;
        const void* key;
        int tag;
    };
    std::vector<Entry> list_;
};

using HandlerList = Handlers<>;

// x, y of the lower-left corner, width, height (UV rectangles, clip regions).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
};

// x, y of the centre, z width, w height (a panel's clip region).
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vector4&) const = default;
};

// Axis-aligned box given by its two extreme corners.
struct Bounds {
    Vector3 min, max;
    bool empty = true;
    Vector3 size() const { return {max.x - min.x, max.y - min.y, max.z - min.z}; }
    Vector3 center() const {
        return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    }
    void Encapsulate(const Vector3& p) {
        if (empty) {
            min = max = p;
            empty = false;
            return;
        }
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};

// The nine pivots of a rectangle, in the toolkit's numbering.
enum class Pivot {
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8
};

// Where the pivot lies in the rectangle: (0, 0) lower left, (1, 1) upper right.
inline Vector2 PivotOffset(Pivot p) {
    int i = static_cast<int>(p);
    float x = (i % 3) * 0.5f;
    float y = 1.0f - (i / 3) * 0.5f;
    return {x, y};
}

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float SqrMagnitude(const Vector3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
inline float Magnitude(const Vector3& v) {
    return std::sqrt(SqrMagnitude(v));
}
// Rounds to the nearest integer, halves to the even neighbour.
inline int RoundToInt(float v) {
    return static_cast<int>(std::nearbyint(v));
}

// World scale: the product of the scales up the hierarchy.
inline Vector3 LossyScale(const GameObject& go) {
    Vector3 s = go.localScale;
    for (const GameObject* o = go.parent(); o; o = o->parent())
        s = {s.x * o->localScale.x, s.y * o->localScale.y, s.z * o->localScale.z};
    return s;
}
// A point of the object's local space in world space.
inline Vector3 TransformPoint(const GameObject& go, const Vector3& local) {
    Vector3 s = LossyScale(go);
    Vector3 p = go.Position();
    return {p.x + local.x * s.x, p.y + local.y * s.y, p.z + local.z * s.z};
}
// A world point in the object's local space (a zero scale maps to 0).
inline Vector3 InverseTransformPoint(const GameObject& go, const Vector3& world) {
    Vector3 s = LossyScale(go);
    Vector3 p = go.Position();
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {div(world.x - p.x, s.x), div(world.y - p.y, s.y), div(world.z - p.z, s.z)};
}
// Places the object at a world position.
inline void SetWorldPosition(GameObject& go, const Vector3& world) {
    if (!go.parent()) {
        go.localPosition = world;
        return;
    }
    go.localPosition = InverseTransformPoint(*go.parent(), world);
}

// True when `ancestor` is `go` or lies above it.
inline bool IsChildOf(const GameObject* go, const GameObject* ancestor) {
    for (const GameObject* o = go; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// Puts child under parent with local position zero, scale one and no rotation.
inline void AttachChild(GameObject& parent, GameObject& child) {
    child.SetParent(&parent);
    child.localPosition = {};
    child.localScale = {1, 1, 1};
    child.localEulerAngles = {};
}

// Sets an object's layer and that of everything below it.
inline void SetLayerRecursively(GameObject& go, int layer) {
    go.layer = layer;
    for (auto* ch : go.children()) SetLayerRecursively(*ch, layer);
}

}  // namespace ui
