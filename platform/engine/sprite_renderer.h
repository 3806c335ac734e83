#pragma once
// A 2D sprite drawn in the scene (not part of the UI toolkit): an image name and a tint.
#include <string>

#include "game_object.h"

namespace engine {

class SpriteRenderer : public Component {
  public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(std::string sprite_name) : sprite(std::move(sprite_name)) {}
    std::string sprite;  // image name
    Color color;         // tint, white by default

  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<SpriteRenderer>(*this); }
};

}  // namespace engine
