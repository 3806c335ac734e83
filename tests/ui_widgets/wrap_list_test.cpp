// The recycling list and the scroll view's wrap mode.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "engine/engine.h"
#include "ui/ui.h"
#include "ui_widgets/ui_wrap_content.h"

using engine::GameObject;
using engine::Vector3;

namespace {

// A vertical list of 6 cells (100 apart) in a 400-high clipping panel with a scroll view.
struct WrapScene : ::testing::Test {
    engine::Engine engine;
    GameObject* panelGo = nullptr;
    ui::Panel* panel = nullptr;
    ui::ScrollView* sv = nullptr;
    GameObject* listGo = nullptr;
    UIWrapContent* list = nullptr;
    std::vector<GameObject*> cells;
    // realIndex last asked for per cell name, and every index asked for.
    std::map<std::string, int> shown;
    std::vector<int> asked;

    explicit WrapScene(int cellCount = 6,
                       ui::ScrollView::Movement movement = ui::ScrollView::Movement::Vertical) {
        engine::Debug::SetStderrEnabled(false);
        ui::EventSystem::Reset();
        auto& root = engine.CreateObject("UI Root");
        root.AddComponent<ui::Root>();
        panelGo = &engine.CreateObject("Scroll", &root);
        panel = &panelGo->AddComponent<ui::Panel>();
        panel->clipping = ui::Panel::Clipping::SoftClip;
        panel->clipSoftness = {0, 0};
        panel->baseClipRegion = {0, 0, 400, 400};
        sv = &panelGo->AddComponent<ui::ScrollView>();
        sv->movement = movement;
        listGo = &engine.CreateObject("List", panelGo);
        list = &listGo->AddComponent<UIWrapContent>();
        for (int i = 0; i < cellCount; ++i) {
            auto& cell = engine.CreateObject("cell" + std::to_string(i), listGo);
            auto& w = cell.AddComponent<ui::Sprite>();
            w.SetDimensions(100, 100);
            cells.push_back(&cell);
        }
        list->onInitializeItem = [this](GameObject& go, int, int realIndex) {
            shown[go.name()] = realIndex;
            asked.push_back(realIndex);
        };
    }
    ~WrapScene() override { ui::EventSystem::Reset(); }

    float Y(int cell) const { return cells[static_cast<size_t>(cell)]->localPosition.y; }
    float X(int cell) const { return cells[static_cast<size_t>(cell)]->localPosition.x; }
    int Shown(int cell) { return shown[cells[static_cast<size_t>(cell)]->name()]; }
    // Moves the view by dy in steps of at most 50 (each step runs a wrap pass).
    void Scroll(float dy) {
        while (dy != 0) {
            float step = std::clamp(dy, -50.0f, 50.0f);
            sv->MoveRelative({0, step, 0});
            dy -= step;
        }
    }
};

struct HorizontalScene : WrapScene {
    HorizontalScene() : WrapScene(6, ui::ScrollView::Movement::Horizontal) {}
};

}  // namespace

TEST_F(WrapScene, WorkedExampleFromTheTop) {
    list->InitScroll();
    list->SetMaxIndex(10);
    EXPECT_TRUE(sv->enabled());
    list->StartScroll(false, 0, false);
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(Y(k), 900.0f - 100.0f * static_cast<float>(k)) << k;
        EXPECT_EQ(Shown(k), k);
    }
    EXPECT_FLOAT_EQ(panelGo->localPosition.y, -750);
    // Item 0's cell spans the top 100 units of the panel.
    auto pc = panel->worldCorners();
    auto cc = cells[0]->GetComponent<ui::Sprite>()->worldCorners();
    EXPECT_FLOAT_EQ(cc[2].y, pc[2].y);
    EXPECT_FLOAT_EQ(cc[0].y, pc[2].y - 100);
    // The start position went to the scroll view for its bar.
    EXPECT_FLOAT_EQ(sv->WrapContent_InitPos().y, -750);
    EXPECT_EQ(sv->WrapContent(), list);
    EXPECT_FALSE(list->ChangeMaxIndex());
}

