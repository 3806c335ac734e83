#pragma once
// Progress bars, sliders and scroll bars.
//
// A bar has a value from 0 to 1 shown by its foreground (over a background)
// and optionally a thumb. Its alpha fades the whole bar: the bar remembers the
// root alpha last set and shows each of its three parts at that alpha times the
// part's cap, and switches a part's collider off when the part is as good as
// invisible. Dragging the bar or its parts changes the value; every change runs
// the value-change handlers.
#include <memory>

#include "ui/base.h"
#include "ui/events.h"

namespace ui {

class Widget;

class ProgressBar : public engine::Component, public PointerHandler {
  public:
    enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<Widget> foregroundWidget;
    Ref<Widget> backgroundWidget;
    ObjRef thumb;
    FillDirection fillDirection = FillDirection::LeftToRight;
    int numberOfSteps = 0;  // 0: continuous

    // Value-change handlers; `current` is the bar while they run.
    HandlerList onChange;
    static ProgressBar* current;

    float value() const { return value_; }
    void set_value(float v) { Set(v, true); }
    // Sets the value (clamped, stepped); a change updates the parts and, with notify, runs
    // the handlers.
    void Set(float v, bool notify);

    // Root alpha last set (when set), else the foreground's, the background's, the
    // thumb's widget's, else 1.
    float alpha() const;
    // Shows each part at the clamped alpha times its cap; a part's collider stays on only
    // while the part shows above 0.001.
    void set_alpha(float v);
    // Root alpha = 1; the parts are not touched.
    void InitAlpha() { Default_Root_Alpha = 1; }
    // Caps of the foreground, background and thumb; applied at the next alpha set.
    void Set_AlphaRate(float fg, float bg, float thumbCap) {
        mFG_MaxAlpha = fg;
        mBG_MaxAlpha = bg;
        mThumb_MaxAlpha = thumbCap;
    }

    // Shows the value on the parts now.
    virtual void ForceUpdate();
    bool isHorizontal() const {
        return fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
    }
    bool isInverted() const {
        return fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
    }

    void OnPress(bool isPressed) override;
    void OnDrag(Vector2 delta) override;
    virtual const char* kind() const { return "progressbar"; }

  protected:
    void Start() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<ProgressBar>(*this); }
    // Length along the fill axis that a drag maps onto the value range.
    virtual float DragLength() const;

  private:
    friend class ScrollView;
    void SetPartAlpha(Widget* w, float cap, float a);

    float value_ = 1;
    float Default_Root_Alpha = -1;
    float mFG_MaxAlpha = 1;
    float mBG_MaxAlpha = 1;
    float mThumb_MaxAlpha = 1;
};

class Slider : public ProgressBar {
  public:
    const char* kind() const override { return "slider"; }

  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Slider>(*this); }
};

// A bar whose foreground is a thumb of a size (share of the track) at the value's place.
class ScrollBar : public ProgressBar {
  public:
    float barSize() const { return barSize_; }
    void set_barSize(float s);
    void ForceUpdate() override;
    const char* kind() const override { return "scrollbar"; }

  protected:
    float DragLength() const override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<ScrollBar>(*this); }

  private:
    float barSize_ = 1;
};

// Forwards the pointer events of a bar's part (background, foreground, thumb) to the bar's object.
class BarPart : public engine::Component, public PointerHandler {
  public:
    ObjRef bar;
    void OnPress(bool on) override;
    void OnDrag(Vector2 d) override;
    void OnClick() override;

  protected:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<BarPart>(*this); }
};

}  // namespace ui
