#include "terminal_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

#include "engine/gui.h"
#include "engine/sprite_renderer.h"
#include "ui/dump.h"
#include "ui/label.h"

namespace player {
namespace {

// A line without its numbers: the same for a line whose percentage, alpha or
// value ticks.
std::string Fixed(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(line[i]));
        bool in_number = digit || (line[i] == '.' && i + 1 < line.size() &&
                                   std::isdigit(static_cast<unsigned char>(line[i + 1])));
        if (!in_number) {
            out.push_back(line[i]);
        } else if (out.empty() || out.back() != '#') {
            out.push_back('#');
        }
    }
    return out;
}

// Whether b shows something a does not, beyond numbers that tick.
bool ShowsMore(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fixed(a[i]) != Fixed(b[i])) return true;
    return false;
}

}  // namespace

std::vector<std::string> TerminalView::Lines(const engine::Engine& engine) {
    std::vector<std::string> lines;
    // The scene's own sprites (the splash logos) are not UI widgets.
    for (engine::GameObject* go : engine.Objects()) {
        if (!go->activeInHierarchy()) continue;
        for (auto* r : go->GetComponents<engine::SpriteRenderer>()) {
            if (!r->enabled()) continue;
            char alpha[16];
            std::snprintf(alpha, sizeof alpha, "%.2f", std::clamp(r->color.a, 0.0f, 1.0f));
            lines.push_back(go->Path() + "  renderer  a=" + alpha + "  sprite=" + r->sprite);
        }
    }
    for (auto& l : ui::Dump::VisibleLines(engine)) lines.push_back(std::move(l));
    return lines;
}

TerminalView::TerminalView(engine::Engine& engine, bool print) : engine_(engine), print_(print) {
    if (print_)
        ui::Label::textObserver = [this](const ui::Label& label) {
            OnTextChanged(label.gameObject().Path());
        };
}

TerminalView::~TerminalView() {
    if (print_) ui::Label::textObserver = nullptr;
}

void TerminalView::OnFrame() {
    engine::GuiSystem::RunFrame();
    if (!print_) return;
    frame_lines_ = Lines(engine_);
    Consider({frame_lines_, engine_.ActiveSceneName(), engine_.UnscaledTime()});
}

// Only a label already on the screen: one being built is shown at the frame's end.
void TerminalView::OnTextChanged(const std::string& path) {
    const std::string prefix = path + "  label  ";
    auto on_screen = [&](const std::string& l) { return l.rfind(prefix, 0) == 0; };
    auto it = std::find_if(frame_lines_.begin(), frame_lines_.end(), on_screen);
    if (it == frame_lines_.end()) return;
    auto now = Lines(engine_);
    auto fresh = std::find_if(now.begin(), now.end(), on_screen);
    if (fresh == now.end() || *fresh == *it) return;
    *it = *fresh;
    Consider({frame_lines_, engine_.ActiveSceneName(), engine_.UnscaledTime()});
}

void TerminalView::Consider(Screen now) {
    if (now.lines == shown_.lines && now.scene == shown_.scene) {
        pending_.reset();
        return;
    }
    bool at_once = now.scene != shown_.scene || ShowsMore(shown_.lines, now.lines);
    if (!at_once && now.time < next_print_) {
        pending_ = std::move(now);
        return;
    }
    if (at_once) Flush();
    pending_.reset();
    Print(now);
    shown_ = std::move(now);
    next_print_ = shown_.time + 0.25;
}

void TerminalView::Flush() {
    if (!pending_) return;
    Print(*pending_);
    shown_ = std::move(*pending_);
    pending_.reset();
}

void TerminalView::Print(const Screen& s) {
    std::cout << "---- screen (t=" << static_cast<int>(s.time * 1000) << " ms, scene " << s.scene << ")\n";
    for (const auto& l : s.lines) std::cout << l << '\n';
    std::cout << std::flush;
}

}  // namespace player
