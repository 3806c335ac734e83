/*
 * Checks two helpers that change a ui::Texture: TextureScale enlarges it once at the start on
 * screens wider than the design, and UITextureFlow shifts its UV offset with scaled time. Tests
 * build a small engine, set sizes or rates, step it by fixed times and compare the result with
 * numbers worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "ui/root.h"
#include "ui/texture.h"
#include "ui_widgets/texture_scale.h"

namespace {

// Holds the design size set on the root, the device's screen, the texture's size before the first
// step and the size wanted after it.
struct Screen {
    int designW, designH, screenW, screenH;
    int texW, texH;
    int wantW, wantH;
};

}  // namespace

TEST(TextureScale, GrowsOnlyOnScreensWiderThanTheDesign) {
    // The factor f is the screen's width-to-height ratio over that of the design: 2400/1080 over
    // 1280/720 is 1.25. The second case gives 0.45 / 0.5625 = 0.8, and a factor below 1 leaves the
    // size alone.
    const Screen cases[] = {
        {720, 1280, 1080, 1920, 300, 200, 300, 200},    // same ratio: unchanged
        {720, 1280, 1080, 2400, 300, 200, 300, 200},    // taller screen: unchanged
        {1280, 720, 2400, 1080, 1280, 720, 1600, 900},  // f = 1.25
        {1280, 720, 2000, 1000, 4, 12, 4, 14},          // f = 1.125: 4.5 -> 4, 13.5 -> 14 (halves to even)
        {1280, 720, 2000, 1000, 20, 36, 22, 40},        // 22.5 -> 22, 40.5 -> 40
    };
    for (const auto& c : cases) {
        engine::Engine e;
        e.Device().screen_width = c.screenW;
        e.Device().screen_height = c.screenH;
        auto& root = e.CreateObject("UI Root").AddComponent<ui::Root>();
        root.manualWidth = c.designW;
        root.manualHeight = c.designH;
        auto& go = e.CreateObject("Background", &root.gameObject());
        auto& tex = go.AddComponent<ui::Texture>();
        tex.SetDimensions(c.texW, c.texH);
        go.AddComponent<TextureScale>();
        e.Step(1.0 / 60);
        SCOPED_TRACE(testing::Message()
                     << c.designW << "x" << c.designH << " on " << c.screenW << "x" << c.screenH);
        EXPECT_EQ(tex.width(), c.wantW);
        EXPECT_EQ(tex.height(), c.wantH);
        // Once only: a later change of screen is not followed.
        e.Device().screen_width = c.screenW * 4;
        // Four times the width would raise f to 4 even in the first case, so a second scaling
        // would show.
        e.StepFrames(3);
        EXPECT_EQ(tex.width(), c.wantW);
    }
}

TEST(TextureScale, BringsItsTextureAndDoesNothingWithoutARoot) {
    engine::Engine e;
    e.Device().screen_width = 2400;
    e.Device().screen_height = 1080;
    auto& go = e.CreateObject("Background");
    // The object has no texture yet; adding TextureScale creates one. Its size is set before the
    // first step, when scaling would happen.
    go.AddComponent<TextureScale>();
    auto* tex = go.GetComponent<ui::Texture>();
    ASSERT_NE(tex, nullptr);
    tex->SetDimensions(128, 72);
    e.Step(1.0 / 60);
    EXPECT_EQ(tex->width(), 128);
    EXPECT_EQ(tex->height(), 72);
}

TEST(UITextureFlow, MovesTheUvOffsetAndWrapsTowardZero) {
    engine::Engine e;
    auto& go = e.CreateObject("Clouds");
    auto& tex = go.AddComponent<ui::Texture>();
    tex.set_uvRect({0, 0, 0.5f, 2});
    auto& flow = go.AddComponent<UITextureFlow>();
    e.Step(0.3);  // start: moves already
    EXPECT_NEAR(tex.uvRect().x, 0.3f, 1e-5);
    EXPECT_NEAR(tex.uvRect().y, 0.3f, 1e-5);
    e.StepFrames(2, 0.3);
    EXPECT_NEAR(tex.uvRect().x, 0.9f, 1e-5);
    // 0.9 + 0.3 = 1.2, of which only the fraction 0.2 stays.
    e.Step(0.3);
    EXPECT_NEAR(tex.uvRect().x, 0.2f, 1e-5);  // from just under 1 back to just above 0
    EXPECT_EQ(tex.uvRect().width, 0.5f);
    EXPECT_EQ(tex.uvRect().height, 2.0f);

    flow.animRate = {-0.5f, 0};
    tex.set_uvRect({0, 0, 1, 1});
    e.StepFrames(6, 0.3);  // -0.15 per step: -0.9 after 6
    EXPECT_NEAR(tex.uvRect().x, -0.9f, 1e-5);
    EXPECT_EQ(tex.uvRect().y, 0.0f);
    // The seventh step reaches -1.05, and dropping the whole part keeps the sign: -0.05, where
    // rounding down would leave 0.95.
    e.Step(0.3);
    EXPECT_NEAR(tex.uvRect().x, -0.05f, 1e-5);  // wrapped back to about 0

    // Scaled time stands still: so does the image.
    e.SetTimeScale(0);
    float x = tex.uvRect().x;
    e.StepFrames(5, 0.3);
    EXPECT_EQ(tex.uvRect().x, x);
}
