// Progress bars (alpha caps, colliders), scroll views (moves, drags, bounds) and the bars' fading.
#include "ui_fixture.h"

using namespace ui;
using uitest::UiScene;

namespace {

// A bar with a foreground, a background and a thumb, each on its own object.
struct BarScene : UiScene {
    engine::GameObject* barGo = nullptr;
    ProgressBar* bar = nullptr;
    Sprite* fg = nullptr;
    Sprite* bg = nullptr;
    Sprite* thumb = nullptr;
    BarScene() {
        barGo = &Object("Bar");
        auto& bgGo = Object("bg", barGo);
        bg = &bgGo.AddComponent<Sprite>();
        bg->SetDimensions(200, 20);
        auto& fgGo = Object("fg", barGo);
        fg = &fgGo.AddComponent<Sprite>();
        fg->SetDimensions(200, 20);
        auto& thumbGo = Object("thumb", barGo);
        thumb = &thumbGo.AddComponent<Sprite>();
        bar = &barGo->AddComponent<ProgressBar>();
        bar->foregroundWidget = fg;
        bar->backgroundWidget = bg;
        bar->thumb = &thumbGo;
    }
};

}  // namespace

TEST_F(BarScene, AlphaReportsTheRootOnceSetElseThePartsInOrder) {
    fg->set_alpha(0.7f);
    bg->set_alpha(0.2f);
    EXPECT_FLOAT_EQ(bar->alpha(), 0.7f);  // never set: the foreground's
    bar->foregroundWidget.reset();
    EXPECT_FLOAT_EQ(bar->alpha(), 0.2f);  // then the background's
    bar->backgroundWidget.reset();
    thumb->set_alpha(0.4f);
    EXPECT_FLOAT_EQ(bar->alpha(), 0.4f);  // then the thumb's widget
    bar->thumb.reset();
    EXPECT_FLOAT_EQ(bar->alpha(), 1);  // else 1
    bar->foregroundWidget = fg;
    bar->set_alpha(0.5f);
    fg->set_alpha(0.9f);
    EXPECT_FLOAT_EQ(bar->alpha(), 0.5f);  // once set, whatever the parts show
    bar->set_alpha(1.5f);
    EXPECT_FLOAT_EQ(bar->alpha(), 1.5f);
    EXPECT_FLOAT_EQ(fg->alpha(), 1);
    bar->InitAlpha();
    EXPECT_FLOAT_EQ(bar->alpha(), 1);
}

TEST_F(BarScene, CapsScaleThePartsAndSwitchTheirColliders) {
    auto& fgBox = fg->gameObject().AddComponent<engine::BoxCollider>();
    auto& bgBox = bg->gameObject().AddComponent<engine::BoxCollider2D>();  // a 2D collider serves too
    auto& thumbBox = thumb->gameObject().AddComponent<engine::BoxCollider>();
    bar->Set_AlphaRate(1, 0.3f, 1);
    EXPECT_FLOAT_EQ(bg->alpha(), 1);  // caps wait for the next alpha set
    struct Case {
        float alpha, fg, bg, thumb;
        bool fgOn, bgOn, thumbOn;
    };
    const Case cases[] = {
        {1, 1, 0.3f, 1, true, true, true},           {0.002f, 0.002f, 0.0006f, 0.002f, true, false, true},
        {0.5f, 0.5f, 0.15f, 0.5f, true, true, true}, {-1, 0, 0, 0, false, false, false},
        {2, 1, 0.3f, 1, true, true, true},
    };
    for (const auto& c : cases) {
        bar->set_alpha(c.alpha);
        SCOPED_TRACE(c.alpha);
        EXPECT_NEAR(fg->alpha(), c.fg, 1e-6);
        EXPECT_NEAR(bg->alpha(), c.bg, 1e-6);
        EXPECT_NEAR(thumb->alpha(), c.thumb, 1e-6);
        EXPECT_EQ(fgBox.enabled(), c.fgOn);
        EXPECT_EQ(bgBox.enabled(), c.bgOn);
        EXPECT_EQ(thumbBox.enabled(), c.thumbOn);
    }
    bar->set_alpha(-1);
    fg->set_alpha(0.25f);
    EXPECT_FLOAT_EQ(bar->alpha(), 0.25f);  // a negative root falls back to the parts
}

