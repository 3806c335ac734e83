// Engine facilities of the client services: GUI stand-in, serialiser with its
// callbacks, date-times, cursor lock.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "engine/cursor.h"
#include "engine/date_time.h"
#include "engine/gui.h"
#include "engine/serialization.h"

using namespace engine;

namespace {

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override { GuiSystem::Reset(); }
    void TearDown() override { GuiSystem::Reset(); }
    Engine engine_;
};

}  // namespace

TEST_F(GuiTest, RepaintRecordsControlsWithNamesAndScreenSize) {
    engine_.Device().screen_width = 800;
    engine_.Device().screen_height = 600;
    GuiSystem::AddDrawer([] {
        GUI::Label(Rect{0, 0, 100, 20}, "hello");
        GUI::SetNextControlName("field");
        GUI::TextField(Rect{0, 20, 100, 20}, "abc");
        GUI::Button(Rect{100, 20, 50, 20}, "OK");  // the name applied to the field only
        GUI::Box(Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}, "");
    });
    GuiSystem::RunFrame();
    auto& drawn = GuiSystem::LastRepaint();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].kind, GuiControl::Kind::Label);
    EXPECT_EQ(drawn[1].name, "field");
    EXPECT_EQ(drawn[1].text, "abc");
    EXPECT_EQ(drawn[2].name, "");
    EXPECT_EQ(drawn[3].rect, (Rect{0, 0, 800, 600}));
}

TEST_F(GuiTest, TypingReachesTheFocusedFieldAndButtonsAnswerClicks) {
    std::string text = "ab";
    int pressed = 0;
    std::vector<std::string> focus_at_return;
    GuiSystem::AddDrawer([&] {
        GuiEvent& e = Event::current();
        if (e.type == EventType::KeyDown && e.keyCode == KeyCode::Return)
            focus_at_return.push_back(GUI::GetNameOfFocusedControl());
        GUI::SetNextControlName("field");
        text = GUI::TextField(Rect{0, 0, 100, 20}, text);
        if (GUI::Button(Rect{100, 0, 40, 20}, "Go")) ++pressed;
    });
    GuiSystem::RunFrame();
    GuiSystem::TypeText("x");  // nobody has the focus yet
    GuiSystem::RunFrame();
    EXPECT_EQ(text, "ab");

    ASSERT_TRUE(GuiSystem::ClickControl("field"));
    GuiSystem::TypeText("中c");
    GuiSystem::PressKey(KeyCode::Backspace);
    GuiSystem::PressKey(KeyCode::Return);
    GuiSystem::RunFrame();
    EXPECT_EQ(text, "ab中");
    EXPECT_EQ(focus_at_return, (std::vector<std::string>{"field"}));
    EXPECT_EQ(GuiSystem::FindControl("field")->text, "ab中");

    ASSERT_TRUE(GuiSystem::ClickControl("Go"));  // found by its caption
    GuiSystem::RunFrame();
    EXPECT_EQ(pressed, 1);
    GuiSystem::RunFrame();
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(GuiSystem::ClickControl("missing"));
}

TEST_F(GuiTest, SkinMayLackATextFieldStyle) {
    EXPECT_TRUE(GUI::skin().textField.has_value());
    GUI::skin().textField.reset();
    GuiSystem::AddDrawer([] { GUI::TextField(Rect{0, 0, 10, 10}, ""); });
    GuiSystem::RunFrame();
    EXPECT_EQ(GuiSystem::LastRepaint().size(), 1u);
}

namespace {

struct Inner : ISerializationCallbackReceiver {
    std::vector<std::string> names;
    int before = 0, after = 0;
    void OnBeforeSerialize() override { ++before; }
    void OnAfterDeserialize() override { ++after; }
    template <typename F>
    void SerializeFields(F& f) {
        f("names", names);
    }
};

enum class Mode { A = 1, B = 2 };

class Outer : public ISerializationCallbackReceiver {
  public:
    int32_t n = 0;
    float x = 0;
    bool flag = false;
    Mode mode = Mode::A;
    std::vector<int> numbers;
    Inner inner;
    std::vector<std::string> log;
    void OnBeforeSerialize() override { log.push_back("before"); }
    void OnAfterDeserialize() override {
        log.push_back("after inner=" + std::to_string(inner.after));
        if (n < 0) throw std::runtime_error("negative");
    }

  private:
    friend class engine::SerializationAccess;
    template <typename F>
    void SerializeFields(F& f) {
        f("n", n);
        f("x", x);
        f("flag", flag);
        f("mode", mode);
        f("numbers", numbers);
        f("inner", inner);
    }
};

}  // namespace

