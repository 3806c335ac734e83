#pragma once
// What the player at the terminal can do: commands typed on stdin (when it is a
// terminal) or given as a timed script, and an automatic "Yes" for questions.
//
//   esc | back      the back key
//   yes             the two-button tip's first button, else the one-button tip's,
//                   the maintenance window's or the login notice's button
//   no              the two-button tip's second button
//   ok              the one-button tip's button, else the maintenance window's
//                   or the login notice's button
//   click PATH      any button by its object path ("UI Root/Tip/btnTipYES")
//   quit            quit the app
#include <string>
#include <vector>

#include "engine/engine.h"
#include "player_options.h"

namespace player {

class TerminalInput : public engine::FrameService {
  public:
    TerminalInput(engine::Engine& engine, std::vector<TimedCommand> script, bool read_stdin, bool auto_yes);
    void OnFrame() override;
    // Runs one command now; false when it was not understood or had nothing to act on.
    bool Execute(const std::string& command);
    bool ScriptDone() const { return next_ >= script_.size(); }
    // Whether commands may still be typed on stdin (a terminal that is still open).
    bool ReadsStdin() const { return read_stdin_; }

  private:
    bool ClickIfVisible(const std::string& path);
    bool TwoButtonQuestionUp() const;
    bool IsQuitQuestion() const;
    void PollStdin();

    engine::Engine& engine_;
    std::vector<TimedCommand> script_;
    size_t next_ = 0;
    bool read_stdin_;
    bool auto_yes_;
    std::string pending_;
    bool question_announced_ = false;
};

}  // namespace player
