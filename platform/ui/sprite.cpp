/*
 * Decides which atlas and material a sprite draws with, and tells the panel when that may have
 * changed. Changing the atlas or the name marks the widget as changed, while the display states
 * make the panel rebuild its draw calls, because they switch the material that material() returns.
 * Nothing is pushed to the sprite when an atlas changes, as atlas and material are resolved again
 * on each call.
 */
#include "ui/sprite.h"

#include "ui/panel.h"
#include "ui/root.h"

namespace ui {

// ---- Atlas ----

std::shared_ptr<engine::Material> Atlas::spriteMaterialGrayscale() {
    if (!materialGray) {
        auto normal = spriteMaterial();
        // A missing normal material is not remembered, so a later call tries again.
        if (!normal) return nullptr;
        // Works on a copy, because setting the value on the normal material would turn its other
        // users grey too.
        materialGray = std::make_shared<engine::Material>(*normal);
        materialGray->SetFloat("_EffectAmount", 1);
    }
    return materialGray;
}

std::shared_ptr<engine::Material> Atlas::spriteMaterialBright() {
    if (!materialBright) {
        auto normal = spriteMaterial();
        if (!normal) return nullptr;
        materialBright = std::make_shared<engine::Material>(*normal);
        materialBright->SetFloat("_Intensity", 3);
    }
    return materialBright;
}

// With duplicate names the first entry wins. The pointer leads into spriteList and does not
// outlive a change to that list.
const SpriteData* Atlas::GetSprite(const std::string& name) const {
    for (auto& s : spriteList)
        if (s.name == name) return &s;
    return nullptr;
}

// ---- Sprite ----

Atlas* Sprite::atlas() const {
    if (atlasAsset_) return atlasAsset_.get();
    return atlasComponent_.get();
}

void Sprite::set_atlas(std::shared_ptr<Atlas> asset) {
    atlasAsset_ = std::move(asset);
    atlasComponent_.reset();
    MarkAsChanged();
}

void Sprite::set_atlas(AtlasComponent* component) {
    // atlas() prefers the asset, so a leftover one would hide the new component.
    atlasAsset_.reset();
    atlasComponent_ = component;
    MarkAsChanged();
}

void Sprite::set_spriteName(std::string name) {
    if (name == spriteName_) return;
    spriteName_ = std::move(name);
    MarkAsChanged();
}

void Sprite::GrayScale(bool gray) {
    isGray = gray;
    if (auto* p = panel()) p->RebuildAllDrawCalls();
}

void Sprite::Bright(bool bright) {
    isBright = bright;
    if (auto* p = panel()) p->RebuildAllDrawCalls();
}

std::shared_ptr<engine::Material> Sprite::material() const {
    if (material_) return material_;
    Atlas* a = atlas();
    if (!a) return nullptr;
    if (isGray) return a->spriteMaterialGrayscale();
    if (isBright) return a->spriteMaterialBright();
    return a->spriteMaterial();
}

void Sprite::MakePixelPerfect() {
    if (Atlas* a = atlas())
        if (auto* s = a->GetSprite(spriteName_)) SetDimensions(s->width, s->height);
}

std::shared_ptr<engine::Component> Sprite::Clone() const {
    auto s = std::make_shared<Sprite>(*this);
    s->isGray = s->isBright = false;  // display states are not part of the scene
    return s;
}

// ---- Sprite2D ----

std::shared_ptr<const engine::Shader> Sprite2D::shader() {
    if (!material_ && !shaderField) shaderField = Root::FindShader("Unlit/Transparent Colored");
    return shaderField;
}

}  // namespace ui
