/*
 * Keeps the opened keyboards and the hide switch in one process-wide state, which Open appends to
 * and the other static calls read or reset.
 */
#include "touch_screen_keyboard.h"

namespace engine {
namespace {

struct KeyboardStandIn {
    bool hide_input = false;
    std::vector<std::shared_ptr<TouchScreenKeyboard>> opened;
};

KeyboardStandIn& State() {
    static KeyboardStandIn s;
    return s;
}

}  // namespace

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::Open(const std::string& text,
                                                               TouchScreenKeyboardType type,
                                                               bool autocorrection, bool multiline,
                                                               bool secure, bool alert,
                                                               const std::string& placeholder) {
    auto& s = State();
    // Only the newest one is looked at, and only if active: a Done or Canceled set earlier is
    // kept.
    if (!s.opened.empty() && s.opened.back()->active()) s.opened.back()->set_status(Status::LostFocus);
    // Copies the switch as it is now; a later set_hideInput does not alter this request.
    Request r{text, type, autocorrection, multiline, secure, alert, placeholder, s.hide_input};
    auto kb = std::make_shared<TouchScreenKeyboard>(std::move(r));
    s.opened.push_back(kb);
    return kb;
}

bool TouchScreenKeyboard::hideInput() {
    return State().hide_input;
}

void TouchScreenKeyboard::set_hideInput(bool on) {
    State().hide_input = on;
}

std::vector<std::shared_ptr<TouchScreenKeyboard>> TouchScreenKeyboard::Opened() {
    return State().opened;
}

std::shared_ptr<TouchScreenKeyboard> TouchScreenKeyboard::Last() {
    auto& s = State();
    return s.opened.empty() ? nullptr : s.opened.back();
}

void TouchScreenKeyboard::ResetStandIn() {
    // Shared pointers held by callers stay valid; only the list and the switch start over.
    State() = KeyboardStandIn{};
}

void TouchScreenKeyboard::set_active(bool on) {
    active_ = on;
    // Hiding keeps the status; showing again replaces even Done or Canceled with Visible.
    if (on) status_ = Status::Visible;
}

void TouchScreenKeyboard::set_status(Status s) {
    status_ = s;
    active_ = s == Status::Visible;
}

}  // namespace engine
