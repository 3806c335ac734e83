#pragma once
// The terminal view: prints what the screen shows (the UI toolkit's visible
// widgets and the scene's sprites) whenever it changes, and runs the GUI passes.
// The first block of a scene lists every line; the blocks after it only the
// widgets whose line changed, and "PATH  kind  (gone)" for those no longer shown.
// A change beyond numbers (an object coming or going, a new text) prints at
// once, also when a label's text changes twice within one frame (the sample
// package downloads in one); a change of numbers only (a percentage, alpha, a
// bar's value) prints at most four times a second, and the last state merged
// that way is printed before the next change that prints at once, and at the end.
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace player {

class TerminalView : public engine::FrameService {
  public:
    TerminalView(engine::Engine& engine, bool print);
    ~TerminalView() override;
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;
    void OnFrame() override;
    // Prints a merged state not printed yet.
    void Flush();
    // The call of the game's entry point, on a line of its own.
    void HandOff(const std::string& call);
    // What the screen shows now, one line per visible thing.
    static std::vector<std::string> Lines(const engine::Engine& engine);
    // A line with each number as "#": the same while a percentage or value ticks.
    static std::string WithoutNumbers(const std::string& line);

  private:
    struct Screen {
        std::vector<std::string> lines;
        std::string scene;
        double time = 0;
    };
    void Consider(Screen now);
    void OnTextChanged(const std::string& path);
    void Print(const Screen& s);

    engine::Engine& engine_;
    bool print_;
    Screen shown_;
    std::vector<std::string> frame_lines_;  // the last frame's, with the texts changed since
    std::optional<Screen> pending_;
    double next_print_ = 0;
    bool printed_any_ = false;
};

}  // namespace player
