/*
 * Turns nested groups into screen positions with a stack of open groups, each holding its corner
 * and the room used so far. Labels and closed groups both claim room through Place, which advances
 * the innermost group. Each Begin needs its End, since the stack outlives the pass.
 */
#include "gui_layout.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

struct Group {
    bool horizontal;
    float x, y;                // top-left corner
    float used = 0, span = 0;  // along and across the group's direction
};

std::vector<Group>& Stack() {
    static std::vector<Group> s;
    return s;
}

// Room for a control of w x h in the innermost group; its top-left corner.
Vector2 Place(float w, float h) {
    auto& s = Stack();
    if (s.empty()) return {0, 0};
    Group& g = s.back();
    Vector2 at = g.horizontal ? Vector2{g.x + g.used, g.y} : Vector2{g.x, g.y + g.used};
    // In a vertical group at y 0, two labels 21 high land at y 0 and 21, leaving used at 42.
    g.used += g.horizontal ? w : h;
    g.span = std::max(g.span, g.horizontal ? h : w);
    return at;
}

// The new group starts at its parent's next free spot but claims nothing yet, because its size is
// known only at End.
void Begin(bool horizontal) {
    auto& s = Stack();
    Vector2 at{0, 0};
    if (!s.empty()) {
        const Group& p = s.back();
        at = p.horizontal ? Vector2{p.x + p.used, p.y} : Vector2{p.x, p.y + p.used};
    }
    s.push_back({horizontal, at.x, at.y});
}

void End() {
    auto& s = Stack();
    if (s.empty()) return;
    Group g = s.back();
    // Popping comes first so that Place charges the finished size to the parent, not to the group
    // itself.
    s.pop_back();
    float w = g.horizontal ? g.used : g.span;
    float h = g.horizontal ? g.span : g.used;
    Place(w, h);
}

size_t CodePoints(const std::string& t) {
    size_t n = 0;
    for (unsigned char c : t)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

void GUILayout::BeginHorizontal() {
    Begin(true);
}
void GUILayout::EndHorizontal() {
    End();
}
void GUILayout::BeginVertical() {
    Begin(false);
}
void GUILayout::EndVertical() {
    End();
}

void GUILayout::Space(float pixels) {
    auto& s = Stack();
    if (s.empty()) return;
    s.back().used += pixels;
}

void GUILayout::Label(const std::string& text, const GUIStyle* style) {
    float w = kCharWidth * static_cast<float>(CodePoints(text));
    Vector2 at = Place(w, kLineHeight);
    GUI::Label(Rect{at.x, at.y, w, kLineHeight}, text, style);
}

}  // namespace engine
