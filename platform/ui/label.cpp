#include "ui/label.h"

#include <cmath>
#include <cstdint>

#include "ui/root.h"

namespace ui {

Label::MarqueeBuilder Label::marqueeBuilder;
Label::TextObserver Label::textObserver;

size_t CountCodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace {
std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        auto nl = s.find('\n', start);
        out.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

// Splits a UTF-8 text into its code points.
std::vector<std::string> CodePoints(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        while (i + len > s.size()) --len;
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}
}  // namespace

void Label::set_text(const std::optional<std::string>& value) {
    if (value && *value == text_) return;
    if (!value || value->empty()) {
        if (text_.empty()) return;
        text_.clear();
        MarkAsChanged();
        ProcessText();
    } else {
        text_ = *value;
        MarkAsChanged();
        ProcessText();
        if (overflowMethod == Overflow::FlowText) CheckTextLength();
    }
    if (autoResizeBoxCollider) ResizeCollider();
    if (textObserver) textObserver(*this);
}

void Label::set_trueTypeFont(FontPtr font) {
    if (font == font_) return;
    font_ = std::move(font);
    MarkAsChanged();
    ProcessText();
}

Vector2 Label::MeasureFree(const std::string& text) const {
    float advance = (font_ ? font_->advance : 0.5f) * static_cast<float>(fontSize);
    auto lines = SplitLines(text);
    size_t widest = 0;
    for (auto& l : lines) widest = std::max(widest, CountCodePoints(l));
    float h = static_cast<float>(lines.size()) * static_cast<float>(fontSize) +
              static_cast<float>(lines.size() - 1) * static_cast<float>(spacingY);
    return {static_cast<float>(widest) * advance, h};
}

void Label::ProcessText() {
    if (processing_) return;  // sizing the label calls back here
    processing_ = true;
    if (overflowMethod == Overflow::ResizeFreely) {
        Vector2 s = MeasureFree(text_);
        SetDimensions(static_cast<int>(std::ceil(s.x)), static_cast<int>(std::ceil(s.y)));
        processedText_ = text_;
    } else if (overflowMethod == Overflow::FlowText) {
        processedText_ = text_;
    } else {
        // Wrap at the width: words stay whole unless one alone is wider than a line.
        float advance = (font_ ? font_->advance : 0.5f) * static_cast<float>(fontSize);
        size_t perLine =
            advance > 0
                ? static_cast<size_t>(std::max(1.0f, std::floor(static_cast<float>(width_) / advance)))
                : SIZE_MAX;
        std::string out;
        bool firstLine = true;
        for (auto& para : SplitLines(text_)) {
            auto cps = CodePoints(para);
            std::string line;
            size_t lineLen = 0;
            auto flush = [&] {
                if (!firstLine) out += '\n';
                out += line;
                firstLine = false;
                line.clear();
                lineLen = 0;
            };
            size_t i = 0;
            while (i < cps.size()) {
                size_t j = i;
                while (j < cps.size() && cps[j] != " ") ++j;  // word [i, j)
                size_t wordLen = j - i;
                size_t need = wordLen + (lineLen > 0 ? 1 : 0);
                if (lineLen > 0 && lineLen + need > perLine) flush();
                if (lineLen > 0) {
                    line += ' ';
                    ++lineLen;
                }
                for (size_t k = i; k < j; ++k) {
                    if (lineLen >= perLine) flush();
                    line += cps[k];
                    ++lineLen;
                }
                i = j < cps.size() ? j + 1 : j;
            }
            flush();
        }
        processedText_ = out;
        if (overflowMethod == Overflow::ResizeHeight) {
            Vector2 s = MeasureFree(processedText_);
            SetDimensions(width_, static_cast<int>(std::ceil(s.y)));
        }
    }
    printedSize_ = MeasureFree(processedText_);
    processing_ = false;
}

void Label::MakePixelPerfect() {
    Vector2 s = MeasureFree(text_);
    SetDimensions(static_cast<int>(std::ceil(s.x)), static_cast<int>(std::ceil(s.y)));
    ProcessText();
}

void Label::OnDimensionsChanged() {
    ProcessText();
}

void Label::OnEnable() {
    Widget::OnEnable();
    ProcessText();
    if (!font_) return;
    if (!initFont) initFont = font_;
    if (Root::getTrueTypeFont) {
        FontPtr result = Root::getTrueTypeFont(initFont);
        // Stored as it is: the text is printed with it later.
        if (result && result != font_) font_ = result;
    }
}

void Label::Start() {
    ProcessText();
    if (overflowMethod == Overflow::FlowText) CheckTextLength();
}

void Label::CheckTextLength() {
    GameObject* parent = gameObject().parent();
    GameObject* grand = parent ? parent->parent() : nullptr;
    if ((parent && Contains(parent->name(), kMarqueePanelName)) ||
        (grand && Contains(grand->name(), kMarqueePanelName))) {
        ResetPosition();
        return;
    }
    if (overflowMethod != Overflow::FlowText) return;
    if (pivot_ != Pivot::Left && pivot_ != Pivot::Center) return;
    int w = width_, h = height_;
    MakePixelPerfect();
    int W = width_;
    overflowMethod = Overflow::FlowText;
    SetDimensions(w, h);
    if (w < W && marqueeBuilder) marqueeBuilder(*this, w, h);
}

void Label::ResetPosition() {
    GameObject* parent = gameObject().parent();
    for (GameObject* o : {parent, parent ? parent->parent() : nullptr}) {
        if (!o) continue;
        for (auto& c : o->components())
            if (!c->IsDestroyed())
                if (auto* m = dynamic_cast<Marquee*>(c.get())) {
                    m->ResetPosition();
                    return;
                }
    }
}

}  // namespace ui
