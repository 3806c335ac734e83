#pragma once
// Physics components that the UI needs: a rigid body that can be kinematic and
// box colliders in 3D and 2D. Nothing is simulated; colliders are the hit areas
// of touches, and switching one off (set_enabled(false)) takes it out of them.
#include <memory>

#include "game_object.h"

namespace engine {

class Rigidbody : public Component {
  public:
    bool isKinematic = false;  // moved by code only, never by the simulation
    bool useGravity = true;

  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Rigidbody>(*this); }
};

// Base of the 3D colliders.
class Collider : public Component {
  public:
    bool isTrigger = false;
};

// An axis-aligned box in the object's local space.
class BoxCollider : public Collider {
  public:
    Vector3 center;
    Vector3 size{1, 1, 1};

  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<BoxCollider>(*this); }
};

// Base of the 2D colliders.
class Collider2D : public Component {
  public:
    bool isTrigger = false;
};

class BoxCollider2D : public Collider2D {
  public:
    Vector2 offset;
    Vector2 size{1, 1};

  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<BoxCollider2D>(*this); }
};

}  // namespace engine
