#pragma once
// Automatic layout for the immediate-mode GUI stand-in: groups that stack
// their controls vertically or horizontally, fixed spaces and labels placed
// one after the other. Calls valid inside a GUI pass; groups must be closed in
// the pass that opened them. A group opened outside any other starts at the
// screen's top-left corner.
#include <string>

#include "gui.h"

namespace engine {

class GUILayout {
  public:
    static void BeginHorizontal();
    static void EndHorizontal();
    static void BeginVertical();
    static void EndVertical();
    // Empty room of so many pixels along the group's direction.
    static void Space(float pixels);
    // A label sized to its text (a fixed advance per code point, one line high).
    static void Label(const std::string& text, const GUIStyle* style = nullptr);

    static constexpr float kLineHeight = 21;
    static constexpr float kCharWidth = 7;
};

}  // namespace engine
