/*
 * Renders the scene as text by walking the active objects depth first, parents before children.
 * VisibleLines and VisibleTexts hand Walk a visitor that appends to a list, and Visible joins the
 * lines. A visited object contributes its visible widgets first, then its buttons, progress bars
 * and inputs.
 */
#include "ui/dump.h"

#include <cstdio>
#include <functional>
#include <sstream>

#include "ui/button.h"
#include "ui/label.h"
#include "ui/progress_bar.h"
#include "ui/sprite.h"
#include "ui/text_input.h"
#include "ui/texture.h"

namespace ui {

namespace {
// Keeps two decimals: 0.996 becomes "1.00". A number too long for the buffer is cut at 31
// characters.
std::string Fixed(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Escapes line breaks so that a text with several lines stays on one dump line; backslashes pass
// unchanged.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out + "\"";
}

// Only objects without a parent start a walk; the others are reached through children(), so none
// is visited twice. An inactive object hides its whole subtree.
void Walk(const engine::Engine& engine, const std::function<void(const GameObject&)>& visit) {
    std::function<void(const GameObject&)> walk = [&](const GameObject& go) {
        if (!go.activeInHierarchy()) return;
        visit(go);
        for (auto* ch : go.children()) walk(*ch);
    };
    for (GameObject* go : engine.Objects())
        if (!go->parent()) walk(*go);
}
}  // namespace

std::vector<std::string> Dump::VisibleLines(const engine::Engine& engine) {
    std::vector<std::string> lines;
    Walk(engine, [&](const GameObject& go) {
        const std::string path = go.Path();
        for (auto* w : go.GetComponents<Widget>()) {
            if (!w->isVisible()) continue;
            std::string line = path + "  " + w->kind() + "  a=" + Fixed(w->CalculateFinalAlpha());
            // The first matching type adds its details; another kind of widget keeps just path,
            // kind and alpha.
            if (auto* l = dynamic_cast<Label*>(w)) {
                line += "  " + Quote(l->text());
            } else if (auto* s = dynamic_cast<Sprite*>(w)) {
                line += "  sprite=" + s->spriteName();
                if (s->IsGrayScale()) line += " gray";
                if (s->IsBright()) line += " bright";
            } else if (auto* t = dynamic_cast<Texture*>(w)) {
                line += "  texture=" + t->mainTexture;
                if (t->IsGrayScale()) line += " gray";
            } else if (auto* s2 = dynamic_cast<Sprite2D*>(w)) {
                line += "  sprite=" + s2->sprite2D;
            }
            lines.push_back(std::move(line));
        }
        // Buttons are listed in either state, while bars and inputs appear only when enabled.
        for (auto* b : go.GetComponents<Button>())
            lines.push_back(path + "  button  " + (b->isEnabled() ? "enabled" : "disabled"));
        for (auto* bar : go.GetComponents<ProgressBar>())
            if (bar->enabled())
                lines.push_back(path + "  " + bar->kind() + "  value=" + Fixed(bar->value()) +
                                " a=" + Fixed(bar->alpha()));
        for (auto* in : go.GetComponents<TextInput>())
            if (in->enabled())
                lines.push_back(path + "  input  " + Quote(in->value()) +
                                (in->isSelected() ? " selected" : ""));
    });
    return lines;
}

std::string Dump::Visible(const engine::Engine& engine) {
    std::ostringstream out;
    for (auto& l : VisibleLines(engine)) out << l << '\n';
    return out.str();
}

// Texts are returned raw, so unlike in VisibleLines a line break inside one stays.
std::vector<std::string> Dump::VisibleTexts(const engine::Engine& engine) {
    std::vector<std::string> texts;
    Walk(engine, [&](const GameObject& go) {
        for (auto* l : go.GetComponents<Label>())
            if (l->isVisible()) texts.push_back(l->text());
    });
    return texts;
}

}  // namespace ui
