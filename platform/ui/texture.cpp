/*
 * Requests a redraw when the shown rectangle changes, falls back to a default shader, and turns
 * grey through the widget's own material.
 */
#include "ui/texture.h"

#include "ui/panel.h"
#include "ui/root.h"

namespace ui {

void Texture::set_uvRect(const Rect& r) {
    // Setting the same rectangle again costs no redraw.
    if (r == uvRect_) return;
    uvRect_ = r;
    MarkAsChanged();
}

std::shared_ptr<const engine::Shader> Texture::shader() {
    // With an own material no lookup is made, and shaderField is returned as it is.
    if (!material_ && !shaderField) shaderField = Root::FindShader("Unlit/Transparent Colored");
    return shaderField;
}

void Texture::GrayScale(bool gray) {
    if (!material_) {
        isGray = false;
    } else {
        isGray = gray;
        material_->SetFloat(shader_effectAmount, gray ? 1.0f : 0.0f);
    }
    if (auto* p = panel()) p->RebuildAllDrawCalls();
}

std::shared_ptr<engine::Component> Texture::Clone() const {
    auto t = std::make_shared<Texture>(*this);
    t->isGray = false;  // not part of the scene
    return t;
}

}  // namespace ui
