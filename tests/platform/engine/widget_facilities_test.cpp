// Soft keyboard, animator, camera frames and date-time texts of the engine stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/date_time_format.h"
#include "engine/engine.h"
#include "engine/gui_layout.h"
#include "engine/touch_screen_keyboard.h"

using namespace engine;

TEST(DateTimeFormat, WritesEachFieldPaddedAndTheFractionTruncated) {
    // The last field counts units of 100 ns. Four f's keep the first four of its seven digits, so
    // 1234567 gives 1234, where rounding would give 1235.
    DateTimeFields t{2024, 3, 7, 9, 5, 2, 1234567};
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"yyyyMMddHHmmssffff", "202403070905021234"},
        {"yyyy-MM-dd HH:mm:ss.fffffff", "2024-03-07 09:05:02.1234567"},
        {"f", "1"},
        {"yy M d H m s", "24 3 7 9 5 2"},
        {"[HH:mm]", "[09:05]"},
    };
    for (auto& c : cases) EXPECT_EQ(FormatDateTime(t, c.format), c.text) << c.format;
    // The year is padded to 0987. A fraction of 99 stands for 0000099, so its first four digits
    // are 0000.
    DateTimeFields early{987, 12, 31, 23, 59, 59, 99};
    EXPECT_EQ(FormatDateTime(early, "yyyyMMddHHmmssffff"), "098712312359590000");
}

TEST(DateTimeFormat, FormatsTheLocalClock) {
    // 2024-03-07 09:05:02.1234567 UTC, read back in a zone of UTC+2.
    const char* old_tz = std::getenv("TZ");
    // Copied because the pointer from getenv may become invalid once the environment is changed.
    // Whether TZ was set at all is still told by old_tz.
    std::string saved = old_tz ? old_tz : "";
    // POSIX zone strings count hours west of UTC, so -2 means two hours east: 09:05 UTC reads as
    // 11:05 local time. tzset makes the C library take up the change.
    setenv("TZ", "EET-2", 1);
    tzset();
    // The parts go down to milliseconds only; 123 ms plus 4567 ticks gives the fraction .1234567.
    DateTime utc = DateTime::FromParts(2024, 3, 7, 9, 5, 2, 123, DateTimeKind::Utc) + DateTime::Ticks(4567);
    // The clock holds a reference to the local utc, so it must be taken out again before this test
    // returns.
    DateTime::SetClock([&] { return utc.ticks(); });
    EXPECT_EQ(FormatLocalNow("yyyyMMddHHmmssffff"), "202403071105021234");
    EXPECT_EQ(FormatDateTime(utc, "yyyy-MM-dd HH:mm:ss.fffffff"), "2024-03-07 09:05:02.1234567");
    DateTime::SetClock({});
    if (old_tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    std::string now = FormatLocalNow("yyyyMMddHHmmssffff");
    // Back on the real clock only the shape is predictable: 4 year digits, five fields of 2 and 4
    // fraction digits make 18.
    EXPECT_EQ(now.size(), 18u);
    EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos) << now;
}

class TouchKeyboardTest : public ::testing::Test {
  protected:
    // The keyboard state is static, so it is cleared on both sides of each test.
    void SetUp() override { TouchScreenKeyboard::ResetStandIn(); }
    void TearDown() override { TouchScreenKeyboard::ResetStandIn(); }
};

TEST_F(TouchKeyboardTest, RecordsWhatOpenAskedForAndScriptEndsIt) {
    // Set before Open, because the request takes over this setting although it is not an argument
    // of the call.
    TouchScreenKeyboard::set_hideInput(true);
    auto kb = TouchScreenKeyboard::Open("abc", TouchScreenKeyboardType::EmailAddress, false, true, false,
                                        false, "name@example");
    ASSERT_EQ(TouchScreenKeyboard::Last(), kb);
    const auto& r = kb->request();
    EXPECT_EQ(r.text, "abc");
    EXPECT_EQ(r.type, TouchScreenKeyboardType::EmailAddress);
    EXPECT_FALSE(r.autocorrection);
    EXPECT_TRUE(r.multiline);
    EXPECT_EQ(r.placeholder, "name@example");
    EXPECT_TRUE(r.hide_input);
    EXPECT_TRUE(kb->active());
    EXPECT_EQ(kb->status(), TouchScreenKeyboard::Status::Visible);

    // The test plays the user: it types a text and then ends the input, which makes the keyboard
    // inactive.
    kb->set_text("typed");
    EXPECT_EQ(kb->text(), "typed");
    kb->set_status(TouchScreenKeyboard::Status::Done);
    EXPECT_FALSE(kb->active());
}

TEST_F(TouchKeyboardTest, ANewKeyboardTakesTheFocusFromTheOldOne) {
    auto a = TouchScreenKeyboard::Open("a");
    auto b = TouchScreenKeyboard::Open("b");
    EXPECT_EQ(a->status(), TouchScreenKeyboard::Status::LostFocus);
    EXPECT_FALSE(a->active());
    EXPECT_TRUE(b->active());
    // The keyboard that lost the focus still counts among the opened ones.
    EXPECT_EQ(TouchScreenKeyboard::Opened().size(), 2u);
}

