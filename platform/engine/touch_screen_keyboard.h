#pragma once
// The platform's soft keyboard, stood in for on the desktop. Open records what
// was asked for; a test or the player's script then types (set_text) and ends
// the input (set_status). Main thread only; one keyboard is shown at a time.
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The platform's layouts, in the platform's order from 0.
enum class TouchScreenKeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
};

class TouchScreenKeyboard {
  public:
    enum class Status { Visible, Done, Canceled, LostFocus };

    // What Open was asked for.
    struct Request {
        std::string text;
        TouchScreenKeyboardType type = TouchScreenKeyboardType::Default;
        bool autocorrection = true;
        bool multiline = false;
        bool secure = false;
        bool alert = false;
        std::string placeholder;
        bool hide_input = false;  // the process-wide switch at the time of opening
    };

    // Shows a keyboard; one shown before loses its focus.
    static std::shared_ptr<TouchScreenKeyboard> Open(
        const std::string& text, TouchScreenKeyboardType type = TouchScreenKeyboardType::Default,
        bool autocorrection = true, bool multiline = false, bool secure = false, bool alert = false,
        const std::string& placeholder = "");

    // Process-wide: the platform hides its own text field above the keyboard.
    static bool hideInput();
    static void set_hideInput(bool on);

    // Stand-in bookkeeping for tests and the player: every keyboard opened, oldest first.
    static std::vector<std::shared_ptr<TouchScreenKeyboard>> Opened();
    static std::shared_ptr<TouchScreenKeyboard> Last();  // nullptr before the first Open
    static void ResetStandIn();                          // forgets the keyboards, switch off

    const Request& request() const { return request_; }
    const std::string& text() const { return text_; }
    void set_text(std::string t) { text_ = std::move(t); }
    bool active() const { return active_; }
    // Hides (false) or shows again (true) this keyboard.
    void set_active(bool on);
    Status status() const { return status_; }
    // Done, Canceled and LostFocus also hide the keyboard.
    void set_status(Status s);

    explicit TouchScreenKeyboard(Request r) : request_(std::move(r)), text_(request_.text) {}

  private:
    Request request_;
    std::string text_;
    bool active_ = true;
    Status status_ = Status::Visible;
};

}  // namespace engine
