#pragma once
// Immediate-mode GUI stand-in: controls are drawn by calls made inside a GUI
// pass (labels, boxes, text fields, buttons), with named controls, keyboard
// focus and the event of the pass. There is no real drawing: the repaint pass
// records what was drawn, so the player can show it and tests can read it.
//
// GuiSystem is the host side: components add a drawer (their OnGUI), the
// player or a test queues input and runs one frame's passes. One pass runs per
// queued input event (Event::current() is that event), then a repaint pass.
// Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine.h"
#include "game_object.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

struct GUIStyle {
    GUIStyle() = default;
    explicit GUIStyle(std::string style_name, int font_size = 0)
        : name(std::move(style_name)), fontSize(font_size) {}
    std::string name;
    int fontSize = 0;  // 0: the skin's default size
};

struct GUISkin {
    GUIStyle box{"box"};
    GUIStyle label{"label"};
    GUIStyle button{"button"};
    // A skin may lack a text-field style.
    std::optional<GUIStyle> textField = GUIStyle{"textfield"};
};

enum class EventType { Repaint, MouseDown, KeyDown, Used };

struct GuiEvent {
    EventType type = EventType::Repaint;
    KeyCode keyCode{};
    std::string character;  // text typed with a key-down, UTF-8; may be empty
    Vector2 mousePosition;
    void Use() { type = EventType::Used; }
};

class Event {
  public:
    // The event of the running pass.
    static GuiEvent& current();
};

// The screen's size in pixels, as the device reports it.
class Screen {
  public:
    static int width();
    static int height();
};

// Calls valid inside a GUI pass.
class GUI {
  public:
    static GUISkin& skin();
    static void Label(const Rect& position, const std::string& text, const GUIStyle* style = nullptr);
    static void Box(const Rect& position, const std::string& text, const GUIStyle* style = nullptr);
    // Single-line text field: returns the text as edited by this pass's event
    // (typed characters and Backspace while the field has the focus; a click
    // inside it gives it the focus). Only named fields can take the focus.
    static std::string TextField(const Rect& position, const std::string& text,
                                 const GUIStyle* style = nullptr);
    // True in the pass of a click inside it.
    static bool Button(const Rect& position, const std::string& text, const GUIStyle* style = nullptr);
    // Names the next control drawn.
    static void SetNextControlName(const std::string& name);
    // Name of the control that has the keyboard focus; "" for none or an unnamed one.
    static std::string GetNameOfFocusedControl();
    static void FocusControl(const std::string& name);
};

// One control as the last repaint pass drew it.
struct GuiControl {
    enum class Kind { Label, Box, TextField, Button };
    Kind kind;
    Rect rect;
    std::string name;  // "" when unnamed
    std::string text;  // label or caption, or the field's content
    GUIStyle style;
};

class GuiSystem {
  public:
    using Drawer = std::function<void()>;
    // Returns an id for RemoveDrawer; drawers run in the order added.
    static int AddDrawer(Drawer drawer);
    static void RemoveDrawer(int id);

    // Queued input, consumed by the next RunFrame.
    static void Click(Vector2 at);
    // A click at the centre of the control named so in the last repaint (a
    // control without that name but with that text when none is named so).
    // False when there is no such control.
    static bool ClickControl(const std::string& name_or_text);
    static void PressKey(KeyCode key);
    static void TypeText(const std::string& text);

    // One frame's GUI passes.
    static void RunFrame();

    static const std::vector<GuiControl>& LastRepaint();
    static const GuiControl* FindControl(const std::string& name);
    // Drawers, input, focus and the skin back to their start (tests).
    static void Reset();
};

}  // namespace engine