TEST_F(BarScene, ValueChangesNotifyAndDragsMoveTheValue) {
    int changes = 0;
    ProgressBar* seen = nullptr;
    bar->onChange += [&] {
        ++changes;
        seen = ProgressBar::current;
    };
    bar->Set(0.25f, true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, bar);
    EXPECT_EQ(ProgressBar::current, nullptr);
    EXPECT_EQ(fg->width(), 50);  // the foreground shows a quarter of the background
    bar->Set(0.25f, true);       // no change, no notice
    bar->Set(0.5f, false);
    EXPECT_EQ(changes, 1);
    bar->set_value(3);
    EXPECT_FLOAT_EQ(bar->value(), 1);
    bar->numberOfSteps = 5;
    bar->Set(0.3f, false);
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    bar->numberOfSteps = 0;
    Frames(1);  // the bar starts and forwards its parts' events
    bar->Set(0, false);
    EventSystem::Drag(thumb->gameObject(), {50, 0});
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
    // Presses on a part reach listeners on the bar's object.
    int presses = 0;
    EventListener::Get(*barGo).onPress += [&](engine::GameObject&, bool on) { presses += on ? 1 : 0; };
    EventSystem::Press(bg->gameObject());
    EXPECT_EQ(presses, 1);
}

TEST_F(UiScene, ScrollBarThumbCoversItsShare) {
    auto& barGo = Object("SB");
    auto& bg = barGo.AddComponent<Sprite>();
    bg.SetDimensions(20, 400);
    auto& thumbGo = Object("thumb", &barGo);
    auto& fg = thumbGo.AddComponent<Sprite>();
    auto& sb = barGo.AddComponent<ScrollBar>();
    sb.backgroundWidget = &bg;
    sb.foregroundWidget = &fg;
    sb.fillDirection = ProgressBar::FillDirection::BottomToTop;
    sb.set_barSize(0.25f);
    sb.Set(0, false);
    EXPECT_EQ(fg.height(), 100);
    EXPECT_FLOAT_EQ(thumbGo.Position().y, -150);  // at the bottom of the track
    sb.Set(1, false);
    EXPECT_FLOAT_EQ(thumbGo.Position().y, 150);
}

// ---- scroll views ----

namespace {

// A 300 x 200 clipping panel with a scroll view over a column of 5 items 100 high (500 in all).
struct ScrollScene : UiScene {
    engine::GameObject* panelGo = nullptr;
    Panel* panel = nullptr;
    ScrollView* sv = nullptr;
    engine::GameObject* content = nullptr;
    std::vector<Sprite*> items;
    ScrollScene() {
        panelGo = &Object("Scroll");
        panel = &ClipPanel(*panelGo, 300, 200);
        sv = &panelGo->AddComponent<ScrollView>();
        sv->movement = ScrollView::Movement::Vertical;
        content = &Object("Content", panelGo);
        for (int i = 0; i < 5; ++i) {
            auto& go = Object("item" + std::to_string(i), content);
            go.localPosition = {0, 50.0f - 100.0f * static_cast<float>(i), 0};
            auto& s = go.AddComponent<Sprite>();
            s.SetDimensions(300, 100);
            go.AddComponent<engine::BoxCollider>();
            s.autoResizeBoxCollider = true;
            s.ResizeCollider();
            go.AddComponent<DragScrollView>();
            items.push_back(&s);
        }
    }
    float ViewY() const { return panelGo->localPosition.y; }
};

struct FadeScene : ScrollScene {
    ScrollBar* vbar = nullptr;
    Sprite* vfg = nullptr;
    FadeScene() {
        auto& barGo = Object("VBar");
        auto& bg = barGo.AddComponent<Sprite>();
        bg.SetDimensions(10, 200);
        auto& fgGo = Object("thumb", &barGo);
        vfg = &fgGo.AddComponent<Sprite>();
        vbar = &barGo.AddComponent<ScrollBar>();
        vbar->backgroundWidget = &bg;
        vbar->foregroundWidget = vfg;
        vbar->fillDirection = ProgressBar::FillDirection::TopToBottom;
        sv->verticalScrollBar = vbar;
    }
};

}  // namespace

