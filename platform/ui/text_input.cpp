/*
 * Holds the text a player types and keeps the label, the stored preference and the soft keyboard
 * in step with it. Edits go through set_value, which limits the text, shows it and runs the change
 * handlers. At most one input is selected, and on a touch platform its Update opens the shared
 * keyboard, waits until it is active, then polls its text each frame. When the keyboard is done or
 * gone, the input submits unless canceled and is deselected, which also saves the value.
 */
#include "ui/text_input.h"

#include "engine/engine.h"
#include "ui/label.h"
#include "ui/preferences.h"

namespace ui {

TextInput* TextInput::current = nullptr;
TextInput::KeyboardFactory TextInput::keyboardFactory;

namespace {
Ref<TextInput>& Selection() {
    static Ref<TextInput> r;
    return r;
}

// The first `limit` code points of a UTF-8 text.
std::string Limit(const std::string& s, int limit) {
    if (limit <= 0) return s;
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a code point, so only the others are counted and the
        // cut never splits a character. With limit 2, "aéb" (4 bytes) is cut at index 3, which
        // leaves "aé".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == static_cast<size_t>(limit)) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}
}  // namespace

std::unique_ptr<SoftKeyboard>& TextInput::Slot() {
    static std::unique_ptr<SoftKeyboard> slot;
    return slot;
}

bool& TextInput::Waiting() {
    static bool waiting = false;
    return waiting;
}

SoftKeyboard* TextInput::keyboard() {
    return Slot().get();
}

bool TextInput::waitingForKeyboard() {
    return Waiting();
}

TextInput* TextInput::selection() {
    return Selection().get();
}

bool TextInput::isSelected() const {
    return Selection().get() == this;
}

void TextInput::set_value(const std::string& v) {
    std::string nv = Limit(v, characterLimit);
    // Compared after limiting, so typing past the limit runs no change handlers.
    if (nv == value_) return;
    value_ = nv;
    UpdateLabel();
    // Sends the limited text back to the open keyboard. With hideInput the keyboard holds only the
    // marker, which must not be overwritten by the value.
    if (isSelected() && Slot() && !Waiting() && !hideInput) Slot()->set_text(value_);
    // Handlers may set another input's value, so the outer input is put back afterwards, also when
    // a handler throws.
    TextInput* previous = current;
    current = this;
    try {
        onChange.Execute();
    } catch (...) {
        current = previous;
        throw;
    }
    current = previous;
}

void TextInput::set_isSelected(bool on) {
    if (on) {
        if (isSelected()) return;
        TextInput* old = Selection().get();
        // The old input must let go first: this closes the shared keyboard and saves its value
        // before the selection moves.
        if (old) old->set_isSelected(false);
        Selection() = this;
        UpdateLabel();
        return;
    }
    if (!isSelected()) return;
    // Cleared before UpdateLabel, which shows the default text only for an empty input that is not
    // selected.
    Selection().reset();
    CloseKeyboard();
    SaveValue();
    UpdateLabel();
}

void TextInput::Insert(const std::string& text) {
    set_value(value_ + text);
}

void TextInput::Backspace() {
    if (value_.empty()) return;
    // Steps back over continuation bytes to remove a whole code point, such as both bytes of "é".
    size_t i = value_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(value_[i]) & 0xC0) == 0x80) --i;
    set_value(value_.substr(0, i));
}

void TextInput::Submit() {
    TextInput* previous = current;
    current = this;
    try {
        onSubmit.Execute();
    } catch (...) {
        current = previous;
        throw;
    }
    current = previous;
    // Saving comes after the handlers, so a value they change is the one stored.
    SaveValue();
}

void TextInput::SaveValue() {
    if (savedAs.empty()) return;
    if (value_.empty())
        Preferences::Store().DeleteKey(savedAs);
    else
        Preferences::Store().SetString(savedAs, value_);
}

void TextInput::LoadValue() {
    if (savedAs.empty() || !Preferences::Store().HasKey(savedAs)) return;
    // Goes through set_value, so a stored text is limited too and a change runs the handlers.
    set_value(Preferences::Store().GetString(savedAs, value_));
}

void TextInput::UpdateLabel() {
    Label* l = label.get();
    if (!l) return;
    if (value_.empty() && !isSelected()) {
        l->set_text(defaultText);
    } else if (inputType == InputType::Password) {
        // One star per code point, not per byte.
        l->set_text(std::string(CountCodePoints(value_), '*'));
    } else {
        l->set_text(value_);
    }
}

bool TextInput::TouchPlatform() const {
    const auto& d = gameObject().engine().Device();
    return d.touch_supported && d.is_mobile_platform;
}

void TextInput::CloseKeyboard() {
    if (Slot()) {
        Slot()->Close();
        Slot().reset();
    }
    Waiting() = false;
}

void TextInput::Start() {
    if (!loaded_) {
        loaded_ = true;
        LoadValue();
    }
    UpdateLabel();
}

void TextInput::Update() {
    if (!isSelected() || !TouchPlatform() || !keyboardFactory) return;
    auto& slot = Slot();
    if (!slot) {
        slot = keyboardFactory();
        // Without a wrapper the slot stays empty, and the next frame asks the factory again.
        if (!slot) return;
        Waiting() = true;
        bool hidden = hideInput;
        Label* l = label.get();
        // A label at least two font sizes high counts as multi-line, for example height 40 at font
        // size 20.
        bool multiLine =
            l && !hideInput &&
            (l->overflowMethod == Label::Overflow::ResizeHeight || l->height() >= 2 * l->fontSize);
        slot->Open(this, static_cast<int>(inputType), hidden ? "|" : value_, keyboardType, hidden, multiLine,
                   hidden, defaultText);
        return;
    }
    if (Waiting()) {
        // A keyboard still opening is not active yet, and going on would treat it as closed.
        if (!slot->active()) return;
        Waiting() = false;
    }
    bool done = slot->done();
    bool active = slot->active();
    if (active && !done) {
        std::string t = slot->text();
        if (hideInput) {
            // The keyboard holds the marker "|": more is typed text, less a deletion.
            if (t != "|") {
                // "|a" inserts "a", an empty text deletes one character, and a text without the
                // marker is inserted whole.
                if (t.empty())
                    Backspace();
                else
                    Insert(t[0] == '|' ? t.substr(1) : t);
                // The change handlers may have deselected this input and emptied the slot, hence
                // the check here and again below.
                if (Slot()) Slot()->set_text("|");
            }
        } else if (t != value_) {
            set_value(t);
        }
    }
    if (!Slot()) return;
    if (done || !active) {
        // Asked before CloseKeyboard destroys the wrapper.
        bool canceled = Slot()->wasCanceled();
        if (!canceled) Submit();
        CloseKeyboard();
        set_isSelected(false);
    }
}

void TextInput::OnDisable() {
    if (isSelected()) set_isSelected(false);
}

std::shared_ptr<engine::Component> TextInput::Clone() const {
    auto c = std::make_shared<TextInput>(*this);
    // The copy loads its own saved value when it starts.
    c->loaded_ = false;
    return c;
}

}  // namespace ui
