#pragma once
// Text input: a label that the player types into.
//
// On a touch platform a selected input uses the soft keyboard, but never the
// platform keyboard directly: it goes through a keyboard wrapper that the
// program supplies (keyboardFactory). All inputs share one wrapper slot and
// one waiting-for-the-keyboard flag. Elsewhere (and in tests) text arrives
// through Insert and Backspace. An input with a save key loads its value at
// start and saves it when it is submitted or deselected; an empty value
// removes the key.
#include <functional>
#include <memory>
#include <string>

#include "engine/touch_screen_keyboard.h"
#include "ui/base.h"
#include "ui/events.h"

namespace ui {

class Label;
class TextInput;

// The wrapper between text inputs and the platform's soft keyboard.
class SoftKeyboard {
  public:
    virtual ~SoftKeyboard() = default;
    virtual void Open(TextInput* input, int inputType, const std::string& val,
                      engine::TouchScreenKeyboardType kt, bool inputShouldBeHidden, bool multiLine,
                      bool hideInput, const std::string& defaultText) = 0;
    virtual void Close() = 0;
    virtual std::string text() const = 0;
    virtual void set_text(const std::string& t) = 0;
    virtual bool active() const = 0;
    virtual bool done() const = 0;
    virtual bool wasCanceled() const = 0;
};

class TextInput : public engine::Component, public PointerHandler {
  public:
    enum class InputType { Standard = 0, AutoCorrect = 1, Password = 2 };

    Ref<Label> label;
    InputType inputType = InputType::Standard;
    engine::TouchScreenKeyboardType keyboardType = engine::TouchScreenKeyboardType::Default;
    // The platform's own text field above the keyboard is hidden.
    bool hideInput = false;
    int characterLimit = 0;  // 0: no limit
    // Preference key of the value; empty: not saved.
    std::string savedAs;
    // Shown while the value is empty.
    std::string defaultText;
    HandlerList onSubmit;
    HandlerList onChange;
    static TextInput* current;  // the input whose handlers run

    const std::string& value() const { return value_; }
    void set_value(const std::string& v);

    bool isSelected() const;
    void set_isSelected(bool on);
    static TextInput* selection();

    // Typing (desktop and tests).
    void Insert(const std::string& text);
    void Backspace();
    // Runs the submit handlers and saves the value.
    void Submit();
    // Writes the value under the save key (an empty value removes the key).
    void SaveValue();
    void LoadValue();

    // Makes the keyboard wrapper for each opening; empty: no soft keyboard.
    using KeyboardFactory = std::function<std::unique_ptr<SoftKeyboard>()>;
    static KeyboardFactory keyboardFactory;
    // The slot shared by all inputs, and its waiting flag.
    static SoftKeyboard* keyboard();
    static bool waitingForKeyboard();

    void OnSelect(bool selected) override { set_isSelected(selected); }
    void OnClick() override {}

  protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;
    std::shared_ptr<Component> Clone() const override;

  private:
    void UpdateLabel();
    void CloseKeyboard();
    bool TouchPlatform() const;
    static std::unique_ptr<SoftKeyboard>& Slot();
    static bool& Waiting();
    std::string value_;
    bool loaded_ = false;
};

}  // namespace ui
