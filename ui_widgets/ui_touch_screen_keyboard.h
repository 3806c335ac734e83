#pragma once
// The wrapper between the toolkit's text input and the platform's soft
// keyboard. The text input never opens the platform keyboard itself; it makes
// one wrapper per opening (through TextInput::keyboardFactory) and polls it.
// Password fields always get a single-line, masked keyboard without
// autocorrection. Main thread only.
#include <memory>
#include <string>

#include "engine/touch_screen_keyboard.h"
#include "ui/text_input.h"

class UITouchScreenKeyboard : public ui::SoftKeyboard {
  public:
    UITouchScreenKeyboard() = default;

    // inputType: standard 0, auto-correct 1, password 2. Does nothing once a
    // keyboard is open: one wrapper opens at most one keyboard.
    void Open(ui::TextInput* input, int inputType, const std::string& val, engine::TouchScreenKeyboardType kt,
              bool inputShouldBeHidden, bool multiLine, bool hideInput,
              const std::string& defaultText) override;
    // Hides the keyboard and forgets it; nothing when none is open.
    void Close() override;

    // Without an open keyboard: "" and false.
    std::string text() const override;
    void set_text(const std::string& t) override;
    bool active() const override;
    bool done() const override;
    bool wasCanceled() const override;

    // Makes the toolkit's text inputs open their keyboards through this wrapper.
    static void InstallInTextInput();

  private:
    std::shared_ptr<engine::TouchScreenKeyboard> _keyboard;
};

// Not used by anything; kept for the game code that names it.
class WebNativeDialog {
  public:
    WebNativeDialog() = default;
};