TEST(Animator, TransitionLastsItsDurationThenTheNextStateIsCurrent) {
    Engine e;
    auto& anim = e.CreateObject("A").AddComponent<Animator>();
    anim.AddState("Idle", 1.0f);
    anim.AddState("Wave", 2.0f);
    EXPECT_EQ(anim.GetCurrentAnimatorStateInfo(0).name, "Idle");
    anim.CrossFade("Wave", 0.25f);
    EXPECT_TRUE(anim.IsInTransition(0));
    // Asking about a layer without states gives false here, and a length of 0 further down, rather
    // than an error.
    EXPECT_FALSE(anim.IsInTransition(1));
    // 10 x 0.02 = 0.2 s is still inside the 0.25 s fade, so the current state is Idle with length
    // 1. Three more frames reach 0.26 s and Wave takes over.
    e.StepFrames(10, 0.02);  // 0.2 s
    EXPECT_TRUE(anim.IsInTransition(0));
    EXPECT_FLOAT_EQ(anim.GetCurrentAnimatorStateInfo(0).length, 1.0f);
    e.StepFrames(3, 0.02);
    EXPECT_FALSE(anim.IsInTransition(0));
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("Wave"));
    EXPECT_FLOAT_EQ(anim.GetCurrentAnimatorStateInfo(0).length, 2.0f);
    EXPECT_FLOAT_EQ(anim.GetCurrentAnimatorStateInfo(1).length, 0.0f);

    LogCapture log;
    // An unknown state is logged and the current one stays.
    anim.Play("Missing");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Missing"));
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("Wave"));
}

TEST(Camera, SyntheticFramesHaveTheAskedSizeAndChangeWithTime) {
    Engine e;
    auto& cam = e.CreateObject("Cam").AddComponent<Camera>();
    std::vector<uint8_t> a, b;
    cam.Render(40, 30, a);
    ASSERT_EQ(a.size(), 40u * 30 * 4);
    // Each pixel takes four bytes; the loop visits the fourth of each, which must be 255.
    for (size_t i = 3; i < a.size(); i += 4) ASSERT_EQ(a[i], 255);
    e.StepFrames(6, 0.05);
    cam.Render(40, 30, b);
    EXPECT_NE(a, b);
    // A size without pixels empties the buffer, which still held the previous frame.
    cam.Render(0, 10, b);
    EXPECT_TRUE(b.empty());

    cam.SetFrameSource([](int w, int h, double, long, std::vector<uint8_t>& px) {
        // Widened before multiplying, so the product is not computed in int. For 2 x 2 it gives 16
        // bytes.
        px.assign(static_cast<size_t>(w) * h * 4, 7);
    });
    cam.Render(2, 2, b);
    EXPECT_EQ(b, std::vector<uint8_t>(16, 7));
}

TEST(GUILayout, StacksLabelsInGroupsAfterTheirSpaces) {
    Engine e;
    GuiSystem::Reset();
    // The first Space moves x to 10 inside the row and the second moves y to 10 inside the column.
    // "abc" therefore starts at (10, 10), three characters wide, and "de" sits one line height
    // lower at the same x.
    GuiSystem::AddDrawer([] {
        GUILayout::BeginHorizontal();
        GUILayout::Space(10);
        GUILayout::BeginVertical();
        GUILayout::Space(10);
        GUILayout::Label("abc");
        GUILayout::Label("de");
        GUILayout::EndVertical();
        GUILayout::EndHorizontal();
    });
    GuiSystem::RunFrame();
    const auto& drawn = GuiSystem::LastRepaint();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "abc");
    EXPECT_EQ(drawn[0].rect, (engine::Rect{10, 10, 3 * GUILayout::kCharWidth, GUILayout::kLineHeight}));
    EXPECT_EQ(drawn[1].rect.x, 10);
    EXPECT_EQ(drawn[1].rect.y, 10 + GUILayout::kLineHeight);
    GuiSystem::RunFrame();  // every pass lays out afresh
    EXPECT_EQ(GuiSystem::LastRepaint()[0].rect.y, 10);
    GuiSystem::Reset();
}

namespace {
// Records only the two callbacks that end a component's life, so their order and number can be
// compared directly.
struct EnableTracker : Component {
    std::vector<std::string>* events;
    explicit EnableTracker(std::vector<std::string>* e) : events(e) {}
    void OnDisable() override { events->push_back("OnDisable"); }
    void OnDestroy() override { events->push_back("OnDestroy"); }
};
struct DestroyInUpdate : Component {
    GameObject* target;
    explicit DestroyInUpdate(GameObject* t) : target(t) {}
    void Update() override {
        if (target) GameObject::Destroy(*target);
        // Cleared after the first use, so a later frame does not dereference an object that is
        // already gone.
        target = nullptr;
    }
};
}  // namespace

// Components that unregister themselves in OnDisable must hear of it when their object goes.
TEST(EngineDestroy, AnActiveObjectIsDisabledBeforeItIsDestroyed) {
    Engine e;
    std::vector<std::string> now, in_frame, inactive;
    auto& a = e.CreateObject("A");
    // The tracker sits on the child while the parent is destroyed, so the callbacks must reach
    // down the hierarchy.
    auto& child = e.CreateObject("Child", &a);
    child.AddComponent<EnableTracker>(&now);
    e.Destroy(a);
    EXPECT_EQ(now, (std::vector<std::string>{"OnDisable", "OnDestroy"}));

    auto& b = e.CreateObject("B");
    b.AddComponent<EnableTracker>(&in_frame);
    e.CreateObject("Killer").AddComponent<DestroyInUpdate>(&b);
    // The same order must hold when the destruction is asked for in the middle of a frame.
    e.Step(0.016);
    EXPECT_EQ(in_frame, (std::vector<std::string>{"OnDisable", "OnDestroy"}));

    auto& c = e.CreateObject("C");
    c.AddComponent<EnableTracker>(&inactive);
    // This already sends OnDisable, so the destruction must add OnDestroy alone.
    c.SetActive(false);
    e.Destroy(c);
    EXPECT_EQ(inactive, (std::vector<std::string>{"OnDisable", "OnDestroy"}));  // once, at SetActive
}
