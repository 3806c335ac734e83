/*
 * Keeps one process-wide GUI state and runs the registered drawers against it, once per queued
 * input event and once more to repaint. Click, PressKey and TypeText only fill a queue; RunFrame
 * drains it, setting the current event that controls read while drawers call them. Text fields and
 * buttons answer input through their return values, and controls are recorded only in the repaint
 * pass. Name lookups and ClickControl search that record, so a frame must have run before a
 * control can be clicked by name.
 */
#include "gui.h"

#include <algorithm>
#include <deque>
#include <map>

namespace engine {
namespace {

struct GuiState {
    std::map<int, GuiSystem::Drawer> drawers;
    int next_id = 1;
    std::deque<GuiEvent> queued;
    GuiEvent current;
    bool in_pass = false;
    std::string next_name;
    std::string focused;           // the focused control's name
    bool focused_unnamed = false;  // the focus is on an unnamed control
    std::vector<GuiControl> drawing, last_repaint;
    GUISkin skin;
};

GuiState& G() {
    static GuiState g;
    return g;
}

// Hands over the pending name and clears it, so a name set once applies to a single control.
std::string TakeName() {
    return std::exchange(G().next_name, {});
}

// Input passes add nothing here; otherwise a control would be listed once per event as well as
// once for the repaint.
void Record(GuiControl::Kind kind, const Rect& r, std::string name, const std::string& text,
            const GUIStyle& s) {
    if (G().current.type == EventType::Repaint) G().drawing.push_back({kind, r, std::move(name), text, s});
}

// Removes the last code point of a UTF-8 text.
void PopCodePoint(std::string& s) {
    // Continuation bytes are dropped until a lead byte goes: for C3 A9 the loop removes A9, then
    // C3, and stops.
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

void RunPass(const GuiEvent& e) {
    GuiState& g = G();
    g.current = e;
    g.in_pass = true;
    // A drawer may add or remove drawers while it runs; iterating a copy keeps the loop valid, and
    // such changes take effect from the next pass.
    auto drawers = g.drawers;
    for (auto& [id, d] : drawers) {
        g.next_name.clear();
        Engine::Guard(d, "OnGUI");
    }
    g.in_pass = false;
}

}  // namespace

GuiEvent& Event::current() {
    return G().current;
}

int Screen::width() {
    return Engine::HasCurrent() ? Engine::Current().Device().screen_width : 0;
}

int Screen::height() {
    return Engine::HasCurrent() ? Engine::Current().Device().screen_height : 0;
}

GUISkin& GUI::skin() {
    return G().skin;
}

void GUI::Label(const Rect& position, const std::string& text, const GUIStyle* style) {
    Record(GuiControl::Kind::Label, position, TakeName(), text, style ? *style : skin().label);
}

void GUI::Box(const Rect& position, const std::string& text, const GUIStyle* style) {
    Record(GuiControl::Kind::Box, position, TakeName(), text, style ? *style : skin().box);
}

// The field stores no text: the caller must keep the returned string and pass it in on the next
// pass, or the edit is lost.
std::string GUI::TextField(const Rect& position, const std::string& text, const GUIStyle* style) {
    GuiState& g = G();
    std::string name = TakeName();
    std::string out = text;
    GuiEvent& e = g.current;
    if (e.type == EventType::MouseDown && position.Contains(e.mousePosition)) {
        g.focused = name;
        g.focused_unnamed = name.empty();
        // A used event no longer matches MouseDown, so where two clickable controls overlap, the
        // one drawn first takes the click.
        e.Use();
    }
    bool has_focus = !name.empty() ? (!g.focused_unnamed && g.focused == name) : false;
    if (has_focus && e.type == EventType::KeyDown) {
        if (e.keyCode == KeyCode::Backspace && e.character.empty()) {
            PopCodePoint(out);
            e.Use();
        } else if (!e.character.empty()) {
            out += e.character;
            e.Use();
        }
    }
    Record(GuiControl::Kind::TextField, position, std::move(name), out,
           style ? *style : skin().textField.value_or(GUIStyle{"textfield"}));
    return out;
}

bool GUI::Button(const Rect& position, const std::string& text, const GUIStyle* style) {
    GuiEvent& e = G().current;
    bool pressed = false;
    if (e.type == EventType::MouseDown && position.Contains(e.mousePosition)) {
        pressed = true;
        e.Use();
    }
    Record(GuiControl::Kind::Button, position, TakeName(), text, style ? *style : skin().button);
    return pressed;
}

void GUI::SetNextControlName(const std::string& name) {
    G().next_name = name;
}

std::string GUI::GetNameOfFocusedControl() {
    return G().focused_unnamed ? std::string() : G().focused;
}

void GUI::FocusControl(const std::string& name) {
    G().focused = name;
    G().focused_unnamed = false;
}

int GuiSystem::AddDrawer(Drawer drawer) {
    int id = G().next_id++;
    G().drawers.emplace(id, std::move(drawer));
    return id;
}

void GuiSystem::RemoveDrawer(int id) {
    G().drawers.erase(id);
}

void GuiSystem::Click(Vector2 at) {
    GuiEvent e;
    e.type = EventType::MouseDown;
    e.mousePosition = at;
    G().queued.push_back(e);
}

bool GuiSystem::ClickControl(const std::string& name_or_text) {
    const GuiControl* c = FindControl(name_or_text);
    if (!c) {
        for (auto& d : G().last_repaint)
            if (d.text == name_or_text) {
                c = &d;
                break;
            }
    }
    if (!c) return false;
    Click({c->rect.x + c->rect.width / 2, c->rect.y + c->rect.height / 2});
    return true;
}

void GuiSystem::PressKey(KeyCode key) {
    GuiEvent e;
    e.type = EventType::KeyDown;
    e.keyCode = key;
    G().queued.push_back(e);
}

void GuiSystem::TypeText(const std::string& text) {
    // One key-down per code point, as a keyboard delivers them.
    size_t i = 0;
    while (i < text.size()) {
        size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        GuiEvent e;
        e.type = EventType::KeyDown;
        e.character = text.substr(i, n);
        G().queued.push_back(e);
        i += n;
    }
}

void GuiSystem::RunFrame() {
    GuiState& g = G();
    // A call from inside a drawer would otherwise start nested passes and overwrite the current
    // event.
    if (g.in_pass) return;
    // The queue is taken first, so input queued by a drawer during these passes waits for the next
    // frame.
    auto queued = std::move(g.queued);
    g.queued.clear();
    for (auto& e : queued) RunPass(e);
    g.drawing.clear();
    RunPass(GuiEvent{});
    g.last_repaint = std::move(g.drawing);
    g.drawing.clear();
}

const std::vector<GuiControl>& GuiSystem::LastRepaint() {
    return G().last_repaint;
}

// The pointer refers into the last repaint and is good only until the next RunFrame or Reset
// replaces that list.
const GuiControl* GuiSystem::FindControl(const std::string& name) {
    if (name.empty()) return nullptr;
    for (auto& c : G().last_repaint)
        if (c.name == name) return &c;
    return nullptr;
}

void GuiSystem::Reset() {
    G() = GuiState{};
}

}  // namespace engine