TEST_F(WrapScene, WorkedExampleFromItemThree) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->StartScroll(false, 3, false);
    EXPECT_FLOAT_EQ(panelGo->localPosition.y, -500);
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(Y(k), 600.0f - 100.0f * static_cast<float>(k));
        EXPECT_EQ(Shown(k), 3 + k);
    }
    // The last cell (at 100, more than 300 below the centre at 500) wrapped up to 700: item 2.
    EXPECT_FLOAT_EQ(Y(5), 700);
    EXPECT_EQ(Shown(5), 2);
}

TEST_F(WrapScene, ScrollingRecyclesCellsAndStaysWithinTheData) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, false);
    Scroll(900);  // to the end of the list and a little past it
    for (int i : asked) {
        EXPECT_GE(i, 0);
        EXPECT_LE(i, 9);
    }
    // The cells now cover the last items, each cell on its own place.
    std::set<int> items;
    for (int k = 0; k < 6; ++k) items.insert(Shown(k));
    EXPECT_EQ(items.size(), 6u);
    EXPECT_EQ(*items.rbegin(), 9);
    Scroll(-900);
    items.clear();
    for (int k = 0; k < 6; ++k) items.insert(Shown(k));
    EXPECT_EQ(*items.begin(), 0);
}

TEST_F(WrapScene, StartNearTheEndHidesCellsPastTheData) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->StartScroll(false, 7, false);
    for (int i : asked) {
        EXPECT_GE(i, 0);
        EXPECT_LE(i, 9);
    }
    int active = 0;
    for (auto* c : cells) active += c->activeSelf() ? 1 : 0;
    EXPECT_EQ(active, 4);                     // items 6 to 9
    EXPECT_EQ(list->ActiveChildCount(), 4);   // the hidden cells are not active...
    EXPECT_TRUE(sv->shouldMoveVertically());  // ...but still count as content, so the list scrolls back
    // Scrolling back up brings the hidden cells back with real items.
    Scroll(-400);
    for (auto* c : cells) EXPECT_TRUE(c->activeSelf()) << c->name();
    for (int i : asked) EXPECT_LE(i, 9);
}

TEST_F(WrapScene, ContentThatFitsSwitchesScrollingOff) {
    auto& barGo = engine.CreateObject("VBar");
    auto& bar = barGo.AddComponent<ui::ScrollBar>();
    sv->verticalScrollBar = &bar;
    list->InitScroll();
    list->SetMaxIndex(4);  // 4 active cells of 100 in a 400-high panel: fits (400 >= 400)
    EXPECT_FALSE(sv->enabled());
    EXPECT_FALSE(barGo.activeSelf());
    EXPECT_EQ(list->ActiveChildCount(), 4);
    list->SetDivideIndex(2);  // the first group adds 40: no longer fits
    EXPECT_TRUE(sv->enabled());
    EXPECT_TRUE(barGo.activeSelf());
    EXPECT_TRUE(list->DragEnableOld());
    list->SetDivideIndex(0);  // fits again, but the list overflowed before at this count
    EXPECT_EQ(list->DivideIndex(), -1);
    EXPECT_TRUE(sv->enabled());
    list->SetMaxIndex(4);  // same count: changes nothing
    EXPECT_FALSE(list->ChangeMaxIndex());
    EXPECT_TRUE(list->DragEnableOld());
    EXPECT_TRUE(sv->enabled());
    list->SetMaxIndex(3);  // a new count forgets the overflow
    EXPECT_TRUE(list->ChangeMaxIndex());
    EXPECT_FALSE(sv->enabled());
    // Enabling the list again forgets it too.
    list->SetMaxIndex(5);
    EXPECT_TRUE(sv->enabled());
    listGo->SetActive(false);
    listGo->SetActive(true);
    EXPECT_FALSE(list->DragEnableOld());
}

