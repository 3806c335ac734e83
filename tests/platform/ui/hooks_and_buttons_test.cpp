// Toolkit hooks, the button's click delay and press handling, display states.
#include <stdexcept>

#include "engine/layers.h"
#include "ui_fixture.h"

using namespace ui;
using uitest::UiScene;

TEST(EngineFacilities, LayersShadersAndMaterials) {
    EXPECT_EQ(engine::Layers::NameToLayer("UI"), 5);
    EXPECT_EQ(engine::Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(engine::Layers::NameToLayer("NoSuchLayer"), -1);
    engine::Layers::SetLayerName(12, "Popups");
    EXPECT_EQ(engine::Layers::NameToLayer("Popups"), 12);
    EXPECT_EQ(engine::Layers::LayerToName(12), "Popups");
    // An empty name frees the slot, after which the old name gives -1 like any unknown one. Layer
    // names are set through static calls, so this also keeps "Popups" from staying behind for
    // later tests.
    engine::Layers::SetLayerName(12, "");
    EXPECT_EQ(engine::Layers::NameToLayer("Popups"), -1);

    EXPECT_NE(engine::Shader::Find("Unlit/Transparent Colored"), nullptr);
    EXPECT_EQ(engine::Shader::Find("Custom/Nowhere"), nullptr);
    auto s = engine::Shader::Register("Custom/Somewhere");
    EXPECT_EQ(engine::Shader::Find("Custom/Somewhere"), s);
    // An id depends on the name alone: asking twice gives the same id, and different names give
    // different ones.
    EXPECT_EQ(engine::Shader::PropertyToID("_EffectAmount"), engine::Shader::PropertyToID("_EffectAmount"));
    EXPECT_NE(engine::Shader::PropertyToID("_EffectAmount"), engine::Shader::PropertyToID("_Intensity"));

    engine::Material a(s);
    a.SetFloat("_Intensity", 2);
    // The copy takes its own set of values, so writing 5 to b leaves the 2 in a, while the shader
    // itself is shared by both.
    engine::Material b(a);
    b.SetFloat("_Intensity", 5);
    EXPECT_EQ(a.GetFloat("_Intensity"), 2);
    EXPECT_EQ(b.GetFloat("_Intensity"), 5);
    EXPECT_EQ(b.shader(), s);
}

// ---- click delay ----

struct ButtonScene : UiScene {
    engine::GameObject* go = nullptr;
    Button* button = nullptr;
    std::vector<bool> delays;  // DelayClick seen by each run of the click handlers
    ButtonScene() {
        go = &Object("btn");
        go->AddComponent<Sprite>();
        button = &go->AddComponent<Button>();
        // Button::current is set while the click handlers run and is null again afterwards, so it
        // can be dereferenced here but not after the dispatch.
        button->onClick += [this] { delays.push_back(Button::current->DelayClick()); };
    }
    // Moves unscaled time to t seconds since the start.
    void At(double t) { engine.Step(t - engine.UnscaledTime()); }
};

TEST_F(ButtonScene, ClickDelayIsMeasuredFromTheLastAcceptedClick) {
    struct Case {
        double t;
        bool delayed;
    };
    // clickTime starts at 0: clicks in the first 0.3 s are flagged and do not move it.
    const Case cases[] = {{0.1, true},  {0.25, true},  {1.0, false},  {1.2, true},
                          {1.29, true}, {1.35, false}, {1.649, true}, {1.651, false}};
    // The click at 1.0 is accepted and becomes the reference. Those at 1.2 and 1.29 are flagged
    // and leave it alone, so 1.35 counts as 0.35 later and is accepted, although only 0.06 has
    // passed since the click before it. From 1.35, 1.649 is 0.299 away and flagged, and 1.651 is
    // 0.301 away and accepted.
    for (const auto& c : cases) {
        At(c.t);
        EventSystem::Click(*go);
        ASSERT_FALSE(delays.empty());
        EXPECT_EQ(delays.back(), c.delayed) << "click at " << c.t;
    }
    EXPECT_EQ(delays.size(), std::size(cases));  // the handlers run for every click
    EXPECT_EQ(Button::current, nullptr);
}

TEST_F(ButtonScene, AClickExactlyTheDelayAfterTheLastIsAccepted) {
    // 0.8f - 0.5f is exactly 0.3f: the comparison is strict, so this click is not delayed.
    for (double t : {0.5, 0.8, 1.1}) {
        // In float, 1.1f - 0.8f is also exactly 0.3f, so the third click meets the same edge, now
        // measured from the second click.
        At(t);
        EventSystem::Click(*go);
    }
    EXPECT_EQ(delays, (std::vector<bool>{false, false, false}));
}

TEST_F(ButtonScene, RightAndMiddleButtonsRunNothingAndChangeNothing) {
    At(1.0);
    EventSystem::Click(*go);  // accepted at 1.0
    // If either of these clicks moved clickTime to 1.5, the left click at 1.6 would be only 0.1
    // later and come out as delayed.
    At(1.5);
    EventSystem::Click(*go, EventSystem::kRightMouse);
    EventSystem::Click(*go, EventSystem::kMiddleMouse);
    EXPECT_EQ(delays.size(), 1u);
    At(1.6);
    EventSystem::Click(*go);  // 0.6 after the accepted click: not delayed
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_FALSE(delays.back());
    // A finger counts like the left button.
    At(1.7);
    // Only 0.1 after the click accepted at 1.6, so the finger is measured against the same
    // clickTime as the mouse.
    EventSystem::Click(*go, 0);
    ASSERT_EQ(delays.size(), 3u);
    EXPECT_TRUE(delays.back());
}

TEST_F(ButtonScene, ThrowingClickHandlerIsLoggedAndCountsAsAccepted) {
    engine::LogCapture log;
    // Removes the fixture's recording handler, so that delays stays empty unless the handler
    // behind the throwing one runs.
    button->onClick.Clear();
    button->onClick += [] { throw std::runtime_error("handler broke"); };
    button->onClick += [this] { delays.push_back(true); };  // after the throw: not run
    At(1.0);
    EventSystem::Click(*go);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "handler broke"));
    // The reset has to happen on the throwing path too, because code that looks at Button::current
    // would otherwise believe a handler is still running.
    EXPECT_EQ(Button::current, nullptr);
    EXPECT_TRUE(delays.empty());
    button->onClick.Clear();
    button->onClick += [this] { delays.push_back(Button::current->DelayClick()); };
    At(1.1);
    EventSystem::Click(*go);
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_TRUE(delays.back());  // clickTime moved to 1.0 despite the throw
}

