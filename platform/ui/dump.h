#pragma once
// A text view of what the UI shows: one line per visible widget (path, kind,
// alpha, its text or image) and per usable button, in scene order. The
// player's terminal view prints it; tests compare it.
//
//   Launcher/Tip/lblTip  label  a=1.00  "Network error"
//   Launcher/Tip/btnTipConfirm  button  enabled
#include <string>
#include <vector>

#include "engine/engine.h"

namespace ui {

class Dump {
  public:
    static std::vector<std::string> VisibleLines(const engine::Engine& engine);
    static std::string Visible(const engine::Engine& engine);
    // The texts of the visible labels, in scene order.
    static std::vector<std::string> VisibleTexts(const engine::Engine& engine);
};

}  // namespace ui