TEST_F(WrapScene, DividerIndexOutsideTheListRemovesTheDivider) {
    auto& divider = engine.CreateObject("Divider", panelGo);
    list->InitScroll();
    list->SetMaxIndex(10);
    list->SetDivideItem(&divider);
    for (int index : {0, 10}) {  // 0 and maxIndex + 1
        list->SetDivideIndex(3);
        EXPECT_EQ(list->DivideIndex(), 3);
        divider.SetActive(true);
        list->SetDivideIndex(index);
        EXPECT_EQ(list->DivideIndex(), -1) << index;
        EXPECT_FALSE(divider.activeSelf()) << index;
    }
    list->SetDivideIndex(3);
    list->HideDivideItem();
    EXPECT_EQ(list->DivideIndex(), -1);
    EXPECT_FALSE(divider.activeSelf());
}

TEST_F(WrapScene, FirstGroupCellsWrapUpShiftedAndTheDividerFollows) {
    auto& divider = engine.CreateObject("Divider", listGo->parent());
    list->InitScroll();
    list->SetMaxIndex(10);
    list->SetDivideItem(&divider);
    list->SetDivideIndex(3);  // items 0, 1, 2 form the first group
    divider.SetActive(false);
    list->StartScroll(false, 0, false);
    Scroll(600);  // down the list: cells wrap downwards, at their logical places
    for (int k = 0; k < 6; ++k) {
        float y = Y(k);
        EXPECT_FLOAT_EQ(std::fmod(y, 100.0f), 0.0f) << "cell " << k << " at " << y;
    }
    Scroll(-600);  // back up: cells wrapping into the first group are shown 40 higher
    std::map<int, float> yOfItem;
    for (int k = 0; k < 6; ++k) yOfItem[Shown(k)] = Y(k);
    ASSERT_TRUE(yOfItem.count(0) && yOfItem.count(2) && yOfItem.count(3));
    EXPECT_FLOAT_EQ(yOfItem[0], 940);
    EXPECT_FLOAT_EQ(yOfItem[2], 740);
    EXPECT_FLOAT_EQ(yOfItem[3], 600);  // not in the first group
    // The divider sits 80 below the last first-group item's logical place.
    EXPECT_TRUE(divider.activeSelf());
    EXPECT_FLOAT_EQ(divider.localPosition.y, 620);
}

TEST_F(WrapScene, EndPositionCapsTheStartTarget) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->Set_DiffSpringPanel(0, -800);
    list->StartScroll(false, 0, false);
    EXPECT_FLOAT_EQ(panelGo->localPosition.y, -800);  // min(-750, -800)
    EXPECT_FLOAT_EQ(sv->WrapContent_Diff().y, -800);
}

TEST_F(WrapScene, NoEndPositionNeverCaps) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, false);
    EXPECT_FLOAT_EQ(panelGo->localPosition.y, -750);
}

TEST_F(WrapScene, ContinueRefillsInPlace) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, false);
    Scroll(130);
    Vector3 view = panelGo->localPosition;
    std::vector<float> ys;
    for (int k = 0; k < 6; ++k) ys.push_back(Y(k));
    asked.clear();
    list->StartScroll(true, 0, false);
    EXPECT_EQ(panelGo->localPosition, view);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(Y(k), ys[static_cast<size_t>(k)]);
    EXPECT_GE(asked.size(), 6u);
}

TEST_F(WrapScene, MomentumNudgeAndMomentom) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, true);
    EXPECT_FLOAT_EQ(sv->currentMomentum.y, -0.0005f);
    EXPECT_TRUE(sv->mShouldMove);
    list->Momentom(-3);
    EXPECT_FLOAT_EQ(sv->currentMomentum.y, 3);
    float before = panelGo->localPosition.y;
    engine.StepFrames(30);
    EXPECT_GT(panelGo->localPosition.y, before + 20);  // the view glides down the list
}

