// Scrolls a recycling list of 8 cells back and forth for 1,000 frames over 100,
// 10,000 and 1,000,000 items. The cost of a frame must not grow with the item
// count: the largest list may cost at most 1.2 times the smallest. Every list
// must also have moved the same way: as far, and onto the same items, as the
// smallest (far from the origin, coordinates lose precision).
//
//   wrap_list_bench [frames]   (exit code 1 when a check fails)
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

struct Run {
    double micros_per_frame = 0;
    float moved = 0;     // how far the view went along the list
    int first_item = 0;  // the lowest item a cell shows at the end
};

Run Scroll(int items, int frames) {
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
    std::vector<int> shown(8, -1);
    list.onInitializeItem = [&shown](engine::GameObject& go, int wrapIndex, int realIndex) {
        go.GetComponent<ui::Label>()->set_text("item " + std::to_string(realIndex));
        shown[static_cast<size_t>(wrapIndex)] = realIndex;
    };
    list.InitScroll();
    list.SetMaxIndex(items);
    list.StartScroll(false, 0, false);
    engine.Step(1.0 / 60);

    // The same path for every size: 50 items down and back, 25 units a frame.
    const float step = 25;
    const int leg = 200;
    const float from = panelGo.localPosition.y;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        float dy = (f / leg) % 2 == 0 ? step : -step;
        sv.MoveRelative({0, dy, 0});
        engine.Step(1.0 / 60);
    }
    auto end = std::chrono::steady_clock::now();
    Run run;
    run.micros_per_frame = std::chrono::duration<double, std::micro>(end - start).count() / frames;
    run.moved = panelGo.localPosition.y - from;
    run.first_item = items;
    for (size_t k = 0; k < shown.size(); ++k)
        if (list.Children()[k]->activeSelf()) run.first_item = std::min(run.first_item, shown[k]);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetStderrEnabled(false);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const std::vector<int> sizes{100, 10'000, 1'000'000};
    std::vector<double> best(sizes.size(), 1e300);
    std::vector<Run> last(sizes.size());
    Scroll(100, frames / 4 + 1);  // warm-up
    for (int round = 0; round < 5; ++round)
        for (size_t i = 0; i < sizes.size(); ++i) {
            last[i] = Scroll(sizes[i], frames);
            best[i] = std::min(best[i], last[i].micros_per_frame);
        }
    std::printf("wrap list, 8 cells, %d frames (best of 5)\n", frames);
    bool same_path = true;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const bool same = last[i].moved == last[0].moved && last[i].first_item == last[0].first_item;
        same_path = same_path && same;
        std::printf("  %9d items: %8.2f us/frame, moved %.1f to item %d%s\n", sizes[i], best[i],
                    static_cast<double>(last[i].moved), last[i].first_item,
                    same ? "" : " (not as the smallest)");
    }
    double ratio = best.back() / best.front();
    std::printf("  largest / smallest: %.3f (limit 1.2)\n", ratio);
    std::printf("  every list moved as the smallest: %s\n", same_path ? "yes" : "no");
    return ratio <= 1.2 && same_path ? 0 : 1;
}
