// Scrolls a recycling list of 8 cells back and forth for 1,000 frames over 100,
// 10,000 and 1,000,000 items. The cost of a frame must not grow with the item
// count: the largest list may cost at most 1.2 times the smallest.
//
//   wrap_list_bench [frames]   (exit code 1 when the limit is exceeded)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "ui/ui.h"
#include "ui_widgets/ui_wrap_content.h"

namespace {

double MicrosPerFrame(int items, int frames) {
    engine::Engine engine;
    auto& root = engine.CreateObject("UI Root");
    root.AddComponent<ui::Root>();
    auto& panelGo = engine.CreateObject("Scroll", &root);
    auto& panel = panelGo.AddComponent<ui::Panel>();
    panel.clipping = ui::Panel::Clipping::SoftClip;
    panel.clipSoftness = {0, 0};
    panel.baseClipRegion = {0, 0, 400, 600};
    auto& sv = panelGo.AddComponent<ui::ScrollView>();
    sv.movement = ui::ScrollView::Movement::Vertical;
    sv.restrictWithinPanel = false;
    auto& listGo = engine.CreateObject("List", &panelGo);
    auto& list = listGo.AddComponent<UIWrapContent>();
    for (int i = 0; i < 8; ++i) {
        auto& cell = engine.CreateObject("cell" + std::to_string(i), &listGo);
        auto& label = cell.AddComponent<ui::Label>();
        label.overflowMethod = ui::Label::Overflow::ClampContent;
        label.SetDimensions(400, 100);
    }
    list.onInitializeItem = [](engine::GameObject& go, int, int realIndex) {
        go.GetComponent<ui::Label>()->set_text("item " + std::to_string(realIndex));
    };
    list.InitScroll();
    list.SetMaxIndex(items);
    list.StartScroll(false, 0, false);
    engine.Step(1.0 / 60);

    // The same path for every size: 50 items down and back, 25 units a frame.
    const float step = 25;
    const int leg = 200;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        float dy = (f / leg) % 2 == 0 ? step : -step;
        sv.MoveRelative({0, dy, 0});
        engine.Step(1.0 / 60);
    }
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetStderrEnabled(false);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const std::vector<int> sizes{100, 10'000, 1'000'000};
    std::vector<double> best(sizes.size(), 1e300);
    MicrosPerFrame(100, frames / 4 + 1);  // warm-up
    for (int round = 0; round < 5; ++round)
        for (size_t i = 0; i < sizes.size(); ++i)
            best[i] = std::min(best[i], MicrosPerFrame(sizes[i], frames));
    std::printf("wrap list, 8 cells, %d frames (best of 5)\n", frames);
    for (size_t i = 0; i < sizes.size(); ++i) std::printf("  %9d items: %8.2f us/frame\n", sizes[i], best[i]);
    double ratio = best.back() / best.front();
    std::printf("  largest / smallest: %.3f (limit 1.2)\n", ratio);
    return ratio <= 1.2 ? 0 : 1;
}