TEST_F(ButtonScene, DisabledButtonIgnoresClicks) {
    // The collider is added before the button is disabled, since set_isEnabled switches it along
    // with the button's state.
    auto& box = go->AddComponent<engine::BoxCollider>();
    button->set_isEnabled(false);
    EXPECT_FALSE(box.enabled());
    EXPECT_EQ(button->state(), ButtonTint::State::Disabled);
    At(1.0);
    EventSystem::Click(*go);
    EXPECT_TRUE(delays.empty());
    button->set_isEnabled(true);
    // No time has passed since the ignored click. Handlers run for delayed clicks too, so the
    // count of 1 depends only on the button being enabled again.
    EventSystem::Click(*go);
    EXPECT_EQ(delays.size(), 1u);
}

TEST_F(ButtonScene, PressHookRunsEvenWhenThePressHandlersMayNot) {
    std::vector<std::string> hooked;
    int presses = 0;
    // The hook is one static function for all buttons and receives the pressed object. This lambda
    // captures a local by reference, so it must not be called after the test returns.
    Button::scaleTweenButtonFunction = [&](engine::GameObject& t) { hooked.push_back(t.name()); };
    button->onPress += [&] { ++presses; };
    go->AddComponent<engine::BoxCollider>();

    EventSystem::Press(*go);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(hooked.size(), 1u);
    EventSystem::Release(go, EventSystem::kLeftMouse);  // a release does nothing more
    EXPECT_EQ(hooked.size(), 1u);
    EXPECT_NE(button->state(), ButtonTint::State::Pressed);  // no pressed tint on a button

    button->set_isEnabled(false);
    EventSystem::Press(*go);
    EventSystem::Release(go, EventSystem::kLeftMouse);
    EXPECT_EQ(presses, 1);         // guard refused the handlers
    EXPECT_EQ(hooked.size(), 2u);  // the hook still ran

    button->set_isEnabled(true);
    button->clickAnimation = false;
    EventSystem::Press(*go);
    // clickAnimation turns off the hook only: the press handlers run a second time while the
    // hook's count stays at 2.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(hooked.size(), 2u);
}

