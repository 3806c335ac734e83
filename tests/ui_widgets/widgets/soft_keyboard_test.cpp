/*
 * Checks how UITouchScreenKeyboard turns an input's settings into a request to the platform
 * keyboard, and how it reads the answer back. TouchScreenKeyboard has static state here: it keeps
 * the opened keyboards and the hideInput flag, and tests play the user by setting text and status
 * on the one returned by Last(). The final test goes through a ui::TextInput, which picks up
 * changes on engine steps.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/touch_screen_keyboard.h"
#include "ui/text_input.h"
#include "ui_widgets/ui_touch_screen_keyboard.h"

using engine::TouchScreenKeyboard;
using engine::TouchScreenKeyboardType;

namespace {

class SoftKeyboardTest : public ::testing::Test {
  protected:
    // Clears the static state on both sides of a test, so that Last() and Opened() speak only of
    // keyboards opened by the current one.
    void SetUp() override { TouchScreenKeyboard::ResetStandIn(); }
    void TearDown() override { TouchScreenKeyboard::ResetStandIn(); }
};

}  // namespace

TEST_F(SoftKeyboardTest, OpensWithTheSettingsOfEachInputType) {
    // The first three fields go into Open, the other four are what the request must hold. Type 2
    // overrides what was asked: with multiLine true it still opens with a single line.
    struct Case {
        int inputType;
        bool hidden, multiLine;
        bool autocorrection, multiline, secure;
        const char* placeholder;
    } cases[] = {
        // Password: single line, masked, no autocorrection, no placeholder, whatever was asked.
        {2, false, true, false, false, true, ""},
        {2, true, false, false, false, true, ""},
        // Auto-correct only while the text field shows.
        {1, false, false, true, false, false, "hint"},
        {1, true, true, false, true, false, "hint"},
        {0, false, true, false, true, false, "hint"},
    };
    for (const auto& c : cases) {
        TouchScreenKeyboard::ResetStandIn();
        UITouchScreenKeyboard kb;
        // c.hidden fills two parameters at once, so the two agree in every case here. The text and
        // the keyboard type must pass through unchanged, whatever the input type.
        kb.Open(nullptr, c.inputType, "value", TouchScreenKeyboardType::URL, c.hidden, c.multiLine, c.hidden,
                "hint");
        auto opened = TouchScreenKeyboard::Last();
        ASSERT_TRUE(opened) << c.inputType;
        const auto& r = opened->request();
        SCOPED_TRACE(testing::Message() << "type " << c.inputType << " hidden " << c.hidden);
        EXPECT_EQ(r.text, "value");
        EXPECT_EQ(r.type, TouchScreenKeyboardType::URL);
        EXPECT_EQ(r.autocorrection, c.autocorrection);
        EXPECT_EQ(r.multiline, c.multiline);
        EXPECT_EQ(r.secure, c.secure);
        EXPECT_FALSE(r.alert);
        EXPECT_EQ(r.placeholder, c.placeholder);
        EXPECT_EQ(r.hide_input, c.hidden);
        EXPECT_EQ(TouchScreenKeyboard::hideInput(), c.hidden);
    }
}

TEST_F(SoftKeyboardTest, ASecondOpenChangesNothing) {
    UITouchScreenKeyboard kb;
    kb.Open(nullptr, 0, "first", TouchScreenKeyboardType::Default, false, false, true, "");
    // Lowers the shared flag by hand, so that a write by the second Open would show. The texts and
    // types differ as well: a request replaced by type 2 would be secure.
    TouchScreenKeyboard::set_hideInput(false);
    kb.Open(nullptr, 2, "second", TouchScreenKeyboardType::NumberPad, true, true, true, "x");
    EXPECT_EQ(TouchScreenKeyboard::Opened().size(), 1u);
    EXPECT_FALSE(TouchScreenKeyboard::hideInput());
    EXPECT_EQ(kb.text(), "first");
    EXPECT_FALSE(TouchScreenKeyboard::Last()->request().secure);
}

TEST_F(SoftKeyboardTest, ReadsTheOpenKeyboardAndForgetsItOnClose) {
    UITouchScreenKeyboard kb;
    // Before Open there is no keyboard to ask, so the getters answer with an empty text or false.
    EXPECT_EQ(kb.text(), "");
    EXPECT_FALSE(kb.active());
    EXPECT_FALSE(kb.done());
    EXPECT_FALSE(kb.wasCanceled());
    kb.Close();  // never opened: nothing
    kb.set_text("ignored");

    kb.Open(nullptr, 0, "abc", TouchScreenKeyboardType::Default, false, false, false, "");
    // This is the keyboard the wrapper works on: text set on either side is read on the other.
    auto platform = TouchScreenKeyboard::Last();
    EXPECT_TRUE(kb.active());
    platform->set_text("typed");
    EXPECT_EQ(kb.text(), "typed");
    kb.set_text("reset");
    EXPECT_EQ(platform->text(), "reset");
    platform->set_status(TouchScreenKeyboard::Status::Done);
    EXPECT_TRUE(kb.done());
    EXPECT_FALSE(kb.wasCanceled());
    EXPECT_FALSE(kb.active());
    platform->set_status(TouchScreenKeyboard::Status::Canceled);
    EXPECT_TRUE(kb.wasCanceled());

    // Back to Visible first, so that the inactive state checked after Close comes from Close and
    // not from the earlier cancel.
    platform->set_status(TouchScreenKeyboard::Status::Visible);
    kb.Close();
    EXPECT_FALSE(platform->active());
    EXPECT_EQ(kb.text(), "");
    kb.Close();  // twice: nothing
    // A closed wrapper may open a new keyboard.
    kb.Open(nullptr, 0, "again", TouchScreenKeyboardType::Default, false, false, false, "");
    EXPECT_EQ(TouchScreenKeyboard::Opened().size(), 2u);
}

TEST_F(SoftKeyboardTest, APasswordInputOnATouchPlatformTypesThroughTheWrapper) {
    engine::Engine e;
    e.Device().touch_supported = true;
    e.Device().is_mobile_platform = true;
    UITouchScreenKeyboard::InstallInTextInput();
    auto& input = e.CreateObject("Password").AddComponent<ui::TextInput>();
    input.inputType = ui::TextInput::InputType::Password;
    input.defaultText = "password";
    int submitted = 0;
    input.onSubmit += [&] { ++submitted; };
    // Lets the input start before it is selected; the keyboard is looked up after one further
    // step.
    e.Step(1.0 / 60);
    input.set_isSelected(true);
    e.Step(1.0 / 60);
    auto kb = TouchScreenKeyboard::Last();
    ASSERT_TRUE(kb);
    EXPECT_TRUE(kb->request().secure);
    EXPECT_FALSE(kb->request().multiline);
    EXPECT_FALSE(kb->request().autocorrection);
    // The default text "password" must not reach the keyboard as a placeholder.
    EXPECT_EQ(kb->request().placeholder, "");
    ASSERT_NE(ui::TextInput::keyboard(), nullptr);

    kb->set_text("s3cret");
    e.StepFrames(2);
    EXPECT_EQ(input.value(), "s3cret");
    // Done ends the edit: on the next step the input submits once, lets go of the keyboard and
    // loses its selection. The single entry in Opened() shows that no second keyboard came up on
    // the way.
    kb->set_status(TouchScreenKeyboard::Status::Done);
    e.Step(1.0 / 60);
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(ui::TextInput::keyboard(), nullptr);
    EXPECT_FALSE(input.isSelected());
    EXPECT_EQ(TouchScreenKeyboard::Opened().size(), 1u);
    // The factory is static and outlives this engine, and the fixture resets only
    // TouchScreenKeyboard, so it is taken out here.
    ui::TextInput::keyboardFactory = nullptr;
}
