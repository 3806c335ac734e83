// Marquee labels (FlowText) and the toolkit's preferences through the preference facade.
#include <gtest/gtest.h>

#include "client_services/preference_facade.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/preferences.h"
#include "ui/ui.h"
#include "ui_widgets/label_flow.h"
#include "ui_widgets/toolkit_extensions.h"

using engine::GameObject;

namespace {

struct MarqueeScene : ::testing::Test {
    engine::Engine engine;
    GameObject* holder = nullptr;
    GameObject* labelGo = nullptr;
    ui::Label* label = nullptr;

    MarqueeScene() {
        engine::Debug::SetStderrEnabled(false);
        engine::PlayerPrefs::DeleteAll();
        UIToolkitExtensions::Install();
        auto& root = engine.CreateObject("UI Root");
        root.AddComponent<ui::Root>();
        holder = &engine.CreateObject("Holder", &root);
        labelGo = &engine.CreateObject("Title", holder);
        labelGo->localPosition = {10, 20, 0};
        label = &labelGo->AddComponent<ui::Label>();
        label->overflowMethod = ui::Label::Overflow::FlowText;
        label->fontSize = 20;  // 10 units per code point
        label->SetDimensions(200, 20);
    }
    ~MarqueeScene() override {
        UIToolkitExtensions::Uninstall();
        engine::PlayerPrefs::DeleteAll();
    }
    static std::string Text(size_t codePoints) { return std::string(codePoints, 'x'); }
    GameObject* Panel() const { return holder->FindChild("FlowTextPanel"); }
    LabelFlow* Flow() const { return Panel() ? Panel()->GetComponent<LabelFlow>() : nullptr; }
    GameObject* Leader() const { return Flow()->Text[0].get(); }
    GameObject* Follower() const { return Flow()->Text[1].get(); }
};

}  // namespace

TEST_F(MarqueeScene, WideTextBecomesAMarquee) {
    label->set_text(Text(50));  // prints 500 wide in a 200 window
    GameObject* panelGo = Panel();
    ASSERT_NE(panelGo, nullptr);
    auto* panel = panelGo->GetComponent<ui::Panel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->clipping, ui::Panel::Clipping::SoftClip);
    EXPECT_EQ(panel->baseClipRegion, (ui::Vector4{0, 0, 200, 24}));
    EXPECT_EQ(panel->clipOffset(), (engine::Vector2{100, 0}));
    EXPECT_EQ(panel->depth(), 9);
    auto* body = panelGo->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(panelGo->layer, 5);  // "UI"
    // The panel stands where the label's left edge was (pivot centre -> left).
    EXPECT_FLOAT_EQ(panelGo->localPosition.x, -90);
    EXPECT_FLOAT_EQ(panelGo->localPosition.y, 20);
    EXPECT_EQ(label->pivot(), ui::Pivot::Left);
    // Leader: the copy, under the panel; follower: the label, under the copy, 540 further right.
    GameObject* copy = Leader();
    EXPECT_EQ(copy->parent(), panelGo);
    EXPECT_NE(copy->name().find("Clone"), std::string::npos);
    EXPECT_EQ(Follower(), labelGo);
    EXPECT_EQ(labelGo->parent(), copy);
    EXPECT_FLOAT_EQ(labelGo->localPosition.x, 540);
    EXPECT_EQ(label->width(), 500);
    EXPECT_EQ(copy->GetComponent<ui::Label>()->text(), Text(50));
    // Only the window shows: the copy's text is visible, the label beyond it is clipped.
    engine.Step(1.0 / 60);
    EXPECT_TRUE(copy->GetComponent<ui::Label>()->isVisible());
    EXPECT_FALSE(label->isVisible());
}

TEST_F(MarqueeScene, LeaderAndFollowerSwapAfterEighteenSeconds) {
    label->set_text(Text(50));
    GameObject* copy = Leader();
    engine.AdvanceSeconds(17.5);
    EXPECT_EQ(Leader(), copy);
    EXPECT_NEAR(copy->localPosition.x, -525, 1);
    engine.AdvanceSeconds(0.5);  // 18 s: (500 + 40) / 30
    engine.AdvanceSeconds(0.1);
    EXPECT_EQ(Leader(), labelGo);
    EXPECT_EQ(labelGo->parent(), Panel());
    EXPECT_EQ(copy->parent(), labelGo);
    EXPECT_NEAR(labelGo->localPosition.x, -3, 3.1);  // at 0 when it took the lead, moving on
    EXPECT_FLOAT_EQ(copy->localPosition.x, 540);
    engine.AdvanceSeconds(18);
    EXPECT_EQ(Leader(), copy);  // and back again
}