TEST_F(WrapScene, SortsAndJump) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, false);
    // Shuffle the names; alphabetic order lays the cells out downwards from y = 0.
    cells[0]->set_name("z");
    list->SortAlphabetically();
    EXPECT_EQ(list->Children().back().get(), cells[0]);
    EXPECT_FLOAT_EQ(cells[0]->localPosition.y, -500);
    for (int i : asked) EXPECT_LE(i, 9);  // cells below y = 0 are hidden, not filled
    list->SortBasedOnScrollMovement();
    EXPECT_EQ(list->Children().front().get(), cells[1]);  // the topmost first

    asked.clear();
    list->Jump(4);
    for (int i : asked) {
        EXPECT_GE(i, 0);
        EXPECT_LE(i, 9);
    }
    EXPECT_EQ(shown[list->Children()[0]->name()], 4);
}

TEST_F(HorizontalScene, HorizontalListGrowsToTheRight) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, false);
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(X(k), 100.0f * static_cast<float>(k));
        EXPECT_EQ(Shown(k), k);
    }
    EXPECT_FLOAT_EQ(panelGo->localPosition.x, -150);  // (int)(400 * -0.5) + 50
    for (int i = 0; i < 20; ++i) sv->MoveRelative({-50, 0, 0});
    for (int i : asked) EXPECT_LE(i, 9);
    std::set<int> items;
    for (int k = 0; k < 6; ++k) items.insert(Shown(k));
    EXPECT_EQ(*items.rbegin(), 9);
}

TEST_F(HorizontalScene, NegativeMinIndexPlacesAndFillsCellsDownToIt) {
    list->InitScroll();
    list->minIndex = -2;
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, false);
    for (int i = 0; i < 8; ++i) sv->MoveRelative({50, 0, 0});  // towards the left of item 0
    std::map<float, int> itemAt;
    for (int k = 0; k < 6; ++k)
        if (cells[static_cast<size_t>(k)]->activeSelf()) itemAt[X(k)] = Shown(k);
    EXPECT_EQ(itemAt, (std::map<float, int>{{-200, -2}, {-100, -1}, {0, 0}, {100, 1}, {200, 2}, {300, 3}}));
    for (int i : asked) EXPECT_GE(i, -2);
}

TEST_F(WrapScene, NegativeMinIndexOnAVerticalListPlacesCellsPastTheLastItemHidden) {
    list->InitScroll();
    list->minIndex = -2;
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, false);
    Scroll(1200);
    std::set<float> hiddenAt;
    for (int k = 0; k < 6; ++k)
        if (!cells[static_cast<size_t>(k)]->activeSelf()) hiddenAt.insert(Y(k));
    EXPECT_EQ(hiddenAt, (std::set<float>{-200, -100}));
    for (int i : asked) EXPECT_LE(i, 9);
    for (int k = 0; k < 6; ++k) EXPECT_GE(Y(k), -200) << k;
}

TEST_F(WrapScene, PositiveMinIndexStopsTheWrapAboveIt) {
    list->InitScroll();
    list->minIndex = 3;
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, false);
    Scroll(1200);
    for (int k = 0; k < 6; ++k) EXPECT_GE(Y(k), 300) << k;
    for (int i : asked) EXPECT_LE(i, 6);  // item maxIndex - 3 is the last a cell reaches
}

namespace {

// The start target and the recorded start position of one StartScroll.
struct StartCase {
    const char* name;
    ui::ScrollView::Movement movement;
    bool centring;
    bool centrePivot;
    bool oldHorizontal;
    int items;
    int startIndex;
    float target;    // the view's position on the axis after the start
    float recorded;  // the start position handed to the scroll view's wrap mode
};

}  // namespace