TEST_F(ScrollScene, AxesScrollOnlyWhenTheContentIsLonger) {
    EXPECT_TRUE(sv->shouldMoveVertically());     // 500 > 200
    EXPECT_FALSE(sv->shouldMoveHorizontally());  // 300 - 300 = 0
    panel->clipSoftness = {10, 10};
    EXPECT_TRUE(sv->shouldMoveHorizontally());  // soft clipping adds twice the softness: 320 > 300
    EXPECT_TRUE(sv->shouldMove());
}

TEST_F(ScrollScene, MoveTargetFollowsTheMovementAxis) {
    struct Case {
        ScrollView::Movement movement;
        engine::Vector2 custom;
        engine::Vector3 expect;
    };
    const Case cases[] = {
        {ScrollView::Movement::Horizontal, {1, 0}, {30, 0, 0}},
        {ScrollView::Movement::Vertical, {1, 0}, {0, 40, 0}},
        {ScrollView::Movement::Unrestricted, {1, 0}, {30, 0, 0}},
        {ScrollView::Movement::Custom, {0, 1}, {0, 40, 0}},
        {ScrollView::Movement::Custom, {0.5f, 1}, {30, 0, 0}},
    };
    for (const auto& c : cases) {
        panelGo->localPosition = {};
        panel->set_clipOffset({});
        sv->movement = c.movement;
        sv->customMovement = c.custom;
        sv->MoveTarget({30, 40, 0});
        EXPECT_EQ(panelGo->localPosition, c.expect) << static_cast<int>(c.movement);
        EXPECT_EQ(panel->clipOffset(), (engine::Vector2{-c.expect.x, -c.expect.y}));
    }
}

TEST_F(ScrollScene, DragMovesTheViewAndRestrictsItOnRelease) {
    Frames(1);
    sv->ResetPosition();  // top of the content at the top of the view
    EXPECT_FLOAT_EQ(ViewY(), 0);
    EventSystem::Drag(items[1]->gameObject(), {0, 120}, EventSystem::kLeftMouse, 4);
    EXPECT_FLOAT_EQ(ViewY(), 120);
    Frames(120);
    // Momentum carried it further; never past the end (300 of overflow).
    EXPECT_GT(ViewY(), 120);
    EXPECT_LE(ViewY(), 300.5f);
    // Dragged far past the top: springs back within bounds.
    EventSystem::Drag(items[0]->gameObject(), {0, -800}, EventSystem::kLeftMouse, 8);
    Frames(180);
    EXPECT_NEAR(ViewY(), 0, 0.5);
    // A disabled scroll view ignores drags.
    sv->set_enabled(false);
    EventSystem::Drag(items[0]->gameObject(), {0, 100});
    EXPECT_NEAR(ViewY(), 0, 0.5);
}

TEST_F(ScrollScene, HitTestingFindsTheItemUnderAPointInsideTheClipRegion) {
    EXPECT_EQ(EventSystem::Raycast({0, 50}), &items[0]->gameObject());
    EXPECT_EQ(EventSystem::Raycast({0, -50}), &items[1]->gameObject());
    EXPECT_EQ(EventSystem::Raycast({0, -150}), nullptr);  // item 2 lies outside the region
    items[1]->gameObject().GetComponent<engine::BoxCollider>()->set_enabled(false);
    EXPECT_EQ(EventSystem::Raycast({0, -50}), nullptr);
    sv->MoveRelative({0, 100, 0});  // item 2 comes into view
    EXPECT_EQ(EventSystem::Raycast({0, -50}), &items[2]->gameObject());
}