TEST_F(MarqueeScene, FollowerKeepsTheGapWhateverTheLastStepOvershot) {
    label->set_text(Text(50));
    // Frames long enough that the leader ends well past the swap point before it is seen.
    for (double dt : {1.0 / 60, 0.25, 1.0, 7.0}) {
        SCOPED_TRACE(dt);
        GameObject* before = Leader();
        for (int i = 0; i < 10000 && Leader() == before; ++i) engine.Step(dt);
        ASSERT_NE(Leader(), before);
        GameObject* lead = Leader();
        GameObject* follow = Follower();
        EXPECT_EQ(lead->parent(), Panel());
        EXPECT_EQ(follow->parent(), lead);
        // WGap behind the end of the leader's 500 wide text, in the leader's space.
        EXPECT_FLOAT_EQ(follow->localPosition.x, 540);
        EXPECT_FLOAT_EQ(follow->localPosition.y, 0);
    }
}

TEST_F(MarqueeScene, TextsThatFitStayOrdinaryLabels) {
    label->set_text(Text(20));  // exactly 200: static
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(label->width(), 200);
    EXPECT_EQ(label->height(), 20);
    label->set_rawPivot(ui::Pivot::Right);  // other pivots never become marquees
    label->set_text(Text(60));
    EXPECT_EQ(Panel(), nullptr);
    // Without the builder a FlowText label stays a label.
    UIToolkitExtensions::Uninstall();
    label->set_rawPivot(ui::Pivot::Left);
    label->set_text(Text(61));
    EXPECT_EQ(Panel(), nullptr);
}

TEST_F(MarqueeScene, LaterTextsOnlyResetTheMarquee) {
    label->set_text(Text(50));
    engine.AdvanceSeconds(2);
    GameObject* copy = Leader();
    float x = copy->localPosition.x;
    ASSERT_LT(x, -50);
    label->set_text("");  // an empty text does not reset
    EXPECT_FLOAT_EQ(copy->localPosition.x, x);
    label->set_text(Text(70));  // a new text finds the panel and resets the positions
    EXPECT_FLOAT_EQ(copy->localPosition.x, 0);
    EXPECT_EQ(holder->children().size(), 1u);  // no second marquee
    // ChangeText sets only the copy; the label keeps its text until the game sets it.
    Flow()->ChangeText(Text(30));
    EXPECT_EQ(copy->GetComponent<ui::Label>()->text(), Text(30));
    EXPECT_EQ(label->text(), Text(70));
}

TEST_F(MarqueeScene, NewLeaderWidthRestartsFromTheStart) {
    label->set_text(Text(50));
    engine.AdvanceSeconds(3);
    GameObject* copy = Leader();
    ASSERT_LT(copy->localPosition.x, -80);
    Flow()->ChangeText(Text(60));  // the leader now prints 600 wide
    engine.Step(1.0 / 60);
    EXPECT_NEAR(copy->localPosition.x, -0.5, 0.01);
    EXPECT_FLOAT_EQ(labelGo->localPosition.x, 640);
}

TEST_F(MarqueeScene, DisablingAndEnablingRestarts) {
    label->set_text(Text(50));
    engine.AdvanceSeconds(3);
    GameObject* copy = Leader();
    Panel()->SetActive(false);
    engine.AdvanceSeconds(1);
    Panel()->SetActive(true);
    engine.Step(1.0 / 60);
    EXPECT_NEAR(copy->localPosition.x, -0.5, 0.01);
}

TEST_F(MarqueeScene, MarqueeShowsInTheDump) {
    label->set_text(Text(50));
    engine.Step(1.0 / 60);
    auto texts = ui::Dump::VisibleTexts(engine);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], Text(50));
}

// ---- the toolkit's preferences ----

TEST_F(MarqueeScene, ToolkitPreferencesGoThroughTheFacade) {
    using ThirdParty::PreferenceFacade;
    EXPECT_FLOAT_EQ(ui::Preferences::soundVolume(), 1);
    EXPECT_FALSE(PreferenceFacade::HasKey("Sound"));  // the default is not written
    ui::Preferences::set_soundVolume(0.5f);
    EXPECT_FLOAT_EQ(PreferenceFacade::GetFloat("Sound", -1), 0.5f);

    auto& opt = engine.CreateObject("MusicOn");
    opt.SetActive(false);
    auto& toggle = opt.AddComponent<ui::Toggle>();
    opt.AddComponent<ui::SavedOption>();
    PreferenceFacade::SetInt("MusicOn", 1);
    opt.SetActive(true);
    EXPECT_TRUE(toggle.value());
    ui::EventSystem::Click(opt);
    EXPECT_EQ(PreferenceFacade::GetInt("MusicOn", -1), 0);

    auto& inputGo = engine.CreateObject("Nick");
    auto& input = inputGo.AddComponent<ui::TextInput>();
    input.savedAs = "NickName";
    input.set_value("bob");
    input.Submit();
    EXPECT_EQ(PreferenceFacade::GetString("NickName", ""), "bob");
    input.set_value("");
    input.Submit();
    EXPECT_FALSE(PreferenceFacade::HasKey("NickName"));
}
