#pragma once
// Two components for the toolkit's texture widget on their own object.
//
// TextureScale enlarges the texture once, at start, by the factor by which the
// screen's height-to-width ratio falls short of the UI design's (screens wider
// than the design); on a screen as tall as the design or taller the texture
// keeps its size. Later screen changes are not followed.
//
// UITextureFlow scrolls the texture's image endlessly by moving its UV
// rectangle by animRate per second of scaled time; its size never changes.
#include <memory>

#include "engine/game_object.h"
#include "ui/base.h"
#include "ui/texture.h"

class TextureScale : public engine::Component {
  protected:
    // The texture widget comes with the component.
    void Awake() override;
    void Start() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<TextureScale>(*this); }

  private:
    void OnScaleTexture();
    int heightInit = 1;
    int widthInit = 1;
    ui::Ref<ui::Texture> tex;
};

class UITextureFlow : public engine::Component {
  public:
    engine::Vector2 animRate{1, 1};

  protected:
    void Start() override;
    void Update() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<UITextureFlow>(*this); }

  private:
    ui::Ref<ui::Texture> tex;
};