TEST_F(FadeScene, BarsFadeInWhileMovingAndOutAfter) {
    engine::LogCapture log;
    Frames(1);
    EXPECT_FLOAT_EQ(vbar->alpha(), 0);  // not always shown: starts hidden
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "bmin: "));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "contentSize: 500, viewSize: 200"));
    // The user drags: fades in at 8 per second.
    EventSystem::Press(items[0]->gameObject());
    EventSystem::Move({0, 10});
    Frames(3, 0.05);
    EXPECT_NEAR(vbar->alpha(), 1, 1e-5);  // 3 x 0.05 x 8 > 1, clamped
    EXPECT_NEAR(vfg->alpha(), 1, 1e-5);
    EventSystem::Release(nullptr, EventSystem::kLeftMouse);
    sv->currentMomentum = {};
    Frames(1, 0.1);
    EXPECT_NEAR(vbar->alpha(), 0.8f, 1e-5);  // out at 2 per second
    Frames(10, 0.1);
    EXPECT_FLOAT_EQ(vbar->alpha(), 0);
}

TEST_F(FadeScene, MovingTheBarShowsItForOneMoreStep) {
    Frames(1);
    vbar->Set(0.5f, true);  // the user moved the view through the bar
    EXPECT_NEAR(ViewY(), 150, 0.01);
    Frames(1, 0.05);
    EXPECT_NEAR(vbar->alpha(), 0.4f, 1e-5);
    Frames(1, 0.05);
    EXPECT_NEAR(vbar->alpha(), 0.3f, 1e-5);
    // Holding the bar keeps it visible.
    EventSystem::Press(vbar->gameObject());
    Frames(2, 0.05);
    EXPECT_NEAR(vbar->alpha(), 1, 1e-5);
    EventSystem::Release(nullptr, EventSystem::kLeftMouse);
    Frames(1, 0.05);
    EXPECT_NEAR(vbar->alpha(), 0.9f, 1e-5);
}

TEST_F(FadeScene, ContentThatFitsKeepsItsBarsHiddenEvenWhenHeld) {
    panel->baseClipRegion.w = 600;
    Frames(1);
    EventSystem::Press(vbar->gameObject());
    Frames(5, 0.05);
    EXPECT_FLOAT_EQ(vbar->alpha(), 0);
}

TEST_F(FadeScene, AlwaysShownBarsNeverFade) {
    sv->showScrollBars = ScrollView::ShowCondition::Always;
    Frames(1);
    EXPECT_FLOAT_EQ(vbar->alpha(), 1);
    Frames(30, 0.1);
    EXPECT_FLOAT_EQ(vbar->alpha(), 1);
}

TEST_F(FadeScene, BarSetUpIsIdempotentAndCachesColours) {
    auto& tint = vfg->gameObject().AddComponent<ButtonTint>();
    vfg->color = {0.1f, 0.2f, 0.3f, 1};
    Frames(1);
    EXPECT_EQ(tint.defaultColor(), (Color{0.1f, 0.2f, 0.3f, 1}));  // "CacheDefaultColor" reached it
    size_t handlers = vbar->onChange.size();
    size_t presses = EventListener::Get(vbar->gameObject()).onPress.size();
    panelGo->SetActive(false);
    panelGo->SetActive(true);
    EXPECT_EQ(vbar->onChange.size(), handlers);
    EXPECT_EQ(EventListener::Get(vbar->gameObject()).onPress.size(), presses);
    // ViewScrollBarAlpha writes the root alpha only.
    sv->ViewScrollBarAlpha();
    EXPECT_FLOAT_EQ(vbar->alpha(), 1);
    EXPECT_FLOAT_EQ(vfg->alpha(), 0);
    sv->Set_ScrollBarAlphaRate(1, 0.5f, 1);
    vbar->set_alpha(1);
    EXPECT_FLOAT_EQ(vbar->backgroundWidget->alpha(), 0.5f);
}