TEST_F(ButtonScene, ThrowingPressHandlerDoesNotBlockLaterClicks) {
    engine::LogCapture log;
    int hooked = 0;
    Button::scaleTweenButtonFunction = [&](engine::GameObject&) { ++hooked; };
    button->onPress += [] { throw std::runtime_error("press broke"); };
    At(1.0);
    // The hook comes after the press handlers in the same call, so an exception from a handler
    // leaves before the hook is reached and hooked stays 0.
    EventSystem::Press(*go);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "press broke"));  // reached the dispatch
    EXPECT_EQ(Button::current, nullptr);
    EXPECT_EQ(hooked, 0);  // the error left the press handling
    // Releasing over the pressed object produces the click, which the fixture's handler records.
    // The failed press must leave no state behind that would stop it.
    EventSystem::Release(go, EventSystem::kLeftMouse);
    EXPECT_EQ(delays.size(), 1u);  // the click after it ran
}

TEST_F(ButtonScene, PressDuringAnotherButtonsHandlersOnlyRunsTheHook) {
    auto& other = Object("other");
    auto& b2 = other.AddComponent<Button>();
    int otherPresses = 0, hooked = 0;
    b2.onPress += [&] { ++otherPresses; };
    Button::scaleTweenButtonFunction = [&](engine::GameObject& t) {
        // Clicking the first button may run the hook for that button as well, so only calls for
        // the other object are counted.
        if (&t == &other) ++hooked;
    };
    // Sends the press from inside a click handler, while Button::current still points to the first
    // button. The second button then skips its own press handlers but still calls the hook.
    button->onClick += [&] { EventSystem::Notify(&other, [](PointerHandler& h) { h.OnPress(true); }); };
    EventSystem::Click(*go);
    EXPECT_EQ(otherPresses, 0);
    EXPECT_EQ(hooked, 1);
}

TEST_F(UiScene, TintFollowsPressAndRelease) {
    auto& go = Object("tinted");
    auto& sprite = go.AddComponent<Sprite>();
    sprite.color = {1, 1, 1, 1};
    auto& tint = go.AddComponent<ButtonTint>();
    EventSystem::Press(go);
    EXPECT_EQ(tint.state(), ButtonTint::State::Pressed);
    EXPECT_EQ(sprite.color, tint.pressed);
    EventSystem::Release(&go, EventSystem::kLeftMouse);  // mouse still over it
    EXPECT_EQ(tint.state(), ButtonTint::State::Hover);
    EventSystem::Press(go);
    auto& elsewhere = Object("elsewhere");
    // Released over a different object, the tint goes back to Normal and restores the sprite's
    // white, instead of stopping at Hover as above.
    EventSystem::Release(&elsewhere, EventSystem::kLeftMouse);
    EXPECT_EQ(tint.state(), ButtonTint::State::Normal);
    EXPECT_EQ(sprite.color, (Color{1, 1, 1, 1}));
    // With the controller scheme the release ends in Hover even though hover was cleared before
    // the press.
    EventSystem::currentScheme = EventSystem::ControlScheme::Controller;
    EventSystem::Hover(nullptr);
    EventSystem::Press(go);
    EventSystem::Release(&go, EventSystem::kLeftMouse);
    EXPECT_EQ(tint.state(), ButtonTint::State::Hover);
    // CacheDefaultColor takes the widget's colour as the normal one.
    sprite.color = {0.2f, 0.3f, 0.4f, 1};
    // The message is delivered by name. Without it the tint would keep the white it restored
    // earlier as its normal colour.
    go.BroadcastMessage("CacheDefaultColor");
    EXPECT_EQ(tint.defaultColor(), (Color{0.2f, 0.3f, 0.4f, 1}));
}

// ---- display states ----

TEST_F(UiScene, SpriteMaterialFollowsGreyThenBrightThenNormal) {
    auto normal = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
    auto atlas = AtlasAsset::Create(normal);
    auto own = std::make_shared<engine::Material>();
    struct Case {
        bool gray, bright, ownMaterial;
        const char* expect;
    };
    // The sprite's own material wins over both flags, grey wins over bright, and the atlas's
    // normal material is used when nothing else applies.
    const Case cases[] = {{false, false, false, "normal"}, {true, false, false, "gray"},
                          {false, true, false, "bright"},  {true, true, false, "gray"},
                          {true, true, true, "own"},       {false, false, true, "own"}};
    auto& go = Object("s");
    auto& sprite = go.AddComponent<Sprite>();
    sprite.set_atlas(atlas);
    for (const auto& c : cases) {
        // All three inputs are written in each round, so no case depends on the one before it; a
        // null material hands the choice back to the atlas.
        sprite.GrayScale(c.gray);
        sprite.Bright(c.bright);
        sprite.set_material(c.ownMaterial ? own : nullptr);
        auto m = sprite.material();
        // Comparing pointers works because the atlas returns the same grey and bright copies on
        // each call.
        std::string got = m == normal                             ? "normal"
                          : m == atlas->spriteMaterialGrayscale() ? "gray"
                          : m == atlas->spriteMaterialBright()    ? "bright"
                          : m == own                              ? "own"
                                                                  : "?";
        EXPECT_EQ(got, c.expect) << c.gray << c.bright << c.ownMaterial;
    }
    // With neither an own material nor an atlas there is no source left, and the result is null.
    sprite.set_material(nullptr);
    sprite.set_atlas(std::shared_ptr<Atlas>{});
    EXPECT_EQ(sprite.material(), nullptr);
}

