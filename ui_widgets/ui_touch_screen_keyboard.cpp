#include "ui_widgets/ui_touch_screen_keyboard.h"

namespace {
constexpr int kInputPassword = 2;
constexpr int kInputAutoCorrect = 1;
}  // namespace

void UITouchScreenKeyboard::Open(ui::TextInput* /*input*/, int inputType, const std::string& val,
                                 engine::TouchScreenKeyboardType kt, bool inputShouldBeHidden, bool multiLine,
                                 bool hideInput, const std::string& defaultText) {
    if (_keyboard) return;
    engine::TouchScreenKeyboard::set_hideInput(hideInput);
    if (inputType == kInputPassword) {
        _keyboard = engine::TouchScreenKeyboard::Open(val, kt, false, false, true);
    } else {
        bool autocorrect = inputType == kInputAutoCorrect && !inputShouldBeHidden;
        _keyboard =
            engine::TouchScreenKeyboard::Open(val, kt, autocorrect, multiLine, false, false, defaultText);
    }
}

void UITouchScreenKeyboard::Close() {
    if (!_keyboard) return;
    _keyboard->set_active(false);
    _keyboard.reset();
}

std::string UITouchScreenKeyboard::text() const {
    return _keyboard ? _keyboard->text() : std::string();
}

void UITouchScreenKeyboard::set_text(const std::string& t) {
    if (_keyboard) _keyboard->set_text(t);
}

bool UITouchScreenKeyboard::active() const {
    return _keyboard && _keyboard->active();
}

bool UITouchScreenKeyboard::done() const {
    return _keyboard && _keyboard->status() == engine::TouchScreenKeyboard::Status::Done;
}

bool UITouchScreenKeyboard::wasCanceled() const {
    return _keyboard && _keyboard->status() == engine::TouchScreenKeyboard::Status::Canceled;
}

void UITouchScreenKeyboard::InstallInTextInput() {
    ui::TextInput::keyboardFactory = [] { return std::make_unique<UITouchScreenKeyboard>(); };
}
