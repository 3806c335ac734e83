#pragma once
// Labels: a widget that prints a text.
//
// The printed size is measured, not rendered: each code point advances by the
// font's advance times the font size, lines are the font size high plus the
// line spacing. Overflow decides what happens when the text does not fit:
// shrink and clamp wrap the text at the width, resize-freely sizes the label to
// the text, resize-height wraps and grows the height, and the marquee mode
// (FlowText) turns a label whose text is wider than the label into a scrolling
// marquee, built by the marquee builder hook.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/font.h"
#include "ui/widget.h"

namespace ui {

// The scroller of a marquee (lives on the marquee's panel object).
class Marquee {
  public:
    virtual ~Marquee() = default;
    // Puts the copies back at their start positions.
    virtual void ResetPosition() = 0;
};

class Label : public Widget {
  public:
    enum class Overflow {
        ShrinkContent = 0,
        ClampContent = 1,
        ResizeFreely = 2,
        ResizeHeight = 3,
        FlowText = 4
    };

    Overflow overflowMethod = Overflow::ShrinkContent;
    int fontSize = 20;
    int spacingY = 0;
    Color effectColor{0, 0, 0, 1};

    const std::string& text() const { return text_; }
    // The text setter: an equal text does nothing; an empty (or missing) text clears the
    // label unless it is empty already; a new text is processed and a marquee label
    // checks its length.
    void set_text(const std::optional<std::string>& value);

    const FontPtr& trueTypeFont() const { return font_; }
    // Changes the font and prints the text again.
    void set_trueTypeFont(FontPtr font);
    // The first true-type font the label had when it was enabled.
    void SetInitTrueTypeFont(FontPtr font) { initFont = std::move(font); }
    const FontPtr& initTrueTypeFont() const { return initFont; }

    // Size of the text as printed, and the text with its line breaks.
    Vector2 printedSize() const { return printedSize_; }
    const std::string& processedText() const { return processedText_; }
    // Width and height of a text printed in one run, without wrapping.
    Vector2 MeasureFree(const std::string& text) const;
    // Prints the text again (sizes, wrapping).
    void ProcessText();

    // Sizes the label to its printed text.
    void MakePixelPerfect() override;

    // The marquee check of a FlowText label (a label already in a marquee only resets it).
    void CheckTextLength();
    // Resets the marquee that this label belongs to (its scroller on the parent or grandparent).
    void ResetPosition();

    // Builds a marquee for a FlowText label whose text is wider than the label (w, h: the
    // label's own size). Empty: FlowText labels stay ordinary labels.
    using MarqueeBuilder = std::function<void(Label& label, int w, int h)>;
    static MarqueeBuilder marqueeBuilder;
    // Told after a label's text changed; a text may change more than once
    // within a frame (the player's terminal view). Empty: nobody is told.
    using TextObserver = std::function<void(const Label& label)>;
    static TextObserver textObserver;
    // Name of the panel object of a marquee.
    static constexpr const char* kMarqueePanelName = "FlowTextPanel";

    std::string defaultShaderName() const override { return "Unlit/Text"; }
    const char* kind() const override { return "label"; }

  protected:
    void OnEnable() override;
    void Start() override;
    void OnDimensionsChanged() override;
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Label>(*this); }

  private:
    std::string text_;
    FontPtr font_;
    FontPtr initFont;
    Vector2 printedSize_;
    std::string processedText_;
    bool processing_ = false;
};

// Number of code points of a UTF-8 text (bytes that do not start a sequence count alone).
size_t CountCodePoints(const std::string& utf8);

}  // namespace ui