TEST_F(UiScene, GreyStateRebuildsThePanelsDrawCalls) {
    auto normal = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
    auto atlas = AtlasAsset::Create(normal);
    auto& panelGo = Object("panel");
    auto& panel = panelGo.AddComponent<Panel>();
    auto& sprite = Object("s", &panelGo).AddComponent<Sprite>();
    sprite.set_atlas(atlas);
    panel.RebuildAllDrawCalls();
    ASSERT_EQ(panel.drawCalls().size(), 1u);
    EXPECT_EQ(panel.drawCalls()[0].baseMaterial, normal);
    // The rebuild happens inside this call: the panel is already clean afterwards and its draw
    // call uses the grey material, with no explicit rebuild in between.
    sprite.GrayScale(true);
    EXPECT_FALSE(panel.dirty());
    ASSERT_EQ(panel.drawCalls().size(), 1u);
    EXPECT_EQ(panel.drawCalls()[0].baseMaterial, atlas->spriteMaterialGrayscale());
    // The draw call renders with a material of its own, which must carry over the effect value
    // from the grey one.
    EXPECT_EQ(panel.drawCalls()[0].dynamicMaterial->GetFloat("_EffectAmount"), 1);
}

TEST(Atlas, GreyAndBrightCopiesAreMadeOnceAndNeverRefreshed) {
    auto normal =
        std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"), "atlas");
    normal->SetFloat("_Other", 7);
    AtlasAsset atlas;
    EXPECT_EQ(atlas.spriteMaterialGrayscale(), nullptr);  // nothing to copy yet
    atlas.set_spriteMaterial(normal);
    // The first request makes the copy from the normal material: it takes over _Other = 7 and adds
    // _EffectAmount = 1, and the source does not gain that property.
    auto gray = atlas.spriteMaterialGrayscale();
    auto bright = atlas.spriteMaterialBright();
    ASSERT_NE(gray, nullptr);
    ASSERT_NE(bright, nullptr);
    EXPECT_NE(gray, normal);
    EXPECT_EQ(gray->GetFloat("_EffectAmount"), 1);
    EXPECT_EQ(gray->GetFloat("_Other"), 7);
    EXPECT_EQ(bright->GetFloat("_Intensity"), 3);
    EXPECT_FALSE(normal->HasFloat("_EffectAmount"));
    atlas.set_spriteMaterialGrayscale(std::make_shared<engine::Material>());  // does nothing
    EXPECT_EQ(atlas.spriteMaterialGrayscale(), gray);
    // Replacing the source does not discard copies already made, so both getters keep returning
    // those built from the first material.
    atlas.set_spriteMaterial(std::make_shared<engine::Material>());
    EXPECT_EQ(atlas.spriteMaterialGrayscale(), gray);
    EXPECT_EQ(atlas.spriteMaterialBright(), bright);
}

TEST_F(UiScene, TextureGreyWritesTheSharedMaterial) {
    auto& go = Object("t");
    auto& tex = go.AddComponent<Texture>();
    tex.GrayScale(true);
    EXPECT_FALSE(tex.IsGrayScale());  // no own material
    auto mat = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Transparent Colored"));
    tex.set_material(mat);
    // The value goes into the material that was passed in, so anything else using that material
    // turns grey too.
    tex.GrayScale(true);
    EXPECT_TRUE(tex.IsGrayScale());
    EXPECT_EQ(mat->GetFloat(Texture::shader_effectAmount), 1);
    EXPECT_EQ(tex.ownMaterial(), mat);  // the material itself, not a copy
    tex.GrayScale(false);
    EXPECT_EQ(mat->GetFloat("_EffectAmount"), 0);
    // Grey is switched on again before copying; otherwise the copy would report false even if the
    // state were carried over.
    tex.GrayScale(true);
    auto& copyGo = engine.Instantiate(go, rootObject);
    EXPECT_FALSE(copyGo.GetComponent<Texture>()->IsGrayScale());  // display state is not copied
}

