/*
 * Plays the user's part: scripted commands, lines typed at a terminal and the automatic yes all
 * end in key presses or button clicks in the engine. OnFrame is the entry point for each frame; it
 * runs the due script commands first, then typed lines, and looks for an open question last.
 * Commands from the script and the terminal share Execute, which reports whether there was
 * anything to act on.
 */
#include "terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "launcher/ready.h"
#include "ui/events.h"
#include "ui/label.h"

namespace player {
namespace {

constexpr const char* kTipYes = "UI Root/Tip/btnTipYES";
constexpr const char* kTipNo = "UI Root/Tip/btnTipNO";
constexpr const char* kTipConfirm = "UI Root/Tip/btnTipConfirm";
constexpr const char* kMaintainYes = "UI Root/Maintain/btnMaintainsYES";
constexpr const char* kLoginBoxYes = "UI Root/LoginBox/btnLoginBoxYES";

std::string Trim(std::string s) {
    auto not_space = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
    s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
    return s;
}

// Splits at the first slash: "UI Root/Tip/btnTipYES" looks up "UI Root" in the engine and then
// "Tip/btnTipYES" below it. The result can be null, so callers test it.
engine::GameObject* FindPath(engine::Engine& engine, const std::string& path) {
    auto slash = path.find('/');
    engine::GameObject* root = engine.Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->FindChild(path.substr(slash + 1));
}

}  // namespace

// Standard input is read only when it is a terminal; a pipe or a redirected file is left alone
// even if read_stdin is true.
TerminalInput::TerminalInput(engine::Engine& engine, std::vector<TimedCommand> script, bool read_stdin,
                             bool auto_yes)
    : engine_(engine),
      script_(std::move(script)),
      read_stdin_(read_stdin && isatty(STDIN_FILENO)),
      auto_yes_(auto_yes) {}

bool TerminalInput::ClickIfVisible(const std::string& path) {
    engine::GameObject* go = FindPath(engine_, path);
    if (!go || !go->activeInHierarchy()) return false;
    ui::EventSystem::Click(*go);
    return true;
}

// The launcher's own quit question is the player's to answer, never --yes's.
bool TerminalInput::IsQuitQuestion() const {
    auto* tip = FindPath(engine_, "UI Root/Tip/lblTip");
    auto* holder = engine_.Find("ready");
    if (!tip || !holder) return false;
    auto* label = tip->GetComponent<ui::Label>();
    auto* launcher = holder->GetComponent<ready>();
    // The question is recognised by its text, compared with what the launcher itself returns for
    // "QuitGame", so the test does not depend on the language.
    return label && launcher && label->text() == launcher->GetStringByKey("QuitGame");
}

bool TerminalInput::TwoButtonQuestionUp() const {
    auto* yes = FindPath(engine_, kTipYes);
    return yes && yes->activeInHierarchy();
}

bool TerminalInput::Execute(const std::string& raw) {
    std::string command = Trim(raw);
    if (command == "esc" || command == "back") {
        engine_.PressKey(engine::KeyCode::Escape);
        return true;
    }
    // The || chain stops at the first visible button, so one command presses at most one. "ok"
    // leaves out kTipYes and so does not answer a two-button question.
    if (command == "yes")
        return ClickIfVisible(kTipYes) || ClickIfVisible(kTipConfirm) || ClickIfVisible(kMaintainYes) ||
               ClickIfVisible(kLoginBoxYes);
    if (command == "no") return ClickIfVisible(kTipNo);
    if (command == "ok")
        return ClickIfVisible(kTipConfirm) || ClickIfVisible(kMaintainYes) || ClickIfVisible(kLoginBoxYes);
    if (command.rfind("click ", 0) == 0) return ClickIfVisible(Trim(command.substr(6)));
    if (command == "quit") {
        engine_.Quit();
        return true;
    }
    // Typed lines are not checked by KnownCommand, so unknown words end up here.
    return false;
}

void TerminalInput::PollStdin() {
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    // The zero timeout makes poll return at once, so a frame does not wait for typing.
    while (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) {
        char buf[256];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            read_stdin_ = false;
            return;
        }
        pending_.append(buf, static_cast<size_t>(n));
    }
    // Only complete lines run; the rest stays in pending_. If "ye" arrives now and "s" with Enter
    // later, "yes" runs then.
    for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        if (Trim(line).empty()) continue;
        if (!Execute(line)) std::cout << "(nothing to do for \"" << Trim(line) << "\")\n" << std::flush;
    }
}

void TerminalInput::OnFrame() {
    while (next_ < script_.size() && engine_.UnscaledTime() >= script_[next_].at_seconds) {
        const auto& c = script_[next_++];
        bool done = Execute(c.command);
        engine::Debug::Log("Player input \"" + c.command + "\"" + (done ? "" : " (nothing to act on)"));
    }
    if (read_stdin_) PollStdin();
    bool question = TwoButtonQuestionUp();
    // question_announced_ limits the answer or the hint to once while a question stays up; it is
    // cleared below when the question has gone. With --yes, the quit question falls through to the
    // hint.
    if (question && !question_announced_) {
        question_announced_ = true;
        if (auto_yes_ && !IsQuitQuestion()) {
            engine::Debug::Log("Player input \"yes\" (--yes)");
            ClickIfVisible(kTipYes);
        } else if (read_stdin_) {
            std::cout << "(a question is up: type yes or no, then Enter)\n" << std::flush;
        }
    }
    if (!question) question_announced_ = false;
}

}  // namespace player