TEST(WrapStart, TargetAndRecordedStartByCase) {
    using M = ui::ScrollView::Movement;
    const StartCase cases[] = {
        // centring: the view stays enabled even when the content fits, so the start index counts
        {"centring, vertical, fits", M::Vertical, true, false, true, 4, 1, -100, -150},
        {"centring, vertical", M::Vertical, true, false, true, 10, 3, -500, -750},
        {"centring, horizontal", M::Horizontal, true, false, true, 10, 0, 750, 750},
        {"centring, horizontal, from item 2", M::Horizontal, true, false, true, 10, 2, 500, 750},
        // horizontal, centre pivot and the active cells narrower than the panel
        {"horizontal, fits", M::Horizontal, false, true, true, 3, 0, -100, -100},
        {"horizontal, centre pivot but overflowing", M::Horizontal, false, true, true, 10, 0, -150, -150},
        {"horizontal, old formula, from item 2", M::Horizontal, false, false, true, 10, 2, -400, -150},
        {"horizontal, new formula, long row", M::Horizontal, false, false, false, 10, 0, 750, 750},
        {"horizontal, new formula, long row, from item 2", M::Horizontal, false, false, false, 10, 2, 500,
         750},
        {"horizontal, new formula, short row", M::Horizontal, false, false, false, 4, 0, -150, -150},
        // a vertical list that fits is disabled, so its start index is ignored
        {"vertical, fits", M::Vertical, false, false, true, 4, 2, -150, -150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Scene : WrapScene {
            explicit Scene(M m) : WrapScene(6, m) {}
            void TestBody() override {}
        } scene(c.movement);
        if (c.centring) {
            auto& centreGo = scene.engine.CreateObject("Centre");
            centreGo.SetActive(false);  // present, but never recentres the view itself
            scene.sv->centerOnChild = &centreGo.AddComponent<ui::CenterOnChild>();
        }
        if (c.centrePivot) scene.sv->contentPivot = ui::Pivot::Center;
        scene.list->InitScroll();
        scene.list->SetCalculate_Old(c.oldHorizontal);
        scene.list->SetMaxIndex(c.items);
        scene.list->StartScroll(false, c.startIndex, false);
        const bool horizontal = c.movement == M::Horizontal;
        const Vector3 at = scene.panelGo->localPosition;
        EXPECT_FLOAT_EQ(horizontal ? at.x : at.y, c.target);
        const Vector3 start = scene.sv->WrapContent_InitPos();
        EXPECT_FLOAT_EQ(horizontal ? start.x : start.y, c.recorded);
    }
}

TEST_F(WrapScene, UpdateItemAllRefillsEveryCellInListOrder) {
    list->InitScroll();
    list->SetMaxIndex(10);
    list->StartScroll(false, 0, false);
    Scroll(130);
    std::vector<std::pair<int, int>> filled;  // (wrapIndex, realIndex)
    list->onInitializeItem = [&filled](GameObject&, int wrapIndex, int realIndex) {
        filled.emplace_back(wrapIndex, realIndex);
    };
    std::vector<std::pair<int, int>> expected;
    for (int k = 0; k < 6; ++k) expected.emplace_back(k, Shown(k));
    std::vector<float> ys;
    for (int k = 0; k < 6; ++k) ys.push_back(Y(k));
    list->UpdateItemAll();
    EXPECT_EQ(filled, expected);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(Y(k), ys[static_cast<size_t>(k)]);  // nothing moved
}

TEST_F(WrapScene, CullContentFollowsTheItemCountAtEachWrapPass) {
    list->InitScroll();
    list->cullContent = false;
    list->SetMaxIndex(10);
    EXPECT_FALSE(list->cullContent);  // set by a wrap pass, not by the count
    list->StartScroll(false, 0, false);
    EXPECT_TRUE(list->cullContent);  // 9 >= 6 cells
    for (auto [items, cull] : {std::pair{6, false}, {7, true}, {2, false}}) {
        list->SetMaxIndex(items);
        list->WrapContent();
        EXPECT_EQ(list->cullContent, cull) << items;
    }
}

// ---- the scroll view's wrap mode ----

namespace {
struct WrapBarScene : WrapScene {
    GameObject* barGo = nullptr;
    ui::ScrollBar* bar = nullptr;
    WrapBarScene() {
        barGo = &engine.CreateObject("VBar");
        auto& bg = barGo->AddComponent<ui::Sprite>();
        bg.SetDimensions(10, 400);
        auto& thumbGo = engine.CreateObject("Thumb", barGo);
        auto& fg = thumbGo.AddComponent<ui::Sprite>();
        bar = &barGo->AddComponent<ui::ScrollBar>();
        bar->backgroundWidget = &bg;
        bar->foregroundWidget = &fg;
        bar->fillDirection = ui::ProgressBar::FillDirection::TopToBottom;
        sv->verticalScrollBar = bar;
        list->InitScroll();
        list->SetMaxIndex(10);
        list->StartScroll(false, 0, false);
        sv->Set_WrapContent_InitPos({0, -750, 0}, {0, 150});
        engine.Step(1.0 / 60);  // the scroll view starts and binds its bar
    }
};
}  // namespace

TEST_F(WrapBarScene, BarMapsLinearlyBetweenStartAndEnd) {
    for (auto [y, v] : {std::pair{-750.0f, 0.0f}, {-300.0f, 0.5f}, {150.0f, 1.0f}}) {
        sv->MoveTarget({0, y, 0});
        EXPECT_NEAR(bar->value(), v, 1e-5) << y;
    }
    // The thumb's size follows the view's share of the whole travel.
    EXPECT_NEAR(bar->barSize(), 400.0f / 1300.0f, 1e-5);
}

TEST_F(WrapBarScene, DraggingTheBarSpringsTheView) {
    sv->MoveTarget({0, -750, 0});
    bar->Set(0.25f, true);
    auto* spring = panelGo->GetComponent<ui::PanelSpring>();
    ASSERT_NE(spring, nullptr);
    EXPECT_FLOAT_EQ(spring->target.y, -525);
    EXPECT_FLOAT_EQ(spring->strength, 8);
    engine.AdvanceSeconds(3);
    EXPECT_NEAR(panelGo->localPosition.y, -525, 0.5);
    EXPECT_FALSE(spring->enabled());
    EXPECT_NEAR(bar->value(), 0.25f, 0.01f);  // the wrap path followed the view without moving it back
}

TEST_F(WrapBarScene, EqualStartAndEndReadAsZero) {
    sv->Set_WrapContent_InitPos({0, -750, 0}, {0, -750});
    sv->MoveTarget({0, -600, 0});
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(WrapScene, ZeroStartRecordsTheCurrentPosition) {
    list->InitScroll();
    panelGo->localPosition = {0, 123, 0};
    sv->Set_WrapContent_InitPos({}, {0, 9});
    EXPECT_FLOAT_EQ(sv->WrapContent_InitPos().y, 123);
    EXPECT_FLOAT_EQ(sv->WrapContent_Diff().y, 9);
    // Wrap mode decides from the cells: 6 x 100 against 400.
    EXPECT_TRUE(sv->Use_WrapContent());
    EXPECT_TRUE(sv->shouldMoveVertically());
    panel->baseClipRegion.w = 600;
    EXPECT_FALSE(sv->shouldMoveVertically());  // 600 - 600 is not above 0
}

TEST_F(WrapScene, ADestroyedCellLeavesOnlyItsOwnGap) {
    list->InitScroll();
    list->SetMaxIndex(10);
    engine.Destroy(*cells[2]);
    engine.Step(1.0 / 60);
    list->StartScroll(false, 0, false);  // cells at 900, 800, (700), 600, 500, 400
    // At the end of the list the cell of item 3 has wrapped to item 9; only the
    // destroyed cell's place (item 8) stays empty.
    Scroll(650);
    std::map<int, float> yOfItem;
    for (int k : {0, 1, 3, 4, 5})
        if (cells[static_cast<size_t>(k)]->activeSelf()) yOfItem[Shown(k)] = Y(k);
    ASSERT_TRUE(yOfItem.count(9));
    EXPECT_FLOAT_EQ(yOfItem[9], 0);
    EXPECT_FLOAT_EQ(Y(3), 0);
    EXPECT_FALSE(yOfItem.count(8));
    // And back at the top every live cell is where it started.
    Scroll(-650);
    for (int k : {0, 1, 3}) EXPECT_FLOAT_EQ(Y(k), 900.0f - 100.0f * static_cast<float>(k)) << k;
}
