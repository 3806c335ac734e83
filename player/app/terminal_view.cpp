/*
 * Turns the visible sprites and widgets into text lines and prints what differs from the last
 * printed state. OnFrame runs the GUI passes, collects the lines and hands them to Consider, which
 * prints them, holds them in pending_ or drops them. A label's text change enters the same path in
 * mid-frame through OnTextChanged. shown_ is the state last printed and the base for the next
 * comparison, so it may only be replaced after Print has used it.
 */
#include "terminal_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <map>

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
        // A dot belongs to a number only when a digit follows, so "a=0.35" becomes "a=#" while the
        // full stop in "Done 3." stays.
        bool in_number = digit || (line[i] == '.' && i + 1 < line.size() &&
                                   std::isdigit(static_cast<unsigned char>(line[i + 1])));
        if (!in_number) {
            // A run of digits gives a single "#", so going from "9%" to "10%" leaves the result
            // the same.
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

// "PATH  kind": what a line is about, without its state.
std::string WidgetOf(const std::string& line) {
    auto first = line.find("  ");
    if (first == std::string::npos) return line;
    auto second = line.find("  ", first + 2);
    // With no second gap the npos count takes the rest of the line.
    return line.substr(0, second);
}

// The lines of now that a does not show, and a "(gone)" line per widget no longer shown.
// Widgets of the same name are matched in order.
std::vector<std::string> Changes(const std::vector<std::string>& before,
                                 const std::vector<std::string>& now) {
    std::map<std::string, std::vector<const std::string*>> old;
    for (const auto& l : before) old[WidgetOf(l)].push_back(&l);
    std::map<std::string, size_t> seen;
    std::vector<std::string> out;
    for (const auto& l : now) {
        const std::string w = WidgetOf(l);
        // Namesakes pair up by position: if the first of two goes, the survivor is compared with
        // the first one's old line and the second is reported as gone.
        size_t i = seen[w]++;
        auto it = old.find(w);
        if (it == old.end() || i >= it->second.size() || *it->second[i] != l) out.push_back(l);
    }
    for (const auto& [w, lines] : old)
        for (size_t i = seen[w]; i < lines.size(); ++i) out.push_back(w + "  (gone)");
    return out;
}

}  // namespace

std::string TerminalView::WithoutNumbers(const std::string& line) {
    return Fixed(line);
}

std::vector<std::string> TerminalView::Lines(const engine::Engine& engine) {
    std::vector<std::string> lines;
    // The scene's own sprites (the splash logos) are not UI widgets.
    for (engine::GameObject* go : engine.Objects()) {
        if (!go->activeInHierarchy()) continue;
        for (auto* r : go->GetComponents<engine::SpriteRenderer>()) {
            if (!r->enabled()) continue;
            char alpha[16];
            // The clamp bounds the text's length for the small buffer, and two decimals hide
            // smaller alpha steps.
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
    // The observer captures this, so it must not outlive the view.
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
    // Only this label's line is taken from the new list; other widgets may be half updated and
    // wait for the frame's end.
    auto now = Lines(engine_);
    auto fresh = std::find_if(now.begin(), now.end(), on_screen);
    if (fresh == now.end() || *fresh == *it) return;
    *it = *fresh;
    Consider({frame_lines_, engine_.ActiveSceneName(), engine_.UnscaledTime()});
}

void TerminalView::Consider(Screen now) {
    // A value that returned to what was last printed leaves nothing to tell, so the held state is
    // dropped too.
    if (now.lines == shown_.lines && now.scene == shown_.scene) {
        pending_.reset();
        return;
    }
    bool at_once = now.scene != shown_.scene || ShowsMore(shown_.lines, now.lines);
    if (!at_once && now.time < next_print_) {
        // Only the newest state is kept: after a print at t=1.00, changes at 1.10 and 1.20 are
        // merged, and the next frame from 1.25 on prints.
        pending_ = std::move(now);
        return;
    }
    // The held state goes out first and becomes shown_, so the block printed below lists only what
    // changed after it.
    if (at_once) Flush();
    pending_.reset();
    Print(now);
    shown_ = std::move(now);
    // The time is read from shown_ because now has been moved from.
    next_print_ = shown_.time + 0.25;
}

void TerminalView::Flush() {
    if (!pending_) return;
    Print(*pending_);
    shown_ = std::move(*pending_);
    pending_.reset();
}

void TerminalView::Print(const Screen& s) {
    const bool whole = !printed_any_ || s.scene != shown_.scene;
    const std::vector<std::string> lines = whole ? s.lines : Changes(shown_.lines, s.lines);
    // Lines that merely changed order across different widgets give no differences, hence no empty
    // block.
    if (!whole && lines.empty()) return;
    printed_any_ = true;
    std::cout << "---- " << (whole ? "screen" : "changed") << " (t=" << static_cast<int>(s.time * 1000)
              << " ms, scene " << s.scene << ")\n";
    for (const auto& l : lines) std::cout << l << '\n';
    std::cout << std::flush;
}

void TerminalView::HandOff(const std::string& call) {
    if (!print_) return;
    // Keeps the output in order: a held state precedes the call's line.
    Flush();
    std::cout << "---- hand-off (t=" << static_cast<int>(engine_.UnscaledTime() * 1000) << " ms) " << call
              << '\n'
              << std::flush;
}

}  // namespace player