TEST(JsonSerializer, StoresFieldsInOrderAndCallsTheCallbacks) {
    Outer o;
    o.n = 5;
    o.x = 1.5f;
    o.flag = true;
    o.mode = Mode::B;
    o.numbers = {3, 1, 2};
    o.inner.names = {"a", "中"};
    std::string json = JsonSerializer::ToJson(o);
    EXPECT_EQ(json, R"({"n":5,"x":1.5,"flag":true,"mode":2,"numbers":[3,1,2],"inner":{"names":["a","中"]}})");
    EXPECT_EQ(o.log, (std::vector<std::string>{"before"}));
    EXPECT_EQ(o.inner.before, 1);

    Outer back;
    JsonSerializer::FromJsonOverwrite(json, back);
    EXPECT_EQ(back.n, 5);
    EXPECT_EQ(back.mode, Mode::B);
    EXPECT_EQ(back.numbers, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(back.inner.names, (std::vector<std::string>{"a", "中"}));
    // Inner objects are restored (and told) before the outer one.
    EXPECT_EQ(back.log, (std::vector<std::string>{"after inner=1"}));
}

TEST(JsonSerializer, MissingKeysKeepValuesAndErrorsReachTheCaller) {
    Outer o;
    o.x = 9;
    JsonSerializer::FromJsonOverwrite(R"({"n":1,"unknown":true})", o);
    EXPECT_EQ(o.n, 1);
    EXPECT_EQ(o.x, 9);
    EXPECT_THROW(JsonSerializer::FromJsonOverwrite(R"({"n":"one"})", o), SerializationError);
    // Numbers outside the field's range are refused, not wrapped.
    for (const char* json : {R"({"n":4294967297})", R"({"n":-2147483649})", R"({"n":18446744073709551615})",
                             R"({"numbers":[1,2147483648]})", R"({"mode":4294967297})",
                             R"({"mode":-4294967294})", R"({"mode":18446744073709551617})"}) {
        EXPECT_THROW(JsonSerializer::FromJsonOverwrite(json, o), SerializationError) << json;
        EXPECT_EQ(o.n, 1) << json;
        EXPECT_EQ(o.mode, Mode::A) << json;
    }
    JsonSerializer::FromJsonOverwrite(R"({"numbers":[-2147483648,2147483647]})", o);
    EXPECT_EQ(o.numbers, (std::vector<int>{INT32_MIN, INT32_MAX}));
    EXPECT_THROW(JsonSerializer::FromJsonOverwrite("{", o), SerializationError);
    EXPECT_THROW(JsonSerializer::FromJsonOverwrite(R"({"n":-1})", o), std::runtime_error);
}

TEST(DateTime, PartsTicksAndZoneConversions) {
    setenv("TZ", "XST-8", 1);  // UTC+8, no daylight saving; POSIX form needs no zone database
    tzset();
    DateTime epoch = DateTime::FromParts(1970, 1, 1);
    EXPECT_EQ(epoch.ticks(), DateTime::kUnixEpochTicks);
    EXPECT_EQ(epoch.kind(), DateTimeKind::Unspecified);
    DateTime d = DateTime::FromParts(2024, 2, 29, 23, 59, 58, 250, DateTimeKind::Utc);
    EXPECT_EQ(d.Year(), 2024);
    EXPECT_EQ(d.Month(), 2);
    EXPECT_EQ(d.Day(), 29);
    EXPECT_EQ(d.Hour(), 23);
    EXPECT_EQ(d.Second(), 58);
    EXPECT_EQ(d.Millisecond(), 250);
    DateTime local = d.ToLocalTime();
    EXPECT_EQ(local.kind(), DateTimeKind::Local);
    EXPECT_EQ(local.Day(), 1);
    EXPECT_EQ(local.Hour(), 7);
    EXPECT_EQ(local.ToUniversalTime(), d);
    EXPECT_EQ(d.ToUniversalTime(), d);
    // Unmarked values read as local time.
    DateTime unmarked(local.ticks(), DateTimeKind::Unspecified);
    EXPECT_EQ(unmarked.ToUniversalTime().ticks(), d.ticks());
    // Before 1970 the fields still come out right.
    DateTime old = DateTime::FromParts(1969, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(old.Year(), 1969);
    EXPECT_EQ(old.Hour(), 23);
    EXPECT_EQ(old.Millisecond(), 999);
    EXPECT_THROW(DateTime::FromParts(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(DateTime::FromParts(2024, 1, 1, 24), std::out_of_range);
    unsetenv("TZ");
    tzset();
}

TEST(DateTime, ClockCanBePinned) {
    DateTime::SetClock([] { return DateTime::kUnixEpochTicks + 5; });
    EXPECT_EQ(DateTime::UtcNow().ticks(), DateTime::kUnixEpochTicks + 5);
    EXPECT_EQ(DateTime::UtcNow().kind(), DateTimeKind::Utc);
    DateTime::SetClock(nullptr);
    EXPECT_GT(DateTime::UtcNow().Year(), 2020);
}

TEST(Cursor, LockStateIsKept) {
    Cursor::SetLockState(CursorLockMode::Locked);
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    Cursor::SetLockState(CursorLockMode::None);
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
}
