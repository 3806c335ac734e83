#pragma once
// Atlases, sprites and 2D sprites.
//
// An atlas is one material holding many sprite images; a sprite widget shows
// one of them by name. An atlas also derives, once, a grey and a bright copy of
// its material, which sprites in their grey or bright display state draw with.
#include <memory>
#include <string>
#include <vector>

#include "engine/material.h"
#include "ui/widget.h"

namespace ui {

struct SpriteData {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

// Both kinds of atlas (the asset and the component) share this interface.
class Atlas {
  public:
    virtual ~Atlas() = default;

    virtual std::shared_ptr<engine::Material> spriteMaterial() const { return material_; }
    virtual void set_spriteMaterial(std::shared_ptr<engine::Material> m) { material_ = std::move(m); }
    // A copy of the normal material with "_EffectAmount" 1, made on first use and kept.
    virtual std::shared_ptr<engine::Material> spriteMaterialGrayscale();
    virtual void set_spriteMaterialGrayscale(std::shared_ptr<engine::Material>) {}  // derived, not settable
    // A copy of the normal material with "_Intensity" 3, made on first use and kept.
    virtual std::shared_ptr<engine::Material> spriteMaterialBright();
    virtual void set_spriteMaterialBright(std::shared_ptr<engine::Material>) {}  // derived, not settable

    std::vector<SpriteData> spriteList;
    const SpriteData* GetSprite(const std::string& name) const;

  private:
    std::shared_ptr<engine::Material> material_;
    std::shared_ptr<engine::Material> materialGray;
    std::shared_ptr<engine::Material> materialBright;
};

// An atlas kept as an asset (shared by reference).
class AtlasAsset : public Atlas {
  public:
    static std::shared_ptr<AtlasAsset> Create(std::shared_ptr<engine::Material> material) {
        auto a = std::make_shared<AtlasAsset>();
        a->set_spriteMaterial(std::move(material));
        return a;
    }
};

// An atlas that lives on a scene object.
class AtlasComponent : public engine::Component, public Atlas {
  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<AtlasComponent>(*this); }
};

class Sprite : public Widget {
  public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    Type type = Type::Simple;
    float fillAmount = 1;

    // The atlas: an asset or a component (the last one set counts).
    Atlas* atlas() const;
    void set_atlas(std::shared_ptr<Atlas> asset);
    void set_atlas(AtlasComponent* component);

    const std::string& spriteName() const { return spriteName_; }
    void set_spriteName(std::string name);

    // Display states; never stored with the scene (a copy starts normal).
    void GrayScale(bool gray);
    bool IsGrayScale() const { return isGray; }
    void Bright(bool bright);
    bool IsBright() const { return isBright; }

    // Own material, else from the atlas: grey when grey, else bright when bright, else normal.
    std::shared_ptr<engine::Material> material() const override;
    void MakePixelPerfect() override;
    const char* kind() const override { return "sprite"; }

  protected:
    std::shared_ptr<Component> Clone() const override;

  private:
    std::shared_ptr<Atlas> atlasAsset_;
    Ref<AtlasComponent> atlasComponent_;
    std::string spriteName_;
    bool isGray = false;
    bool isBright = false;
};

// A widget that shows one sprite image of its own (not from an atlas).
class Sprite2D : public Widget {
  public:
    std::string sprite2D;  // image name

    // Set: draws with it. Empty with no material: looks up the default shader once and keeps it.
    std::shared_ptr<const engine::Shader> shaderField;
    std::shared_ptr<const engine::Shader> shader() override;
    const char* kind() const override { return "sprite2d"; }

  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Sprite2D>(*this); }
};

}  // namespace ui
