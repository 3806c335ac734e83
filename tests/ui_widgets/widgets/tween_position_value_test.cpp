/*
 * Checks TweenPositionValue, which adds the interpolated value to the position at each sample
 * instead of setting it, so the distance depends on the number of samples. Where exact sums
 * matter, tests disable the tween and call Sample by hand; otherwise engine steps run it. Local
 * and world space, anchored widgets and Begin, which returns a plain ui::TweenPosition, are
 * covered too.
 */
#include "ui_widgets/tween_position_value.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "ui/widget.h"

using engine::Vector3;

namespace {

void ExpectVec(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.z, want.z, 1e-4);
}

// Runs a tween of one second to its end in frames of dt; x moved.
float RunToEnd(double dt) {
    engine::Engine e;
    auto& go = e.CreateObject("Mover");
    auto& tw = go.AddComponent<TweenPositionValue>();
    tw.from = {0, 0, 0};
    tw.to = {10, 0, 0};
    tw.duration = 1;
    tw.ignoreTimeScale = false;
    // Steps through two seconds, twice the duration, so the tween is over whatever dt is: 20 steps
    // at 0.1 s.
    e.StepFrames(static_cast<int>(2 / dt), dt);
    return go.localPosition.x;
}

}  // namespace

TEST(TweenPositionValue, EachStepAddsTheInterpolatedValue) {
    engine::Engine e;
    auto& go = e.CreateObject("Mover");
    go.localPosition = {5, 5, 5};
    auto& tw = go.AddComponent<TweenPositionValue>();
    tw.set_enabled(false);
    tw.from = tw.to = {1, 0, 0};
    for (float f : {0.0f, 0.3f, 1.0f}) tw.Sample(f, false);
    ExpectVec(go.localPosition, {8, 5, 5});  // one unit per step, wherever the tween is

    tw.from = {0, 0, 0};
    tw.to = {10, 0, 0};
    // With 0 to 10 on x, the factor 0.25 adds 2.5 and 0.5 adds 5, which takes x from 8 to 15.5.
    tw.Sample(0.25f, false);
    tw.Sample(0.5f, true);
    ExpectVec(go.localPosition, {15.5f, 5, 5});
    ExpectVec(tw.value(), go.localPosition);
    ExpectVec(tw.position(), go.localPosition);
}

TEST(TweenPositionValue, ManyShortStepsGoFartherThanFewLongOnes) {
    // A rise from 0 to 10 averages about 5 per sample, so some 60 samples add about 300 and some
    // 10 about 50. The factor 3 leaves room for the exact number of samples.
    float fine = RunToEnd(1.0 / 60);
    float coarse = RunToEnd(1.0 / 10);
    EXPECT_GT(fine, coarse * 3);
    EXPECT_GT(coarse, 10.0f);  // more than a plain tween would
}

TEST(TweenPositionValue, AnAnchoredWidgetMovesByItsAnchorsInLocalSpace) {
    engine::Engine e;
    auto& parent = e.CreateObject("Frame");
    auto& frame = parent.AddComponent<ui::Widget>();
    frame.SetDimensions(400, 400);
    auto& go = e.CreateObject("Badge", &parent);
    auto& w = go.AddComponent<ui::Widget>();
    w.SetDimensions(100, 100);
    // The offsets are left, bottom, right and top. In a frame 400 wide, edges at 10 and 400 - 290
    // = 110 match the widget's width of 100.
    w.SetAnchor(&parent, 10, 10, -290, -290);
    w.UpdateAnchors();
    // The tween offers 7 on z, so a z that stays 2 shows that the anchored move skips this axis.
    go.localPosition.z = 2;
    const Vector3 start = go.localPosition;
    const float left = w.leftAnchor.absolute;
    auto& tw = go.AddComponent<TweenPositionValue>();
    tw.set_enabled(false);
    tw.from = tw.to = {5, 3, 7};
    tw.Sample(0.5f, false);
    ExpectVec(go.localPosition, {start.x + 5, start.y + 3, 2});  // z never changes
    // The anchor offset must move along, or the UpdateAnchors call below would pull the widget
    // back to its old place.
    EXPECT_NEAR(w.leftAnchor.absolute, left + 5, 1e-4);
    w.UpdateAnchors();  // the anchors hold the new place
    ExpectVec(go.localPosition, {start.x + 5, start.y + 3, 2});

    // In world space the same widget moves freely, z included.
    tw.worldSpace = true;
    const Vector3 world = go.Position();
    tw.Sample(0.5f, false);
    ExpectVec(go.Position(), {world.x + 5, world.y + 3, world.z + 7});
}

TEST(TweenPositionValue, StartAndEndTakeTheCurrentValue) {
    engine::Engine e;
    auto& parent = e.CreateObject("Parent");
    parent.localPosition = {100, 0, 0};
    auto& go = e.CreateObject("Mover", &parent);
    go.localPosition = {3, 4, 0};
    auto& tw = go.AddComponent<TweenPositionValue>();
    tw.set_enabled(false);
    tw.SetStartToCurrentValue();
    ExpectVec(tw.from, {3, 4, 0});
    tw.Sample(0, false);
    ExpectVec(go.localPosition, {6, 8, 0});  // doubled in its own space
    tw.worldSpace = true;
    // Now read in world space: the parent's 100 plus the local 6 gives 106.
    tw.SetEndToCurrentValue();
    ExpectVec(tw.to, {106, 8, 0});
}

TEST(TweenPositionValue, BeginStartsThePlainPositionTween) {
    engine::Engine e;
    auto& go = e.CreateObject("Mover");
    go.localPosition = {1, 2, 3};
    // With duration 0 the target is reached inside Begin, without an engine step, and the tween
    // comes back disabled.
    ui::TweenPosition& now = TweenPositionValue::Begin(go, 0, {7, 8, 9});
    ExpectVec(go.localPosition, {7, 8, 9});
    EXPECT_FALSE(now.enabled());
    EXPECT_EQ(go.GetComponent<TweenPositionValue>(), nullptr);

    auto& other = e.CreateObject("Other");
    other.localPosition = {1, 1, 1};
    ui::TweenPosition& later = TweenPositionValue::Begin(other, 0.5f, {4, 4, 4}, true);
    EXPECT_TRUE(later.worldSpace);
    EXPECT_TRUE(later.enabled());
    ExpectVec(later.from, {1, 1, 1});
    ExpectVec(later.to, {4, 4, 4});
    e.StepFrames(60);
    // The plain tween sets the position and so ends on the target; adding at each step would have
    // carried the object past it.
    ExpectVec(other.localPosition, {4, 4, 4});
    EXPECT_EQ(other.GetComponent<TweenPositionValue>(), nullptr);
}
