#pragma once
// Scroll views, the drag forwarder of their content, and the centring component.
//
// A scroll view sits on a clipping panel's object and moves that object (and
// the clip offset the other way) so the content slides through the clip
// region: by drags, by momentum after a drag, by springs, and by its scroll
// bars. It keeps the content within bounds when dragged past them.
//
// Wrap mode serves a recycling list on the scroll view's first child (a few
// cells standing for many items): whether an axis can scroll comes from the
// list's cells, and the scroll bar on the list's axis maps linearly between two
// recorded positions of the view instead of following the content bounds.
//
// Scroll bars that are not always shown fade in while the view moves or while
// the user holds the bar, and fade out otherwise.
#include <memory>
#include <string>

#include "ui/base.h"
#include "ui/events.h"

namespace ui {

class Panel;
class ProgressBar;
class CenterOnChild;

// What wrap mode needs of the recycling list on the scroll view's first child.
class WrapList {
  public:
    virtual ~WrapList() = default;
    virtual int WrapItemSize() const = 0;          // cell pitch along the axis
    virtual int WrapActiveChildCount() const = 0;  // cells that count as content
};

class ScrollView : public engine::Component, public PointerHandler {
  public:
    enum class Movement { Horizontal = 0, Vertical = 1, Unrestricted = 2, Custom = 3 };
    enum class DragEffect { None = 0, Momentum = 1, MomentumAndSpring = 2 };
    enum class ShowCondition { Always = 0, OnlyIfNeeded = 1, WhenDragging = 2 };

    Movement movement = Movement::Horizontal;
    Vector2 customMovement{1, 0};
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    bool restrictWithinPanel = true;
    float momentumAmount = 35;
    Pivot contentPivot = Pivot::TopLeft;
    Ref<ProgressBar> horizontalScrollBar;
    Ref<ProgressBar> verticalScrollBar;
    ShowCondition showScrollBars = ShowCondition::OnlyIfNeeded;

    // Momentum of the view (units per 1/60 s), applied late in each frame while the
    // should-move flag is set and no touch drags it.
    Vector3 currentMomentum;
    bool mShouldMove = false;
    // Content bounds are up to date; cleared to have them measured again.
    bool mCalculatedBounds = false;
    // The touch dragging the view; -10 when none.
    int mDragID = -10;
    // Bar callbacks are ignored while set.
    bool mIgnoreCallbacks = false;
    // The centring component on the content, if any (it registers itself).
    Ref<CenterOnChild> centerOnChild;

    Panel* panel() const;

    // Virtual operations, in this order.
    // Content bounds in the panel object's space (widgets below the panel).
    virtual Bounds bounds();
    virtual bool shouldMoveHorizontally();
    virtual bool shouldMoveVertically();
    virtual bool shouldMove();
    // Moves the view so that its local position on the movement axis equals the argument.
    virtual void MoveTarget(Vector3 relative);
    // Shows the view's place on the bars (with recalculation: measures the content again).
    virtual void UpdateScrollbars(bool recalculateBounds);
    // Places the view at shares of the content: (0, 0) left and top edges, (1, 1) right and bottom.
    virtual void SetDragAmount(float x, float y, bool updateScrollbars);
    // Moves the panel object by d and the clip offset by -d; updates the bars.
    virtual void MoveRelative(Vector3 d);

    // Moves by a world offset.
    void MoveAbsolute(Vector3 worldOffset);
    // Brings the content back within the clip region (instantly, or by a spring);
    // true when it had to move.
    bool RestrictWithinBounds(bool instant, bool horizontal = true, bool vertical = true);
    void DisableSpring();
    // The view's own reset: the content's pivot corner at the region's.
    void ResetPosition();
    void InvalidateBounds() { mCalculatedBounds = false; }
    bool canMoveHorizontally() const;
    bool canMoveVertically() const;

    // Touches: a press starts a drag, drags move the view, the release lets momentum run.
    void Press(bool pressed);
    void Drag(Vector2 delta);
    void OnPress(bool pressed) override { Press(pressed); }
    void OnDrag(Vector2 delta) override { Drag(delta); }

    // Wrap mode.
    bool Use_WrapContent() const { return m_Use_WrapContent; }
    void set_Use_WrapContent(bool on) { m_Use_WrapContent = on; }
    // The list on the first child, kept once found; none when wrap mode is off.
    WrapList* WrapContent();
    void Init_WrapContentSetting();
    // The position at bar value 0 (recorded at the first read when none is set).
    Vector3 WrapContent_InitPos();
    // Start position (the current local position when forcePos is zero) and end position.
    void Set_WrapContent_InitPos(Vector3 forcePos, Vector2 diff);
    const Vector2& WrapContent_Diff() const { return m_WrapContent_Diff; }
    // The three alpha caps of each existing bar.
    void Set_ScrollBarAlphaRate(float fg, float bg, float thumb);
    // Root alpha 1 for each bar whose axis should move.
    void ViewScrollBarAlpha();
    // Value-change handlers of the bars.
    void OnScrollBar_Horizontal();
    void OnScrollBar_Vertical();

    const char* kind() const { return "scrollview"; }

  protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void LateUpdate() override;
    std::shared_ptr<Component> Clone() const override;

    // The toolkit's own bar update for one axis.
    void UpdateBar(ProgressBar* bar, bool horizontal, const Bounds& b);

  private:
    void SetUpBars();
    void UpdateScrollbars_WrapContent(ProgressBar* slider, float amount);
    bool OnScrollBar_WrapContent();
    bool OnScrollBar_Inner();
    void OnSpringPanelFinished();
    void Press_ScrollBar_Horizantal(GameObject& go, bool isPressed);
    void Press_ScrollBar_Vertical(GameObject& go, bool isPressed);
    void FadeScrollBars();
    float WrapBarValue(bool horizontal) const;
    Vector2 ViewMin() const;
    Vector2 ViewMax() const;

    bool started_ = false;
    bool suppressBarUpdate_ = false;  // SetDragAmount without a bar update
    Ref<Panel> panel_;

    bool m_Use_WrapContent = false;
    Ref<engine::Component> m_WrapContent;  // a component that is a WrapList
    Vector3 m_WrapContent_InitPos;
    Vector2 m_WrapContent_Diff;
    bool m_Press_ScrollBar_Horizantal = false;
    bool m_Press_ScrollBar_Vertical = false;
    bool m_ChangeHorizontalBar = false;
    bool m_ChangeVerticalBar = false;
    static constexpr float FadeInSpeed = 8.0f;
    static constexpr float FadeOutSpeed = 2.0f;

    Bounds bounds_;
    Vector2 pressDelta_;
};

// On a widget of the content: forwards its presses and drags to the scroll view above.
class DragScrollView : public engine::Component, public PointerHandler {
  public:
    Ref<ScrollView> scrollView;
    void OnPress(bool pressed) override;
    void OnDrag(Vector2 delta) override;

  protected:
    void Start() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<DragScrollView>(*this); }
};

// On a scroll view's content: after a drag, springs the child nearest to the
// region's centre into the centre.
class CenterOnChild : public engine::Component {
  public:
    float springStrength = 8;
    HandlerList onFinished;
    GameObject* centeredObject() const { return centered_.get(); }

    // Centres the child nearest to the centre of the region.
    void Recenter();
    // Centres the given child.
    void CenterOn(GameObject* target);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<CenterOnChild>(*this); }

  private:
    ObjRef centered_;
    Ref<ScrollView> scrollView_;
};

}  // namespace ui
