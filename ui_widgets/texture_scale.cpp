#include "ui_widgets/texture_scale.h"

#include <cmath>

#include "engine/engine.h"
#include "ui/root.h"

void TextureScale::Awake() {
    if (!gameObject().GetComponent<ui::Texture>()) gameObject().AddComponent<ui::Texture>();
}

void TextureScale::Start() {
    tex = gameObject().GetComponent<ui::Texture>();
    if (tex) {
        heightInit = tex->height();
        widthInit = tex->width();
    }
    OnScaleTexture();
}

void TextureScale::OnScaleTexture() {
    const auto& roots = ui::Root::list();
    if (roots.empty() || !tex) return;
    const ui::Root* root = roots.front();
    const auto& device = gameObject().engine().Device();
    // A zero size would make the ratios meaningless: leave the texture as it is.
    if (device.screen_width <= 0 || device.screen_height <= 0 || root->manualWidth <= 0 ||
        root->manualHeight <= 0)
        return;
    float s = static_cast<float>(device.screen_height) / static_cast<float>(device.screen_width);
    float a = static_cast<float>(root->manualHeight) / static_cast<float>(root->manualWidth);
    if (s >= a) {
        tex->SetDimensions(widthInit, heightInit);
        return;
    }
    float f = a / s;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    int width = static_cast<int>(std::nearbyint(f * static_cast<float>(widthInit)));
    int height = static_cast<int>(std::nearbyint(f * static_cast<float>(heightInit)));
    tex->SetDimensions(width, height);
}

void UITextureFlow::Start() {
    tex = gameObject().GetComponent<ui::Texture>();
}

void UITextureFlow::Update() {
    if (!tex) return;
    const float dt = static_cast<float>(gameObject().engine().DeltaTime());
    ui::Rect r = tex->uvRect();
    r.x += animRate.x * dt;
    r.y += animRate.y * dt;
    // Cut the whole part toward zero: the offset stays in (-1, 1) with the sign of its motion.
    r.x -= std::trunc(r.x);
    r.y -= std::trunc(r.y);
    tex->set_uvRect(r);
}