// ---- hooks ----

TEST_F(UiScene, ShaderHookServesEveryLookup) {
    std::vector<std::string> asked;
    // While a hook is set its answer is final: returning null makes FindShader return null even
    // for a shader the engine knows.
    Root::getShader = [&](const std::string& name) -> std::shared_ptr<const engine::Shader> {
        asked.push_back(name);
        return nullptr;
    };
    EXPECT_EQ(Root::FindShader("Unlit/Transparent Colored"), nullptr);

    // A clipped panel with a label asks for the clipped variant of the text shader.
    auto& panelGo = Object("clip");
    auto& panel = ClipPanel(panelGo, 100, 100);
    AddLabel(Object("l", &panelGo), "hi");
    // A texture without material looks up the default shader while its field stays empty.
    auto& tex = Object("t", &panelGo).AddComponent<Texture>();
    // Sorts the texture after the label, so that drawCalls()[0] is the text's draw call in the
    // checks below.
    tex.set_depth(1);
    // Drops the names requested during set-up, so the ones found later must come from the rebuild.
    asked.clear();
    panel.RebuildAllDrawCalls();
    ASSERT_EQ(panel.drawCalls().size(), 2u);
    // The draw call records the name it asked for even when no shader was found.
    EXPECT_EQ(panel.drawCalls()[0].shaderName, "Hidden/Unlit/Text 1");
    EXPECT_EQ(panel.drawCalls()[0].shader, nullptr);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Hidden/Unlit/Text 1"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Unlit/Transparent Colored"), asked.end());
    // A failed lookup is not stored, which lets the next rebuild search again and succeed.
    EXPECT_EQ(tex.shaderField, nullptr);

    // With the hook cleared the engine's search serves at once, and the texture keeps what it found.
    Root::getShader = nullptr;
    panel.RebuildAllDrawCalls();
    EXPECT_NE(panel.drawCalls()[0].shader, nullptr);
    EXPECT_EQ(panel.drawCalls()[0].shader->name(), "Hidden/Unlit/Text 1");
    auto kept = tex.shaderField;
    ASSERT_NE(kept, nullptr);
    int lookups = 0;
    // This hook only counts and passes the request on to the engine's own search.
    Root::getShader = [&](const std::string& n) {
        ++lookups;
        return engine::Shader::Find(n);
    };
    // The field is already filled, so shader() answers from it without asking the hook.
    tex.shader();
    tex.shader();
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(tex.shaderField, kept);
}

TEST_F(UiScene, FontHookAlwaysStartsFromTheFirstFont) {
    auto first = Font::Create("first");
    auto second = Font::Create("second");
    auto third = Font::Create("third");
    std::vector<std::string> asked;
    Root::getTrueTypeFont = [&](const FontPtr& f) {
        asked.push_back(f->name);
        // Any font but the first gets null, so passing an already substituted font back in would
        // show in the result.
        return f == first ? second : nullptr;
    };
    auto& go = Object("label");
    // The label is added while its object is inactive, so that the font is in place before
    // activation, which is when the hook is asked.
    go.SetActive(false);
    auto& label = go.AddComponent<Label>();
    label.set_trueTypeFont(first);
    go.SetActive(true);
    EXPECT_EQ(label.trueTypeFont(), second);
    // The font that was assigned is kept apart from the one in use, so a later substitution can
    // start from it again.
    EXPECT_EQ(label.initTrueTypeFont(), first);
    go.SetActive(false);
    Root::getTrueTypeFont = [&](const FontPtr& f) {
        asked.push_back(f->name);
        return third;
    };
    go.SetActive(true);
    EXPECT_EQ(label.trueTypeFont(), third);
    // One request per activation, both for "first"; starting from the font in use would have given
    // "second" the second time.
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "first"}));
    // No hook: no substitution; a label without a font never asks.
    Root::getTrueTypeFont = nullptr;
    auto& plain = Object("plain").AddComponent<Label>();
    EXPECT_EQ(plain.trueTypeFont(), nullptr);
    EXPECT_EQ(plain.initTrueTypeFont(), nullptr);
}
